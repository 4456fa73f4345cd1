/*
 * Reads two settings from installation.ini in the program folder, passing the access key on only
 * if it has the expected form and the shop address as it was read.
 */
#include "InstallationDefaults.h"

#include <algorithm>
#include <filesystem>

#include "CIniFile.h"
#include "SettingsKeys.h"
#include "Utf8Path.h"

namespace {

constexpr std::size_t kAccessKeyLength = 26;

bool IsAccessKey(const std::string& text) {
  // The length test comes first because all_of alone accepts an empty string. Explicit ranges keep
  // the result independent of the locale.
  return text.size() == kAccessKeyLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

std::string InstallationSetting(const std::string& programFolder, const char* key) {
  CIniFile ini;
  ini.SetFileName(Utf8OfPath(PathOfUtf8(programFolder) / "installation.ini"));
  return ini.GetString(key);
}

}  // namespace

std::string InstallationDefaultAccessKey(const std::string& programFolder) {
  std::string key = InstallationSetting(programFolder, settings_keys::kApplicationKey);
  return IsAccessKey(key) ? key : std::string();
}

std::string InstallationShopAddress(const std::string& programFolder) {
  return InstallationSetting(programFolder, settings_keys::kShopAddress);
}
