#pragma once

#include <string>

#include "ProtectedPassword.h"
#include "SettingsWriter.h"

// What the settings fields write on every change: each queues one key of
// section GLOBAL with settings, which writes it in the background.
void PersistUserName(SettingsWriter& settings, const std::string& text);
// Queues the password protected. When it cannot be protected, the key is
// emptied, and false: the file never holds it in clear text, nor a password
// that is no longer the field's.
bool PersistPassword(SettingsWriter& settings, const std::string& clearText, PasswordProtector& protector);
void PersistShopAddress(SettingsWriter& settings, const std::string& text);
void PersistApplicationKey(SettingsWriter& settings, const std::string& text);
// 1 ticked, 0 cleared.
void PersistSumUpProducts(SettingsWriter& settings, bool ticked);
