#pragma once

#include <UserPrompts.h>

#include <QString>
#include <optional>
#include <string>

#include "ActivityLog.h"
#include "HttpExchange.h"
#include "ShopForm.h"
#include "ShopText.h"
#include "ShopTransfers.h"

// The result of a successful login; it lives as long as the operation.
struct ShopContext {
  std::string token;     // exactly as received; may be empty
  std::string password;  // as the login sent it, to be masked wherever the shop repeats it
  // The CA_BUNDLE content the login trusted, for every later request of the
  // operation; nullopt without CA_BUNDLE.
  std::optional<std::string> caBundle;
  // The way the login took, for every later request of the operation.
  ProxyRoute proxy;

  ShopSecrets Secrets() const { return ShopSecrets{password, token}; }
};

enum class LoginWording { CartDeletion, CartUpload };

// A login begins its operation's log, or continues it when the operation
// logs in once more.
enum class LoginLogging { StartsTheLog, ContinuesTheLog };

// {"password":...,"username":...}: compact, members by name, the field texts whole in UTF-8.
std::string LoginBody(const QString& userName, const QString& password);

// The store-API address the authentication-failure notice names: the
// installation's shop address, else the shop address field's text, followed
// by "/store-api/" with one slash between them.
QString StoreApiBaseAddress(const ShopForm& form);

// The notice shown when the shop answers the login with a status other than 200.
Prompt AuthenticationFailureNotice(const QString& storeApiBaseAddress);

// Posts the credentials on handle and reads the context token from the
// answer's body or, failing that, its sw-context-token header. The log names
// the proxy server the request went through. A CA_BUNDLE file that cannot be
// read sends nothing and says so in a box. When the shop's host or CA_BUNDLE
// is not the one of the account's last successful login, the password goes
// out only after the user agreed to "Webshop geändert"; a successful login
// is remembered. The login's lines reach the log once it has ended, under the
// line "Step 1: Auth to webshop" that says how: "[successful]", or
// "[failed - " and the cause. On failure (a cancel or a "Nein" included)
// everything the user is to see has been logged or shown, and the caller ends
// its operation.
std::optional<ShopContext> StoreLogin(TransferHandle& handle, ActivityLog& log, LoginWording wording,
                                      const ShopForm& form, UserPrompts& prompts, ShopTransfers& transfers,
                                      LoginLogging logging = LoginLogging::StartsTheLog);
