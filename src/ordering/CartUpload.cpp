#include "CartUpload.h"

#include <ActivityLog.h>
#include <ApplicationKeyCheck.h>
#include <HttpExchange.h>
#include <ScanJournalReader.h>
#include <ScannerLink.h>
#include <ScannerNotices.h>
#include <ShopFailure.h>
#include <ShopSteps.h>
#include <ShopText.h>
#include <ShopTransfers.h>
#include <StoreLogin.h>
#include <TransferLibrary.h>

#include <QCheckBox>
#include <QListWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "CartAnswer.h"
#include "CartBody.h"
#include "LineItems.h"
#include "ListedOrders.h"
#include "OrderNotices.h"
#include "TakenArticles.h"
#include "UploadMemory.h"
#include "UploadNotices.h"

namespace {

Prompt Confirmation(const ScanOrders& orders) {
  QString text = QStringLiteral("Daten an den Webshop übertragen und Scans löschen?");
  if (const std::size_t sent = orders.OrderedCount(); sent > 0) {
    text += QStringLiteral("\r\n\r\n") + AlreadySentSentence(sent, OrderedDates(orders));
  }
  return Prompt{.icon = PromptIcon::Question,
                .buttons = PromptButtons::YesNoCancel,
                .caption = QStringLiteral("Scans an den Webshop-Warenkorb übergeben?"),
                .text = text,
                .topmost = true};
}

// Rows the classification rejected were not sent, yet they are erased with
// the rest; the scan journal has them.
QString UnrecognisedScansSentence(std::size_t unrecognised) {
  if (unrecognised == 1) {
    return QStringLiteral(
        "\r\n\r\n1 Scan wurde nicht erkannt (\"ungültiger Scan\") und nicht übertragen; "
        "das Scan-Protokoll bewahrt ihn auf.");
  }
  return QStringLiteral(
             "\r\n\r\n%1 Scans wurden nicht erkannt (\"ungültiger Scan\") und nicht übertragen; "
             "das Scan-Protokoll bewahrt sie auf.")
      .arg(unrecognised);
}

Prompt SuccessNotice(std::size_t unrecognised) {
  QString text = QStringLiteral(
      "Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\nBarcodes werden vom Scanner "
      "gelöscht...");
  if (unrecognised > 0) {
    text += UnrecognisedScansSentence(unrecognised);
  }
  return Prompt{.icon = PromptIcon::Information,
                .buttons = PromptButtons::Ok,
                .caption = QStringLiteral("Scans erfolgreich übertragen!"),
                .text = text,
                .topmost = true};
}

// Every row as shown, the header in row 0 included.
std::vector<std::u16string> ListedRows(const QListWidget& barcodeList) {
  std::vector<std::u16string> rows;
  rows.reserve(static_cast<std::size_t>(barcodeList.count()));
  for (int i = 0; i < barcodeList.count(); ++i) {
    rows.push_back(barcodeList.item(i)->text().toStdU16String());
  }
  return rows;
}

std::vector<std::string> ArticleNumbers(std::span<const LineItem> items) {
  std::vector<std::string> articles;
  articles.reserve(items.size());
  for (const LineItem& item : items) {
    articles.push_back(Utf8FromUtf16(item.sku));
  }
  return articles;
}

const QString kSentLead = QStringLiteral("Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\n");

// Barcodes scanned after the list was filled were not sent, and a scanner
// erased and refilled on the device may hold as many as were listed: only a
// scanner that holds exactly the listed barcodes, sent now or before, and is
// the one they were read from is erased, and only once they are in the scan
// journal. The erase comes before the success box, so that nothing scanned
// while the box is open can be erased unread. The list is refilled without
// the text file, which has the sent barcodes already.
void EraseSentBarcodes(ScannerLink& scanner, UserPrompts& prompts, const ExpectedScans& expected,
                       const QString& shopAddress, std::size_t unrecognised) {
  const ScanErasure erasure = scanner.EraseStoredBarcodes(SentReason(shopAddress), expected, kSentLead);
  switch (erasure.result) {
    case ScanErasure::Result::Erased:
      prompts.Ask(SuccessNotice(unrecognised));
      if (erasure.clearResult != 0) {
        scanner.ShowScannerStatus(erasure.clearResult);
      }
      scanner.ListBarcodes(ListingMode::Refresh);
      break;
    case ScanErasure::Result::OtherScanner:
      prompts.Ask(OtherScannerNotice(kSentLead, expected.serial, erasure.stored.serial));
      break;
    case ScanErasure::Result::OtherBarcodes:
      prompts.Ask(OtherBarcodesNotice());
      scanner.ShowStoredBarcodes(erasure.stored);
      break;
    case ScanErasure::Result::NotRead:
    case ScanErasure::Result::NotJournaled:
    case ScanErasure::Result::StillScanning:
      break;
  }
}

// A gateway answers this when it gave up waiting for the shop, which may go
// on adding the articles: the shop's own answer is missing.
bool GatewayGaveUp(long status) { return status == 502 || status == 504; }

}  // namespace

Prompt OtherBarcodesNotice() {
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::Ok,
      .caption = QStringLiteral("Scanner nicht gelöscht"),
      .text = kSentLead + QStringLiteral("Der Scanner wurde nicht gelöscht, weil er jetzt andere Barcodes "
                                         "enthält als die übertragenen.\r\n\r\n"
                                         "Die Barcode-Liste zeigt, was der Scanner jetzt enthält; die "
                                         "übertragenen Scans sind grau dargestellt und werden nicht "
                                         "erneut gesendet."),
      .topmost = true};
}

void UploadCart(const ShopForm& form, const QListWidget& barcodeList, const QCheckBox& sumUp,
                ScannerLink& scanner, UserPrompts& prompts, Desktop& desktop, BackgroundWork& work) {
  if (!CheckApplicationKey(form, prompts) ||
      !SettleUnsureTransfer(form, RememberedScans(scanner, barcodeList), scanner, prompts, desktop)) {
    return;
  }
  const ListedScans listed = RememberedScans(scanner, barcodeList);
  const std::vector<std::u16string> rows = ListedRows(barcodeList);
  const bool remembered = listed.barcodes.size() + 1 == rows.size();
  std::vector<bool> alreadySent = AlreadySentRows(listed.orders, rows.size());
  bool sendAgain = false;
  if (ScansToSend(rows, alreadySent).empty() && listed.orders.OrderedCount() > 0) {
    sendAgain = OfferToEraseSentScans(listed, barcodeList, scanner, prompts);
    if (!sendAgain) {
      return;
    }
    alreadySent.assign(rows.size(), false);
  }
  const std::vector<std::size_t> toSend = ScansToSend(rows, alreadySent);
  if (!sendAgain && prompts.Ask(Confirmation(listed.orders)) != PromptAnswer::Yes) {
    return;
  }
  // Declared first, released last: the handle is cleaned up before the library.
  const TransferLibrary library;
  if (!library) {
    prompts.Ask(FailureNotice(LoginWording::CartUpload, MissingTransferLibrary(library)));
    return;
  }
  TransferHandle handle(library);
  if (!handle) {
    return;
  }
  ActivityLog log(form.activityLog);
  ShopTransfers transfers(work);
  const std::optional<ShopContext> context =
      StoreLogin(handle, log, LoginWording::CartUpload, form, prompts, transfers);
  if (!context) {
    return;
  }
  QByteArray address = RequestAddress(form, storeapi::kLineItemPath);
  const QString shopAddress = form.shopAddress->text();

  const CollectedScans collected = CollectLineItems(rows, alreadySent);
  const auto sentBefore = static_cast<std::size_t>(std::count(alreadySent.begin(), alreadySent.end(), true));
  const std::size_t unrecognised = rows.empty() ? 0 : rows.size() - 1 - sentBefore - collected.items.size();
  log.Append(QString::fromStdU16String(collected.log));
  const std::vector<LineItem> items = sumUp.isChecked() ? SumUpLineItems(collected.items) : collected.items;
  const std::string body = CartBody(items);
  log.Append(QStringLiteral("\r\nStep 5: building payload..."));
  log.Append(QStringLiteral("\r\n") + DisplayText(body));

  // On the disk before the line items leave: whatever ends the program from
  // now on, the next start knows they may be in the cart.
  const bool journaled = remembered && !toSend.empty();
  if (journaled) {
    if (const int error = scanner.RecordSending(toSend, shopAddress); error != 0) {
      log.Append(NotJournaledLine(SystemErrorText(error)));
      prompts.Ask(NotJournaledNotice(scanner.JournalPath(), SystemErrorText(error)));
      return;
    }
  }
  log.Append(QStringLiteral("\r\nStep 5: upload scans to webshop..."));

  HttpExchange exchange =
      ShopExchange(form, RequestKind::JsonPost, std::move(address), ContextTokenLine(context->token));
  exchange.caBundleContent = context->caBundle;
  exchange.body = body;
  // The shop may have added the items already when a connection drops.
  exchange.freshConnection = true;
  exchange.irrevocable = true;
  const ExchangeOutcome outcome =
      transfers.Perform(exchange, handle, shop_steps::SendingArticles(static_cast<qsizetype>(items.size())));

  const ShopSecrets secrets = context->Secrets();
  // What never reached the shop, or what it plainly refused, may go out again.
  const auto untaken = [&] {
    if (journaled) {
      scanner.RecordUntaken(toSend, shopAddress);
    }
  };
  if (outcome.cancelled) {
    log.Append(CancelledLine());
    untaken();
    return;
  }
  if (outcome.TransportFailed()) {
    log.Append(QStringLiteral("\r\nStep 5: checking response from webshop[error]"));
    if (outcome.bodySent) {
      log.Append(AnswerMissingLine());
      prompts.Ask(AnswerMissingNotice());
    } else {
      untaken();
      prompts.Ask(FailureNotice(LoginWording::CartUpload, TransportFailure(outcome, exchange.address)));
    }
    return;
  }
  if (outcome.status != 200) {
    log.Append(QStringLiteral("\r\nStep 5: checking response [error - http ") +
               QString::number(outcome.status) + QStringLiteral("]"));
    log.Append(QStringLiteral("\r\n[") + ShopText(outcome.response, secrets) + QStringLiteral("]"));
    if (outcome.bodySent && GatewayGaveUp(outcome.status)) {
      log.Append(AnswerMissingLine());
      prompts.Ask(AnswerMissingNotice());
    } else {
      untaken();
      prompts.Ask(FailureNotice(LoginWording::CartUpload, StatusFailure(outcome, secrets)));
    }
    return;
  }
  log.Append(QStringLiteral("\r\nStep 6: response from server obtained"));
  log.Append(QStringLiteral("\r\n[") + ShopText(outcome.response, secrets) + QStringLiteral("]"));
  const CartVerdict verdict = ExamineCartAnswer(outcome.response, ArticleNumbers(items));
  log.Append(verdict.Incomplete() ? QStringLiteral("\r\nStep 7: add to cart [incomplete]")
                                  : QStringLiteral("\r\nStep 7: add to cart [successful]"));
  for (const CartMessage& message : verdict.messages) {
    log.Append(CartMessageLine(message, secrets));
  }
  if (verdict.unreadable) {
    log.Append(UnreadableCartLine());
  }
  // An answer that cannot be read, or a problem that names no article, says
  // nothing certain of which articles the shop took: the block written before
  // sending stays, and the user is asked before they go out again. Otherwise
  // what the shop took is remembered before anything else can go wrong.
  const bool unsure = verdict.unreadable || verdict.HasUntiedProblem();
  if (verdict.HasUntiedProblem()) {
    log.Append(UntiedProblemLine());
  }
  if (remembered && !unsure) {
    scanner.RecordOrdered(TakenScans(rows, toSend, RejectedArticles(verdict)), shopAddress);
  }
  desktop.OpenUrl(CheckoutPage(form));
  if (verdict.Incomplete()) {
    // The articles the shop took are in the cart; the others stay on the scanner.
    prompts.Ask(verdict.unreadable           ? UnreadableCartNotice(verdict.messages, secrets)
                : verdict.HasUntiedProblem() ? UntiedProblemNotice(verdict.messages, secrets)
                                             : IncompleteNotice(verdict.messages, secrets));
    return;
  }
  EraseSentBarcodes(scanner, prompts, ExpectedScans{listed.serial, ShownScanRows(barcodeList)}, shopAddress,
                    unrecognised);
}
