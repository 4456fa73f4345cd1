/*
 * Settles with the user what happens to scans that an earlier upload sent or may have sent.
 * RecordedArticles turns the stored facts into articles and SentAndHeld sets them beside the
 * current cart, as lines for the question in AskAboutUnsureTransfer. Both asking functions return
 * whether the upload may go on: false stops it.
 */
#include "UploadMemory.h"

#include <HttpExchange.h>
#include <ScanJournalReader.h>
#include <ScannerLink.h>

#include "ListedOrders.h"
#include "OrderNotices.h"

bool AskAboutUnsureTransfer(const ShopForm& form, const UnsureTransfer& unsure, const QStringList& articles,
                            ScannerLink& scanner, UserPrompts& prompts, Desktop& desktop) {
  // The answer lies in the cart, so the user sees it while answering.
  desktop.OpenUrl(CheckoutPage(form));
  switch (prompts.Ask(UnsureTransferQuestion(unsure, articles))) {
    case PromptAnswer::Yes:
      scanner.RecordOrdered(unsure.scans, unsure.shopAddress);
      return true;
    case PromptAnswer::No:
      return true;
    // Ok counts as Cancel: nothing is recorded and the upload stops.
    case PromptAnswer::Ok:
    case PromptAnswer::Cancel:
      break;
  }
  return false;
}

std::vector<RecordedArticle> RecordedArticles(const UnsureTransfer& unsure) {
  std::vector<RecordedArticle> recorded;
  for (const QString& fact : unsure.facts) {
    // A fact that yields no article is skipped, so the result may be shorter than unsure.facts.
    if (std::optional<RecordedArticle> article = ArticleOfFact(fact.toStdString())) {
      recorded.push_back(std::move(*article));
    }
  }
  return recorded;
}

QStringList SentAndHeld(const std::vector<RecordedArticle>& recorded,
                        const std::optional<CartContents>& cart) {
  QStringList lines;
  for (const RecordedArticle& article : recorded) {
    // An unread cart is named as such; a quantity of 0 would read as proof that the article is
    // missing.
    const QString held = cart ? QStringLiteral("jetzt %1 im Warenkorb").arg(cart->QuantityOf(article.article))
                              : QStringLiteral("Warenkorb nicht gelesen");
    lines.append(QStringLiteral("- Artikel %1: %2 gesendet, vorher %3 im Warenkorb, %4")
                     .arg(QString::fromStdString(article.article))
                     .arg(article.sending)
                     .arg(article.held)
                     .arg(held));
  }
  return lines;
}

bool OfferToEraseSentScans(const ListedScans& listed, const QListWidget& barcodeList, ScannerLink& scanner,
                           UserPrompts& prompts) {
  const QString dates = OrderedDates(listed.orders);
  // Local calendar dates count, not elapsed hours: scans sent at 23:50 are from an earlier day at
  // 00:10.
  const bool earlierDay = listed.orders.lastOrderedAt.toLocalTime().date() < QDate::currentDate();
  const PromptAnswer answer =
      prompts.Ask(earlierDay ? SentOnAnEarlierDayOffer(dates) : AlreadySentOffer(dates));
  // No means "send again" only in the offer for an earlier day; in the other offer it declines the
  // erase and must not start an upload.
  if (answer == PromptAnswer::No && earlierDay) {
    return true;
  }
  if (answer != PromptAnswer::Yes) {
    return false;
  }
  const ScanErasure erasure = scanner.EraseStoredBarcodes(
      SentReason(listed.orders.shopAddress), ExpectedScans{listed.serial, ShownScanRows(barcodeList)},
      AlreadySentLead());
  switch (erasure.result) {
    case ScanErasure::Result::Erased:
      // The scanner's nonzero result is shown, but the list is refreshed either way.
      if (erasure.clearResult != 0) {
        scanner.ShowScannerStatus(erasure.clearResult);
      }
      scanner.ListBarcodes(ListingMode::Refresh);
      break;
    case ScanErasure::Result::OtherScanner:
      prompts.Ask(OtherScannerNotice(AlreadySentLead(), listed.serial, erasure.stored.serial));
      break;
    case ScanErasure::Result::OtherBarcodes:
      prompts.Ask(ListChangedNotice());
      scanner.ShowStoredBarcodes(erasure.stored);
      break;
    case ScanErasure::Result::NotRead:
    case ScanErasure::Result::NotJournaled:
    case ScanErasure::Result::StillScanning:
      break;
  }
  return false;
}
