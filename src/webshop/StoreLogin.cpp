/*
 * Signs in to the shop and returns the context token with what the login used. StoreLogin first
 * settles the target and lets MayLogInTo ask about a changed shop, and only then sends the
 * password through ShopTransfers. Cancel, transport failure, error status and missing token are
 * checked in that order, and each ends the login with nullopt. The log lines collect in
 * LoginLines, so every way out must call Failed or Succeeded once, after its last Add, or they are
 * lost. The target is remembered only after a token was obtained.
 */
#include "StoreLogin.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "AnswerShape.h"
#include "ProxyRules.h"
#include "ShopChangeCheck.h"
#include "ShopFailure.h"
#include "ShopSteps.h"
#include "ShopText.h"

namespace {

QString StatusDigits(long status) { return QString::number(status); }

// Deletion and upload word this line differently; the leading line break separates it from the
// line before.
QString TransportFailureLine(LoginWording wording) {
  return wording == LoginWording::CartDeletion ? QStringLiteral("\r\nStep 2: checking auth response [error]")
                                               : QStringLiteral("\r\nStep 2: checking response [error]");
}

// The login's lines, held back until it is known how the login ended: the
// first of them says so. A log the login begins is emptied at once, so that
// nothing of the previous operation passes for this one's.
class LoginLines {
 public:
  LoginLines(ActivityLog& log, LoginLogging logging) : log_(log), logging_(logging) {
    if (logging_ == LoginLogging::StartsTheLog) {
      log_.Start(QString());
    }
  }

  void Add(const QString& line) { lines_ += line; }
  void Succeeded() { Write(QStringLiteral("successful")); }
  void Failed(const QString& cause) { Write(QStringLiteral("failed - ") + cause); }

 private:
  void Write(const QString& outcome) {
    const QString first = QStringLiteral("Step 1: Auth to webshop [") + outcome + QStringLiteral("]");
    // Starting again sets the result line as the beginning of the log. A log that goes on already
    // holds text, so there the line needs a break in front.
    if (logging_ == LoginLogging::StartsTheLog) {
      log_.Start(first);
    } else {
      log_.Append(QStringLiteral("\r\n") + first);
    }
    log_.Append(lines_);
  }

  ActivityLog& log_;
  const LoginLogging logging_;
  QString lines_;
};

// Newer shops send the token only in the answer header; a token in the body
// still wins. An empty token in the body is taken when the header has none.
std::optional<std::string> ContextToken(const ExchangeOutcome& outcome, std::string& parseError) {
  std::optional<std::string> bodyToken;
  try {
    // Broken JSON, a missing member and a token that is no string all throw and leave bodyToken
    // unset, with the reason in parseError. That is not yet a failure, since the header may still
    // supply the token.
    bodyToken = nlohmann::json::parse(outcome.response).at("contextToken").get<std::string>();
  } catch (const nlohmann::json::exception& error) {
    parseError = error.what();
  }
  const std::optional<std::string> headerToken = outcome.ResponseHeader("sw-context-token");
  // Body "" with header "abc" gives "abc"; body "" without a header gives ""; neither gives
  // nullopt. Only the last counts as a missing token.
  if ((bodyToken && !bodyToken->empty()) || !headerToken || headerToken->empty()) {
    return bodyToken;
  }
  return headerToken;
}

}  // namespace

std::string LoginBody(const QString& userName, const QString& password) {
  // nlohmann::json keeps object members ordered by key.
  const nlohmann::json body = {{"password", JsonFieldText(password)}, {"username", JsonFieldText(userName)}};
  return body.dump();
}

QString StoreApiBaseAddress(const ShopForm& form) {
  QString address =
      form.installationShopAddress.isEmpty() ? form.shopAddress->text() : form.installationShopAddress;
  // Removes every trailing slash, so an address ending in "///" still gets exactly one before
  // "store-api".
  while (address.endsWith(QLatin1Char('/'))) {
    address.chop(1);
  }
  return address + QStringLiteral("/store-api/");
}

Prompt AuthenticationFailureNotice(const QString& storeApiBaseAddress) {
  Prompt notice;
  notice.icon = PromptIcon::Warning;
  notice.buttons = PromptButtons::Ok;
  notice.caption = QStringLiteral("Authentifizierung fehlgeschlagen");
  notice.text = QStringLiteral(
                    "Authentifizierung fehlgeschlagen! Bitte prüfen Sie:\r\n\r\n1. Internetverbindung\r\n2. "
                    "Benutzername und Passwort\r\n3. Link zum Webshop (") +
                storeApiBaseAddress + QStringLiteral(")");
  notice.topmost = true;
  return notice;
}

std::optional<ShopContext> StoreLogin(TransferHandle& handle, ActivityLog& log, LoginWording wording,
                                      const ShopForm& form, UserPrompts& prompts, ShopTransfers& transfers,
                                      LoginLogging logging) {
  const bool deletion = wording == LoginWording::CartDeletion;
  LoginLines lines(log, logging);

  const QByteArray address = RequestAddress(form, storeapi::kLoginPath);
  lines.Add(QStringLiteral("\r\n[url='") + DisplayText(address) + QStringLiteral("']"));

  // The bundle is read here once. The same content is checked, used for the transfer and returned
  // in the context, so a file replaced in the meantime has no effect on this login.
  const LoginTarget target = LoginTargetOf(form, address, handle.Library().Functions());
  // Ends the login before anything is sent; going on would drop a bundle the settings ask for.
  if (!form.caBundle.empty() && !target.caBundle) {
    lines.Add(TransportFailureLine(wording) + QStringLiteral(" (CA_BUNDLE file cannot be read: ") +
              QString::fromStdString(form.caBundle) + QStringLiteral(")"));
    const ShopFailure failure = UnreadableCaBundle(form.caBundle);
    lines.Failed(LoggedCause(failure));
    prompts.Ask(FailureNotice(wording, failure));
    return std::nullopt;
  }
  // Must stay ahead of the transfer: once the request is out, a "no" could not hold the password
  // back.
  if (!MayLogInTo(target, form.lastShopLogin, prompts)) {
    lines.Add(CancelledLine());
    lines.Failed(QStringLiteral("cancelled by the user"));
    return std::nullopt;
  }

  // The password takes the same conversion as in LoginBody, so the mask looks for the text that
  // was actually sent. The token is still unknown and stays empty.
  const ShopSecrets secrets{JsonFieldText(form.password->text()), {}};
  HttpExchange exchange = ShopExchange(form, RequestKind::JsonPost, address, kLoginContextTokenLine);
  exchange.caBundleContent = target.caBundle;
  exchange.body = LoginBody(form.userName->text(), form.password->text());
  const ExchangeOutcome outcome =
      transfers.Perform(exchange, handle, QString::fromUtf8(shop_steps::kSigningIn));

  // The proxy is taken from the outcome, so its line can only be added after the transfer.
  if (!outcome.proxy.Direct()) {
    lines.Add(QStringLiteral("\r\n[proxy='") +
              QString::fromStdString(proxy_rules::ProxyForDisplay(outcome.proxy.proxy)) +
              QStringLiteral("']"));
  }
  // Checked ahead of the transport failure, so the user's own cancel is logged but brings no error
  // box.
  if (outcome.cancelled) {
    lines.Add(CancelledLine());
    lines.Failed(QStringLiteral("cancelled by the user"));
    return std::nullopt;
  }
  if (outcome.TransportFailed()) {
    lines.Add(TransportFailureLine(wording) + TransportFailureNote(outcome, secrets));
    const ShopFailure failure = TransportFailure(outcome, address);
    lines.Failed(LoggedCause(failure));
    prompts.Ask(FailureNotice(wording, failure));
    return std::nullopt;
  }
  // Only 200 is accepted; another success status such as 204, or a redirect, is treated as a
  // failed sign-in as well.
  if (outcome.status != 200) {
    lines.Add(QStringLiteral("\r\nStep 2: checking response [error - http ") + StatusDigits(outcome.status) +
              QStringLiteral("]"));
    // The answer to the login may echo the password in forms no mask knows.
    lines.Add(QStringLiteral("\r\n[") + AnswerShape(outcome.response, secrets) + QStringLiteral("]"));
    lines.Failed(QStringLiteral("http ") + StatusDigits(outcome.status));
    prompts.Ask(AuthenticationFailureNotice(StoreApiBaseAddress(form)));
    return std::nullopt;
  }
  lines.Add((deletion ? QStringLiteral("\r\nStep 2: checking auth response [successful - http ")
                      : QStringLiteral("\r\nStep 2: checking response [successful - http ")) +
            StatusDigits(outcome.status) + QStringLiteral("]"));

  std::string parseError;
  std::optional<std::string> token = ContextToken(outcome, parseError);
  if (!token) {
    lines.Add(QStringLiteral("\r\nStep 3: error obtaining context token"));
    std::cerr << "JSON Parsing error: " << parseError << '\n';
    lines.Failed(QStringLiteral("no context token"));
    prompts.Ask(FailureNotice(wording, UnreadableAnswer()));
    return std::nullopt;
  }
  // Comes after the token check, so a refused or unreadable login does not make this target the
  // known one, and the next attempt asks again.
  RememberLogin(target, form.lastShopLogin);
  lines.Add(QStringLiteral("\r\nStep 3: obtaining context token [***]"));
  lines.Succeeded();
  return ShopContext{std::move(*token), secrets.password, target.caBundle, outcome.proxy};
}
