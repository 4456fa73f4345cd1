#pragma once

#include <BackgroundWork.h>
#include <Desktop.h>
#include <ShopForm.h>
#include <UserPrompts.h>

class QCheckBox;
class QListWidget;
class ScannerLink;

// Handler of "Artikel in den Warenkorb legen" (button 1069): after
// confirmation it logs in, sends the listed barcodes as cart line items in one
// request and, when the shop takes them all, opens the checkout page and
// erases the scanner. When the shop's cart reports problems the checkout page
// opens and the scanner is kept. Each request runs through work, off the GUI
// thread; every failure shows a box. Without an application key it asks
// nothing and shows "Kein Applikationskey".
void UploadCart(const ShopForm& form, const QListWidget& barcodeList, const QCheckBox& sumUp,
                ScannerLink& scanner, UserPrompts& prompts, Desktop& desktop, BackgroundWork& work);

// The one box after a successful upload when the scanner holds other barcodes
// than the list that was sent, and so was not erased.
Prompt OtherBarcodesNotice();
