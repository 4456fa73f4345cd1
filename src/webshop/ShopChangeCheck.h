#pragma once

#include <LastShopLogin.h>
#include <UserPrompts.h>

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "CurlFunctions.h"
#include "ShopForm.h"

// Where a login is about to send the password.
struct LoginTarget {
  std::string host;  // ShopHost of the login address
  QString address;   // the shop address field's text
  // The CA_BUNDLE file as read for the check, so that the login trusts exactly
  // what was checked; nullopt without one or when it cannot be read.
  std::optional<std::string> caBundle;
  // Of that content: empty without CA_BUNDLE, nullopt when it cannot be read.
  std::optional<std::string> caBundleSha256;
};

LoginTarget LoginTargetOf(const ShopForm& form, const QByteArray& loginAddress, const CurlFunctions& curl);

// "Webshop geändert": the password is about to go to another host, or with
// another CA_BUNDLE, than at the account's last successful login.
Prompt ShopChangedQuestion(const ShopLogin& last, const LoginTarget& target);

// Whether the login may send the password to the target: when the account
// keeps no memory or has not logged in successfully before, when it last did
// so to the same host with the same CA_BUNDLE, or when the user answers "Ja"
// to ShopChangedQuestion.
bool MayLogInTo(const LoginTarget& target, const std::filesystem::path& memory, UserPrompts& prompts);

// Remembers the target as the account's last successful login. A memory that
// cannot be written stays as it was: the next login to the target asks again.
void RememberLogin(const LoginTarget& target, const std::filesystem::path& memory);
