#include "UploadMemory.h"

#include <HttpExchange.h>
#include <ScanJournalReader.h>
#include <ScannerLink.h>

#include "ListedOrders.h"
#include "OrderNotices.h"

bool SettleUnsureTransfer(const ShopForm& form, const ListedScans& listed, ScannerLink& scanner,
                          UserPrompts& prompts, Desktop& desktop) {
  const std::optional<UnsureTransfer>& unsure = listed.orders.unsure;
  if (!unsure) {
    return true;
  }
  // The answer lies in the cart, so the user sees it while answering.
  desktop.OpenUrl(CheckoutPage(form));
  switch (prompts.Ask(UnsureTransferQuestion(*unsure))) {
    case PromptAnswer::Yes:
      scanner.RecordOrdered(unsure->scans, unsure->shopAddress);
      return true;
    case PromptAnswer::No:
      return true;
    case PromptAnswer::Ok:
    case PromptAnswer::Cancel:
      break;
  }
  return false;
}

bool OfferToEraseSentScans(const ListedScans& listed, const QListWidget& barcodeList, ScannerLink& scanner,
                           UserPrompts& prompts) {
  const QString dates = OrderedDates(listed.orders);
  const bool earlierDay = listed.orders.lastOrderedAt.toLocalTime().date() < QDate::currentDate();
  const PromptAnswer answer =
      prompts.Ask(earlierDay ? SentOnAnEarlierDayOffer(dates) : AlreadySentOffer(dates));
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
