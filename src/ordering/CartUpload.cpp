#include "CartUpload.h"

#include <ActivityLog.h>
#include <HttpExchange.h>
#include <ScannerLink.h>
#include <StoreLogin.h>
#include <TransferLibrary.h>

#include <QCheckBox>
#include <QListWidget>
#include <string>
#include <vector>

#include "CartBody.h"
#include "LineItems.h"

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

// Barcodes scanned after the list was filled were not sent; erasing now
// would lose them. Only a scanner that still holds exactly as many barcodes
// as were listed is erased. A failed count erases as before, so that its
// status still reaches the user.
void EraseSentBarcodes(ScannerLink& scanner, UserPrompts& prompts) {
  const std::int32_t stored = scanner.Library().CountStoredBarcodes();
  if (stored >= 0 && stored != scanner.LastListedCount().value_or(0)) {
    prompts.Ask(NewScansKeptNotice());
    scanner.ReadScanner();
    return;
  }
  scanner.ClearScanner();
}

}  // namespace

Prompt NewScansKeptNotice() {
  return Prompt{.icon = PromptIcon::Warning,
                .buttons = PromptButtons::Ok,
                .caption = QStringLiteral("Neue Scans nicht gelöscht"),
                .text = QStringLiteral(
                    "Seit dem Auslesen der Barcode-Liste sind neue Scans auf dem Scanner eingegangen. "
                    "Sie wurden nicht an den Webshop übergeben und bleiben auf dem Scanner "
                    "gespeichert; der Scanner wurde deshalb nicht gelöscht.\r\n\r\n"
                    "Die Barcode-Liste wird neu eingelesen. Sie enthält auch die bereits "
                    "übertragenen Barcodes."),
                .topmost = true};
}

void UploadCart(const ShopForm& form, const QListWidget& barcodeList, const QCheckBox& sumUp,
                ScannerLink& scanner, UserPrompts& prompts, Desktop& desktop) {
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
  const std::optional<ShopContext> context = StoreLogin(handle, log, LoginWording::CartUpload, form, prompts);
  if (!context) {
    return;
  }
  QByteArray address = RequestAddress(form, storeapi::kLineItemPath);

  const CollectedScans collected = CollectLineItems(ListedRows(barcodeList));
  log.Append(QString::fromStdU16String(collected.log));
  const std::string body =
      sumUp.isChecked() ? CartBody(SumUpLineItems(collected.items)) : CartBody(collected.items);
  log.Append(QStringLiteral("\r\nStep 5: building payload..."));
  log.Append(QStringLiteral("\r\n") + DisplayText(body));
  log.Append(QStringLiteral("\r\nStep 5: upload scans to webshop..."));

  HttpExchange exchange =
      ShopExchange(form, RequestKind::JsonPost, std::move(address), ContextTokenLine(context->token));
  exchange.body = body;
  // The shop may have added the items already when a connection drops.
  exchange.freshConnection = true;
  const ExchangeOutcome outcome = exchange.Perform(handle);

  if (outcome.TransportFailed()) {
    log.Append(QStringLiteral("\r\nStep 5: checking response from webshop[error]"));
    return;
  }
  if (outcome.status != 200) {
    log.Append(QStringLiteral("\r\nStep 5: checking response [error - http ") +
               QString::number(outcome.status) + QStringLiteral("]"));
    log.Append(QStringLiteral("\r\n[") + DisplayText(outcome.response) + QStringLiteral("]"));
    return;
  }
  log.Append(QStringLiteral("\r\nStep 6: response from server obtained"));
  log.Append(QStringLiteral("\r\n[") + DisplayText(outcome.response) + QStringLiteral("]"));
  log.Append(QStringLiteral("\r\nStep 7: add to cart [successful]"));
  desktop.OpenUrl(CheckoutPage(form));
  prompts.Ask(SuccessNotice());
  EraseSentBarcodes(scanner, prompts);
}
