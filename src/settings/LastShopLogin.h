#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The shop this account last logged in to successfully. It is kept in the
// account's own folder, never in the settings all accounts share: anyone can
// change those, and this account's next login would then send its password
// wherever they point.
struct ShopLogin {
  std::string host;            // scheme, host and port the shop address leads to
  std::string address;         // the shop address field's text then, in UTF-8
  std::string caBundleSha256;  // of the CA_BUNDLE file then; empty when none was set
};

// LAST_SHOP.INI in UserDataFolder(); empty when there is no such folder.
std::filesystem::path LastShopLoginFile();

// Nullopt when the file is missing, cannot be read or names no host.
std::optional<ShopLogin> ReadLastShopLogin(const std::filesystem::path& file);

// Replaces the file whole, readable by this account alone, and makes its
// folder when missing. False when that could not be done.
bool WriteLastShopLogin(const std::filesystem::path& file, const ShopLogin& login);
