#pragma once

#include <UserPrompts.h>

#include <QString>

#include "HttpExchange.h"
#include "ShopText.h"
#include "StoreLogin.h"

// What went wrong with a request to the shop, as the user is told.
struct ShopFailure {
  enum class Kind { Unreachable, Interrupted, NoTimelyAnswer, Refused, Unreadable };

  Kind kind = Kind::Unreachable;
  long status = 0;  // Refused
  QString detail;   // Refused: the shop's own words from its "errors" member; may be empty
};

// A transfer that ended without an answer.
ShopFailure TransportFailure(const ExchangeOutcome& outcome);
// An answer with an error status; the secrets are masked in its detail,
// which is cut for the box.
ShopFailure StatusFailure(const ExchangeOutcome& outcome, const ShopSecrets& secrets);
// An answer that says nothing the program can use.
ShopFailure UnreadableAnswer();

// What failed, in one plain German sentence.
QString FailureSentence(const ShopFailure& failure);

// The error box of an operation that ended without success and without any
// other box: "Übertragung fehlgeschlagen" for the cart upload, "Warenkorb
// nicht gelöscht" for the cart deletion.
Prompt FailureNotice(LoginWording operation, const ShopFailure& failure);
