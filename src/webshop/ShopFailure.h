#pragma once

#include <UserPrompts.h>

#include <QByteArray>
#include <QString>
#include <string>

#include "HttpExchange.h"
#include "ShopText.h"
#include "StoreLogin.h"
#include "TransferLibrary.h"

// What went wrong with a request to the shop, as the user is told.
struct ShopFailure {
  enum class Kind {
    Unreachable,
    UnknownHost,
    ConnectionRefused,
    UntrustedCertificate,
    Interrupted,
    NoTimelyAnswer,
    Refused,
    Unreadable,
    NotHttps,
    NoTransferLibrary,
    ProxyRefused,
    UnreadableCaBundle
  };

  Kind kind = Kind::Unreachable;
  long status = 0;  // Refused; ProxyRefused: the proxy's answer, 0 when it refused the connection
  // Refused: the shop's own words from its "errors" member; may be empty.
  // NoTransferLibrary: the system's reason. UntrustedCertificate: the
  // CA_BUNDLE file that was trusted besides the system's roots, if any.
  QString detail;
  // UnknownHost: the host name; ConnectionRefused, UntrustedCertificate: the
  // shop's scheme, host and port, as the user wrote them; ProxyRefused: the
  // proxy server; UnreadableCaBundle: the CA_BUNDLE file.
  QString address;
};

// A transfer to address that ended without an answer.
ShopFailure TransportFailure(const ExchangeOutcome& outcome, const QByteArray& address);
// The CA_BUNDLE file (UTF-8) cannot be read: nothing is sent.
ShopFailure UnreadableCaBundle(const std::string& caBundle);

// What the transfer library said about a transport failure, for the end of
// its log line: " (" + the text, masked like every text from the shop, + ")";
// empty when it said nothing.
QString TransportFailureNote(const ExchangeOutcome& outcome, const ShopSecrets& secrets);
// An answer with an error status; the secrets are masked in its detail,
// which is cut for the box.
ShopFailure StatusFailure(const ExchangeOutcome& outcome, const ShopSecrets& secrets);
// An answer that says nothing the program can use.
ShopFailure UnreadableAnswer();
// The transfer library's file could not be loaded.
ShopFailure MissingTransferLibrary(const TransferLibrary& library);

// What failed, in a few words of the activity log: "connection refused".
QString LoggedCause(const ShopFailure& failure);

// What failed, in one plain German sentence.
QString FailureSentence(const ShopFailure& failure);

// The error box of an operation that ended without success and without any
// other box: "Übertragung fehlgeschlagen" for the cart upload, "Warenkorb
// nicht gelöscht" for the cart deletion, "Proxy-Server lehnt ab" for both
// when the proxy server refused.
Prompt FailureNotice(LoginWording operation, const ShopFailure& failure);
