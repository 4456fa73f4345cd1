/*
 * Empties the customer's cart in the shop, from the confirmation to the final notice. The login
 * runs first on its own handle, and its context supplies the token, the certificate bundle and the
 * proxy for the delete request. Both requests share one log and one ShopTransfers. The outcome is
 * then sorted in a fixed order: cancelled, transport failure, success, other status.
 */
#include "CartDeletion.h"

#include <optional>

#include "ActivityLog.h"
#include "ApplicationKeyCheck.h"
#include "HttpExchange.h"
#include "ShopFailure.h"
#include "ShopSteps.h"
#include "ShopTransfers.h"
#include "StoreLogin.h"
#include "TransferLibrary.h"

namespace {

Prompt Confirmation() {
  Prompt prompt;
  prompt.icon = PromptIcon::Question;
  prompt.buttons = PromptButtons::YesNoCancel;
  prompt.caption = QStringLiteral("Daten übertragen?");
  prompt.text = QStringLiteral("Möchten Sie alle Produkte aus Ihrem Webshop-Warenkorb löschen?");
  prompt.topmost = true;
  return prompt;
}

Prompt SuccessNotice() {
  Prompt prompt;
  prompt.icon = PromptIcon::Information;
  prompt.buttons = PromptButtons::Ok;
  prompt.caption = QStringLiteral("Warenkorb erfolgreich gelöscht!");
  prompt.text = QStringLiteral("Ihr Warenkorb wurde erfolgreich gelöscht!");
  prompt.topmost = true;
  return prompt;
}

}  // namespace

void DeleteCart(const ShopForm& form, UserPrompts& prompts, Desktop& desktop, BackgroundWork& work) {
  // The key check comes first, so without a key the question is not asked. No and Cancel both end
  // here, before the library is needed.
  if (!CheckApplicationKey(form, prompts) || prompts.Ask(Confirmation()) != PromptAnswer::Yes) {
    return;
  }
  // Declared before the handles, which refer to it, so that it is destroyed after them.
  const TransferLibrary library;
  if (!library) {
    prompts.Ask(FailureNotice(LoginWording::CartDeletion, MissingTransferLibrary(library)));
    return;
  }
  TransferHandle loginHandle(library);
  // Without a handle of its own the deletion reports a transport failure.
  TransferHandle deletionHandle(library);
  if (!loginHandle) {
    return;
  }

  // The log's destructor brings the control up to date, so the early returns below need no call
  // for it.
  ActivityLog log(form.activityLog);
  ShopTransfers transfers(work);
  const std::optional<ShopContext> context =
      StoreLogin(loginHandle, log, LoginWording::CartDeletion, form, prompts, transfers);
  if (!context) {
    return;
  }

  const QByteArray address = RequestAddress(form, storeapi::kCartPath);
  log.Append(QStringLiteral("\r\nStep 3a - URL: [") + DisplayText(address) + QStringLiteral("]"));
  HttpExchange exchange = ShopExchange(form, RequestKind::Delete, address, ContextTokenLine(context->token));
  // Perform uses a bundle content and a proxy given here as they are, instead of reading the
  // bundle file or asking for the system's proxy.
  exchange.caBundleContent = context->caBundle;
  exchange.proxy = context->proxy;
  const ExchangeOutcome outcome =
      transfers.Perform(exchange, deletionHandle, QString::fromUtf8(shop_steps::kEmptyingCart));

  // Has to come before the transport check: a cancelled exchange also carries an aborted transport
  // result and would otherwise be shown as a failure.
  if (outcome.cancelled) {
    log.Append(CancelledLine());
    return;
  }
  if (outcome.TransportFailed()) {
    log.Append(QStringLiteral("\r\nStep 5: checking response from webshop [error]:\r\n") +
               DisplayText(outcome.transportText) + TransportFailureNote(outcome, context->Secrets()));
    prompts.Ask(FailureNotice(LoginWording::CartDeletion, TransportFailure(outcome, address)));
    return;
  }
  // 204 is success without a body. Any other status, such as 401, falls through to the failure
  // notice below.
  if (outcome.status == 200 || outcome.status == 204) {
    log.Append(QStringLiteral("\r\nStep 6: response from server obtained"));
    log.Append(QStringLiteral("\r\nStep 7: delete cart [successful]"));
    desktop.OpenUrl(CheckoutPage(form));
    prompts.Ask(SuccessNotice());
    return;
  }
  // The transfer itself went through on this path, so the library text is that of code 0.
  log.Append(QStringLiteral("\r\nStep 5: checking response [error - http ") +
             QString::number(outcome.status) + QStringLiteral("]\r\nerror:\r\n") +
             DisplayText(library.ResultText(CURLE_OK)));
  prompts.Ask(FailureNotice(LoginWording::CartDeletion, StatusFailure(outcome, context->Secrets())));
}
