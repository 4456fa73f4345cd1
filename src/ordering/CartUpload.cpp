#include "CartUpload.h"

#include <ActivityLog.h>
#include <HttpExchange.h>
#include <ScannerLink.h>
#include <ShopFailure.h>
#include <ShopSteps.h>
#include <ShopText.h>
#include <ShopTransfers.h>
#include <StoreLogin.h>
#include <TransferLibrary.h>

#include <QCheckBox>
#include <QListWidget>
#include <string>
#include <vector>

#include "CartAnswer.h"
#include "CartBody.h"
#include "LineItems.h"
#include "UploadNotices.h"

namespace {

Prompt Confirmation() {
  return Prompt{.icon = PromptIcon::Question,
                .buttons = PromptButtons::YesNoCancel,
                .caption = QStringLiteral("Scans an den Webshop-Warenkorb übergeben?"),
                .text = QStringLiteral("Daten an den Webshop übertragen und Scans löschen?"),
                .topmost = true};
}

Prompt SuccessNotice() {
  return Prompt{.icon = PromptIcon::Information,
                .buttons = PromptButtons::Ok,
                .caption = QStringLiteral("Scans erfolgreich übertragen!"),
                .text = QStringLiteral("Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\n"
                                       "Barcodes werden vom Scanner gelöscht..."),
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

// Rows 1 to the last: the barcodes the upload took, rejected ones included.
QStringList SentRows(const QListWidget& barcodeList) {
  QStringList rows;
  for (int i = 1; i < barcodeList.count(); ++i) {
    rows.append(barcodeList.item(i)->text());
  }
  return rows;
}

const QString kSentLead = QStringLiteral("Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\n");

// Barcodes scanned after the list was filled were not sent, and a scanner
// erased and refilled on the device may hold as many as were listed: only a
// scanner that holds exactly the sent barcodes is erased, and only once they
// are in the scan journal. The erase comes before the success box, so that
// nothing scanned while the box is open can be erased unread. The list is
// refilled without the text file, which has the sent barcodes already.
void EraseSentBarcodes(ScannerLink& scanner, UserPrompts& prompts, const QListWidget& barcodeList,
                       const QString& shopAddress) {
  const ScanErasure erasure =
      scanner.EraseStoredBarcodes(QStringLiteral("sent ") + shopAddress, SentRows(barcodeList), kSentLead);
  switch (erasure.result) {
    case ScanErasure::Result::Erased:
      prompts.Ask(SuccessNotice());
      if (erasure.clearResult != 0) {
        scanner.ShowScannerStatus(erasure.clearResult);
      }
      scanner.ListBarcodes(ListingMode::Refresh);
      break;
    case ScanErasure::Result::OtherBarcodes:
      prompts.Ask(OtherBarcodesNotice());
      scanner.ShowStoredBarcodes(erasure.stored);
      break;
    case ScanErasure::Result::NotRead:
    case ScanErasure::Result::NotJournaled:
      break;
  }
}

}  // namespace

Prompt OtherBarcodesNotice() {
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::Ok,
      .caption = QStringLiteral("Scanner nicht gelöscht"),
      .text = kSentLead + QStringLiteral("Der Scanner wurde nicht gelöscht, weil er jetzt andere Barcodes "
                                         "enthält als die übertragenen.\r\n\r\n"
                                         "Die Barcode-Liste zeigt, was der Scanner jetzt enthält."),
      .topmost = true};
}

void UploadCart(const ShopForm& form, const QListWidget& barcodeList, const QCheckBox& sumUp,
                ScannerLink& scanner, UserPrompts& prompts, Desktop& desktop, BackgroundWork& work) {
  if (prompts.Ask(Confirmation()) != PromptAnswer::Yes) {
    return;
  }
  // Declared first, released last: the handle is cleaned up before the library.
  const TransferLibrary library;
  TransferHandle handle;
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

  const CollectedScans collected = CollectLineItems(ListedRows(barcodeList));
  log.Append(QString::fromStdU16String(collected.log));
  const std::vector<LineItem> items = sumUp.isChecked() ? SumUpLineItems(collected.items) : collected.items;
  const std::string body = CartBody(items);
  log.Append(QStringLiteral("\r\nStep 5: building payload..."));
  log.Append(QStringLiteral("\r\n") + DisplayText(body));
  log.Append(QStringLiteral("\r\nStep 5: upload scans to webshop..."));

  HttpExchange exchange =
      ShopExchange(form, RequestKind::JsonPost, std::move(address), ContextTokenLine(context->token));
  exchange.body = body;
  // The shop may have added the items already when a connection drops.
  exchange.freshConnection = true;
  exchange.irrevocable = true;
  const ExchangeOutcome outcome =
      transfers.Perform(exchange, handle, shop_steps::SendingArticles(static_cast<qsizetype>(items.size())));

  const ShopSecrets secrets = context->Secrets();
  if (outcome.cancelled) {
    log.Append(CancelledLine());
    return;
  }
  if (outcome.TransportFailed()) {
    log.Append(QStringLiteral("\r\nStep 5: checking response from webshop[error]"));
    if (outcome.bodySent) {
      log.Append(AnswerMissingLine());
      prompts.Ask(AnswerMissingNotice());
    } else {
      prompts.Ask(FailureNotice(LoginWording::CartUpload, TransportFailure(outcome)));
    }
    return;
  }
  if (outcome.status != 200) {
    log.Append(QStringLiteral("\r\nStep 5: checking response [error - http ") +
               QString::number(outcome.status) + QStringLiteral("]"));
    log.Append(QStringLiteral("\r\n[") + ShopText(outcome.response, secrets) + QStringLiteral("]"));
    prompts.Ask(FailureNotice(LoginWording::CartUpload, StatusFailure(outcome, secrets)));
    return;
  }
  log.Append(QStringLiteral("\r\nStep 6: response from server obtained"));
  log.Append(QStringLiteral("\r\n[") + ShopText(outcome.response, secrets) + QStringLiteral("]"));
  const CartVerdict verdict = ExamineCartAnswer(outcome.response, ArticleNumbers(items));
  if (verdict.Incomplete()) {
    log.Append(QStringLiteral("\r\nStep 7: add to cart [incomplete]"));
    for (const CartMessage& message : verdict.messages) {
      log.Append(CartMessageLine(message, secrets));
    }
    // The articles the shop took are in the cart; the others stay on the scanner.
    desktop.OpenUrl(CheckoutPage(form));
    prompts.Ask(IncompleteNotice(verdict.messages, secrets));
    return;
  }
  log.Append(QStringLiteral("\r\nStep 7: add to cart [successful]"));
  for (const CartMessage& notice : verdict.messages) {
    log.Append(CartMessageLine(notice, secrets));
  }
  desktop.OpenUrl(CheckoutPage(form));
  EraseSentBarcodes(scanner, prompts, barcodeList, form.shopAddress->text());
}
