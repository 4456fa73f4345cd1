#pragma once

#include <Desktop.h>
#include <OrderMemory.h>
#include <ShopForm.h>
#include <UserPrompts.h>

class QListWidget;
class ScannerLink;

// The steps of the cart upload that come from what the program remembers of
// earlier uploads, before anything is sent.

// When the listed scans were last sent without an answer, opens the checkout
// page and asks whether their articles are in the cart: "Ja" records them
// as ordered, "Nein" lets them go out again. False when the user stops.
bool SettleUnsureTransfer(const ShopForm& form, const ListedScans& listed, ScannerLink& scanner,
                          UserPrompts& prompts, Desktop& desktop);

// Nothing of the list is left to send: offers to erase the scanner, under
// the same guard as after an upload, and journaled as sent to the shop that
// took the scans. When the shop took them on an earlier day, they may be new
// scans of the same articles, and the user may choose to send them again:
// true then.
bool OfferToEraseSentScans(const ListedScans& listed, const QListWidget& barcodeList, ScannerLink& scanner,
                           UserPrompts& prompts);
