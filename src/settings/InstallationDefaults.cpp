#include "InstallationDefaults.h"

#include <algorithm>
#include <filesystem>

#include "CIniFile.h"
#include "SettingsKeys.h"

namespace {

constexpr std::size_t kAccessKeyLength = 26;

bool IsAccessKey(const std::string& text) {
  return text.size() == kAccessKeyLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

}  // namespace

std::string InstallationDefaultAccessKey(const std::string& programFolder) {
  CIniFile ini;
  ini.SetFileName((std::filesystem::path(programFolder) / "installation.ini").string());
  std::string key = ini.GetString(settings_keys::kApplicationKey);
  return IsAccessKey(key) ? key : std::string();
}
