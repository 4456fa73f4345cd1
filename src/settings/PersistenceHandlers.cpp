#include "PersistenceHandlers.h"

#include "CIniFile.h"
#include "SettingsKeys.h"

namespace {

bool WriteKey(const std::string& iniPath, const char* key, const std::string& value) {
  CIniFile ini;
  ini.SetFileName(iniPath);
  return ini.WriteString(key, value);
}

}  // namespace

bool PersistUserName(const std::string& iniPath, const std::string& text) {
  return WriteKey(iniPath, settings_keys::kUserName, text);
}

bool PersistPassword(const std::string& iniPath, const std::string& clearText, PasswordProtector& protector) {
  const std::string stored = protector.Protect(clearText);
  if (stored.empty()) {
    WriteKey(iniPath, settings_keys::kPassword, std::string());
    return false;
  }
  return WriteKey(iniPath, settings_keys::kPassword, stored);
}

bool PersistShopAddress(const std::string& iniPath, const std::string& text) {
  return WriteKey(iniPath, settings_keys::kShopAddress, text);
}

bool PersistApplicationKey(const std::string& iniPath, const std::string& text) {
  return WriteKey(iniPath, settings_keys::kApplicationKey, text);
}

bool PersistSumUpProducts(const std::string& iniPath, bool ticked) {
  CIniFile ini;
  ini.SetFileName(iniPath);
  return ini.WriteInt(settings_keys::kSumUpProducts, ticked ? 1 : 0);
}
