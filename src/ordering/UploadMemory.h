#pragma once

#include <Desktop.h>
#include <OrderMemory.h>
#include <ShopForm.h>
#include <UserPrompts.h>

#include <QStringList>
#include <optional>
#include <vector>

#include "CartJudgement.h"

class QListWidget;
class ScannerLink;

// The steps of the cart upload that come from what the program remembers of
// earlier uploads, before anything is sent.

// When the listed scans were last sent without a settled answer, and the
// cart cannot tell what became of them: opens the checkout page and asks
// whether their articles are in the cart. "Ja" records them as ordered,
// "Nein" lets them go out again. articles: per article what was sent and
// what the cart holds now. False when the user stops.
bool AskAboutUnsureTransfer(const ShopForm& form, const UnsureTransfer& unsure, const QStringList& articles,
                            ScannerLink& scanner, UserPrompts& prompts, Desktop& desktop);

// The articles of an unsure transfer as its block recorded them before they
// left; empty when it recorded none.
std::vector<RecordedArticle> RecordedArticles(const UnsureTransfer& unsure);

// Per article what was sent and what the cart holds now (when it could be
// read), one line each for the question.
QStringList SentAndHeld(const std::vector<RecordedArticle>& recorded,
                        const std::optional<CartContents>& cart);

// Nothing of the list is left to send: offers to erase the scanner, under
// the same guard as after an upload, and journaled as sent to the shop that
// took the scans. When the shop took them on an earlier day, they may be new
// scans of the same articles, and the user may choose to send them again:
// true then.
bool OfferToEraseSentScans(const ListedScans& listed, const QListWidget& barcodeList, ScannerLink& scanner,
                           UserPrompts& prompts);
