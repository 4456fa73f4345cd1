/*
 * Turns the outcome of a failed request into a ShopFailure and that into words. TransportFailure
 * sorts a transfer without an answer by the library's result code, StatusFailure takes an error
 * status with the shop's own explanation, and small makers cover the failures found elsewhere. The
 * kind then selects the text: LoggedCause for the activity log, FailureSentence for the user, and
 * FailureNotice wraps that sentence in an error box. Which of status, detail and address are
 * filled depends on the kind, so the makers and FailureSentence must agree on it.
 */
#include "ShopFailure.h"

#include <QUrl>
#include <nlohmann/json.hpp>

#include "ActivityLog.h"
#include "ProxyRules.h"
#include "ShopText.h"
#include "SocketError.h"

namespace {

// The store API's error list: [{"detail": ...}] for a refused request, or
// the cart's {"key": {"message": ...}}. Each text is masked as the program
// decoded it, before its blanks are trimmed: a blank may be part of a secret.
QString ErrorDetail(const std::string& answer, const ShopSecrets& secrets) {
  // With exceptions switched off, an answer that is no JSON, such as a proxy's HTML page, comes
  // back as a discarded value and yields an empty detail.
  const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("errors")) {
    return {};
  }
  QStringList details;
  // Iterating a JSON object visits its member values, so the list form and the cart's keyed form
  // go through the same loop. Entries that are not objects are skipped.
  for (const nlohmann::json& error : parsed["errors"]) {
    if (!error.is_object()) {
      continue;
    }
    // The first member that is a non-empty string wins, and each error gives at most one text:
    // {"detail": "", "message": "Sold out"} yields "Sold out".
    for (const char* member : {"detail", "message", "title"}) {
      if (error.contains(member) && error[member].is_string() && !error[member].get<std::string>().empty()) {
        details.append(
            QString::fromStdString(MaskSecrets(error[member].get<std::string>(), secrets)).trimmed());
        break;
      }
    }
  }
  // Cut only after joining, so the size limit holds for all the errors together and not for each
  // one.
  return CutForBox(details.join(QLatin1Char(' ')));
}

ShopFailure OfKind(ShopFailure::Kind kind) {
  ShopFailure failure;
  failure.kind = kind;
  return failure;
}

// An unknown host is shown by name alone, since only the name failed to resolve. Other kinds show
// scheme, host and port; user info, path, query and fragment are dropped, so a password typed into
// the address does not reach the box.
ShopFailure AtAddress(ShopFailure::Kind kind, const QUrl& address) {
  ShopFailure failure = OfKind(kind);
  failure.address = kind == ShopFailure::Kind::UnknownHost
                        ? address.host()
                        : address.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                           QUrl::RemoveFragment);
  return failure;
}

// The proxy answered the request for a tunnel with anything but success, or
// refused the connection itself.
bool ProxyRefusedTheTunnel(const ExchangeOutcome& outcome) {
  // Without a proxy a refused connection can only come from the shop, so it must not be blamed on
  // a proxy.
  if (outcome.proxy.Direct()) {
    return false;
  }
  // A proxy status of 0 means that no answer to the tunnel request was received. So 407 and 502
  // count as a refused tunnel, while 200 and 0 do not.
  const bool tunnelRefused =
      outcome.proxyStatus != 0 && (outcome.proxyStatus < 200 || outcome.proxyStatus >= 300);
  // Through a proxy, the connect goes to the proxy itself, so a refusal at this stage is the
  // proxy's and not the shop's.
  return tunnelRefused || (outcome.transportResult == CURLE_COULDNT_CONNECT &&
                           socket_error::IsConnectionRefused(outcome.osError));
}

}  // namespace

// Gives only the cause and, for Refused, the status. Address and detail stay out, so a caller that
// wants them in the log has to add them itself.
QString LoggedCause(const ShopFailure& failure) {
  switch (failure.kind) {
    case ShopFailure::Kind::Unreachable:
      return QStringLiteral("shop not reachable");
    case ShopFailure::Kind::UnknownHost:
      return QStringLiteral("unknown host");
    case ShopFailure::Kind::ConnectionRefused:
      return QStringLiteral("connection refused");
    case ShopFailure::Kind::UntrustedCertificate:
      return QStringLiteral("certificate not trusted");
    case ShopFailure::Kind::Interrupted:
      return QStringLiteral("connection interrupted");
    case ShopFailure::Kind::NoTimelyAnswer:
      return QStringLiteral("no answer in time");
    case ShopFailure::Kind::Refused:
      return QStringLiteral("http ") + QString::number(failure.status);
    case ShopFailure::Kind::Unreadable:
      return QStringLiteral("answer not readable");
    case ShopFailure::Kind::NotHttps:
      return QStringLiteral("address not https");
    case ShopFailure::Kind::NoTransferLibrary:
      return QStringLiteral("transfer library missing");
    case ShopFailure::Kind::ProxyRefused:
      return QStringLiteral("refused by the proxy server");
    case ShopFailure::Kind::UnreadableCaBundle:
      return QStringLiteral("CA_BUNDLE file cannot be read");
  }
  return QString();
}

ShopFailure TransportFailure(const ExchangeOutcome& outcome, const QByteArray& address) {
  const QUrl shop(DisplayText(address));
  // Comes before the switch: a proxy that refuses the connection also reports
  // CURLE_COULDNT_CONNECT and would otherwise be described as the shop refusing it.
  if (ProxyRefusedTheTunnel(outcome)) {
    ShopFailure failure = OfKind(ShopFailure::Kind::ProxyRefused);
    failure.status = outcome.proxyStatus;
    failure.address = QString::fromStdString(proxy_rules::ProxyForDisplay(outcome.proxy.proxy));
    return failure;
  }
  switch (outcome.transportResult) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return AtAddress(ShopFailure::Kind::UnknownHost, shop);
    case CURLE_COULDNT_CONNECT:
      // The same code stands for a network or host out of reach.
      if (socket_error::IsConnectionRefused(outcome.osError)) {
        return AtAddress(ShopFailure::Kind::ConnectionRefused, shop);
      }
      return OfKind(ShopFailure::Kind::Unreachable);
    case CURLE_PEER_FAILED_VERIFICATION: {
      ShopFailure failure = AtAddress(ShopFailure::Kind::UntrustedCertificate, shop);
      // Empty when no CA_BUNDLE was used; FailureSentence picks its wording by that.
      failure.detail = QString::fromStdString(outcome.caBundle);
      return failure;
    }
    case CURLE_SSL_CACERT_BADFILE:
      return UnreadableCaBundle(outcome.caBundle);
    case CURLE_OPERATION_TIMEDOUT:
      return OfKind(ShopFailure::Kind::NoTimelyAnswer);
    // The connection existed but broke off while sending or receiving, or closed before the answer
    // was complete.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return OfKind(ShopFailure::Kind::Interrupted);
    case CURLE_UNSUPPORTED_PROTOCOL:
      return OfKind(ShopFailure::Kind::NotHttps);
    // Data did arrive but could not be taken: it exceeded the size limit, was not accepted by the
    // receiving side, could not be decoded or was no proper HTTP.
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
      return OfKind(ShopFailure::Kind::Unreadable);
    // Any other code also reads as "not reachable"; the library's own text, added to the log line
    // by TransportFailureNote, tells such cases apart.
    default:
      return OfKind(ShopFailure::Kind::Unreachable);
  }
}

// ErrorDetail has already masked and cut the detail, so FailureSentence can insert it as it is. It
// is empty when the answer holds no usable error list.
ShopFailure StatusFailure(const ExchangeOutcome& outcome, const ShopSecrets& secrets) {
  ShopFailure failure = OfKind(ShopFailure::Kind::Refused);
  failure.status = outcome.status;
  failure.detail = ErrorDetail(outcome.response, secrets);
  return failure;
}

ShopFailure UnreadableCaBundle(const std::string& caBundle) {
  ShopFailure failure = OfKind(ShopFailure::Kind::UnreadableCaBundle);
  failure.address = QString::fromStdString(caBundle);
  return failure;
}

// Begins with a blank so that it can be put straight after a finished log line; with no error text
// that line stays unchanged.
QString TransportFailureNote(const ExchangeOutcome& outcome, const ShopSecrets& secrets) {
  if (outcome.errorText.empty()) {
    return {};
  }
  return QStringLiteral(" (") + ShopText(outcome.errorText, secrets) + QStringLiteral(")");
}

ShopFailure UnreadableAnswer() { return OfKind(ShopFailure::Kind::Unreadable); }

ShopFailure MissingTransferLibrary(const TransferLibrary& library) {
  ShopFailure failure = OfKind(ShopFailure::Kind::NoTransferLibrary);
  // The loader's reason is read in the system's local encoding, unlike the texts from the shop,
  // which are UTF-8.
  failure.detail = QString::fromLocal8Bit(library.LoadFailure());
  return failure;
}

// Each kind returns its own sentence except Unreadable, which leaves the switch for the last line.
// A new kind without a case would also end there and be reported as an unreadable answer, so it
// needs its own case here and in LoggedCause.
QString FailureSentence(const ShopFailure& failure) {
  switch (failure.kind) {
    case ShopFailure::Kind::Unreachable:
      return QStringLiteral("Der Webshop war nicht erreichbar.");
    case ShopFailure::Kind::UnknownHost:
      return QStringLiteral(
                 "Der Name %1 aus der Webshop-URL lässt sich nicht auflösen; bitte prüfen Sie die "
                 "Webshop-URL und die Internetverbindung.")
          .arg(failure.address);
    case ShopFailure::Kind::ConnectionRefused:
      return QStringLiteral(
                 "Der Webshop %1 hat die Verbindung abgelehnt; bitte prüfen Sie die Webshop-URL oder "
                 "versuchen Sie es später noch einmal.")
          .arg(failure.address);
    case ShopFailure::Kind::UntrustedCertificate:
      if (!failure.detail.isEmpty()) {
        // Both values go in with one arg call, which replaces the placeholders in a single pass; a
        // "%2" within the address therefore stays text.
        return QStringLiteral(
                   "Dem Zertifikat des Webshops %1 wird nicht vertraut: weder die Stammzertifikate des "
                   "Systems noch die der Datei %2 (Einstellung CA_BUNDLE) bestätigen es.")
            .arg(failure.address, failure.detail);
      }
      return QStringLiteral(
                 "Dem Zertifikat des Webshops %1 wird nicht vertraut; Ihr Händler oder Administrator kann "
                 "mit der Einstellung CA_BUNDLE ein vertrauenswürdiges Stammzertifikat angeben.")
          .arg(failure.address);
    case ShopFailure::Kind::ProxyRefused:
      // The second placeholder depends on the status: 407 adds that the proxy demands a sign-in,
      // 502 adds " (Antwort 502)", and 0, a refused connection, adds nothing.
      return QStringLiteral(
                 "Der Proxy-Server %1 hat die Verbindung abgelehnt%2. Es wurde nichts an den "
                 "Webshop gesendet; bitte wenden Sie sich an Ihren Administrator.")
          .arg(failure.address, failure.status == 407
                                    ? QStringLiteral(": er verlangt eine Anmeldung, die "
                                                     "ihm dieses Benutzerkonto nicht geben kann")
                                : failure.status != 0 ? QStringLiteral(" (Antwort %1)").arg(failure.status)
                                                      : QString());
    case ShopFailure::Kind::UnreadableCaBundle:
      return QStringLiteral(
                 "Die Zertifikatsdatei %1 aus der Einstellung CA_BUNDLE kann nicht gelesen werden. "
                 "Es wurde nichts an den Webshop gesendet.")
          .arg(failure.address);
    case ShopFailure::Kind::Interrupted:
      return QStringLiteral("Die Verbindung zum Webshop ist abgebrochen.");
    case ShopFailure::Kind::NoTimelyAnswer:
      return QStringLiteral("Der Webshop hat nicht rechtzeitig geantwortet.");
    case ShopFailure::Kind::Refused:
      if (failure.detail.isEmpty()) {
        return QStringLiteral("Der Webshop hat die Anfrage mit dem Status %1 abgelehnt.").arg(failure.status);
      }
      // The status is made a string because the arg overload that fills several placeholders at
      // once takes only strings. A "%1" in the shop's own words stays untouched.
      return QStringLiteral("Der Webshop hat die Anfrage mit dem Status %1 abgelehnt: %2")
          .arg(QString::number(failure.status), failure.detail);
    case ShopFailure::Kind::NotHttps:
      return QStringLiteral("Die Adresse des Webshops muss mit https:// beginnen. Es wurde nichts gesendet.");
    case ShopFailure::Kind::NoTransferLibrary:
      return QStringLiteral(
                 "Die Programmdatei %1 für die Verbindung zum Webshop konnte nicht geladen werden (%2). "
                 "Bitte installieren Sie das Programm neu.")
          .arg(QString::fromLatin1(TransferLibrary::File()), failure.detail);
    case ShopFailure::Kind::Unreadable:
      break;
  }
  return QStringLiteral("Die Antwort des Webshops konnte nicht gelesen werden.");
}

// A refusing proxy changes only the caption, as its sentence already names it. The upload's box
// also says that the scans stay on the scanner, which has no meaning for a deletion.
Prompt FailureNotice(LoginWording operation, const ShopFailure& failure) {
  const bool proxy = failure.kind == ShopFailure::Kind::ProxyRefused;
  if (operation == LoginWording::CartUpload) {
    return Prompt{
        .icon = PromptIcon::Error,
        .buttons = PromptButtons::Ok,
        .caption =
            proxy ? QStringLiteral("Proxy-Server lehnt ab") : QStringLiteral("Übertragung fehlgeschlagen"),
        .text = FailureSentence(failure) + QStringLiteral("\r\n\r\nDie Scans bleiben auf dem Scanner."),
        .topmost = true};
  }
  return Prompt{
      .icon = PromptIcon::Error,
      .buttons = PromptButtons::Ok,
      .caption = proxy ? QStringLiteral("Proxy-Server lehnt ab") : QStringLiteral("Warenkorb nicht gelöscht"),
      .text = FailureSentence(failure),
      .topmost = true};
}
