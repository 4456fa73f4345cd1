/*
 * Keeps the last shop login in a small INI file. Writing builds the whole text in memory through
 * ini::WithValue and then replaces the file in one step through fileio, so a failed write leaves
 * the previous login in place. Reading takes the same keys back and needs at least a host.
 */
#include "LastShopLogin.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "FileIo.h"
#include "IniText.h"
#include "UserDataFolder.h"
#include "Utf8Path.h"

namespace {

constexpr const char* kSection = "LAST_LOGIN";
constexpr const char* kHost = "HOST";
constexpr const char* kAddress = "ADDRESS";
constexpr const char* kCaBundleSha256 = "CA_BUNDLE_SHA256";

// Far longer than any write takes: a temporary file this old belongs to a
// write that was killed before its rename.
constexpr std::chrono::seconds kStaleTempAge{60};

}  // namespace

std::filesystem::path LastShopLoginFile() {
  const std::filesystem::path folder = UserDataFolder();
  return folder.empty() ? folder : folder / "LAST_SHOP.INI";
}

std::optional<ShopLogin> ReadLastShopLogin(const std::filesystem::path& file) {
  const fileio::ReadResult read = fileio::ReadRegularFile(Utf8OfPath(file));
  if (read.status != fileio::ReadStatus::kOk) return std::nullopt;
  ShopLogin login;
  login.host = ini::ReadValue(read.content, kSection, kHost).value_or(std::string());
  login.address = ini::ReadValue(read.content, kSection, kAddress).value_or(std::string());
  login.caBundleSha256 = ini::ReadValue(read.content, kSection, kCaBundleSha256).value_or(std::string());
  // A missing address or hash is passed on as an empty string, but without a host there is no
  // login.
  if (login.host.empty()) return std::nullopt;
  return login;
}

bool WriteLastShopLogin(const std::filesystem::path& file, const ShopLogin& login) {
  std::optional<std::string> text = std::string();
  for (const auto& [key, value] : {std::pair<const char*, std::string_view>{kHost, login.host},
                                   {kAddress, login.address},
                                   {kCaBundleSha256, login.caBundleSha256}}) {
    // Each pass extends the text of the one before. A value with a line break or NUL gives
    // nullopt, which then stays, so nothing is written.
    if (text) text = ini::WithValue(*text, kSection, key, value);
  }
  if (!text || file.empty() || !MakeUserDataFolder(file.parent_path())) return false;
  // Younger temporary files stay, as another process may still be writing them.
  fileio::RemoveStaleTempsBeside(Utf8OfPath(file), kStaleTempAge);
  return fileio::ReplacePrivateFile(Utf8OfPath(file), *text);
}
