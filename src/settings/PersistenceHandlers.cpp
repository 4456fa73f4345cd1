/*
 * Turns a changed settings field into one queued write under that field's key. Nothing here
 * touches the file: SettingsWriter stores the value and its worker thread writes it later.
 */
#include "PersistenceHandlers.h"

#include "SettingsKeys.h"

void PersistUserName(SettingsWriter& settings, const std::string& text) {
  settings.Write(settings_keys::kUserName, text);
}

bool PersistPassword(SettingsWriter& settings, const std::string& clearText, PasswordProtector& protector) {
  const std::string stored = protector.Protect(clearText);
  settings.Write(settings_keys::kPassword, stored);
  // Tells only whether protecting worked; the queued write can still fail later, which the writer
  // reports through NotSaved.
  return !stored.empty();
}

void PersistShopAddress(SettingsWriter& settings, const std::string& text) {
  settings.Write(settings_keys::kShopAddress, text);
}

void PersistApplicationKey(SettingsWriter& settings, const std::string& text) {
  settings.Write(settings_keys::kApplicationKey, text);
}

void PersistSumUpProducts(SettingsWriter& settings, bool ticked) {
  settings.WriteInt(settings_keys::kSumUpProducts, ticked ? 1 : 0);
}
