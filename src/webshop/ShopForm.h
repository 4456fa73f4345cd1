#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>
#include <string>

#include "TransferLimits.h"

// The window's controls a web shop operation reads and writes. The fields are
// read at the moment a request is built, never cached.
struct ShopForm {
  QLineEdit* userName = nullptr;          // control 1073
  QLineEdit* password = nullptr;          // control 1068
  QLineEdit* shopAddress = nullptr;       // control 1077
  QLineEdit* applicationKey = nullptr;    // control 1074 (read-only field)
  QPlainTextEdit* activityLog = nullptr;  // control 1078
  std::string caBundle;                   // setting CA_BUNDLE; empty = the platform's trusted roots
  TransferLimits limits;
  QString installationShopAddress{};  // REST_API_BASKET_URL of installation.ini; may be empty
  // The account's memory of the shop it last logged in to (LastShopLogin.h);
  // empty: none is kept, and no login asks about a changed shop.
  std::filesystem::path lastShopLogin{};
};
