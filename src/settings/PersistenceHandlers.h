#pragma once

#include <string>

#include "ProtectedPassword.h"

// What the settings fields write on every change. Each call opens the file
// at iniPath, writes one key of section GLOBAL and lets go of it; the result
// tells whether the file took the value (the dialog ignores it).
bool PersistUserName(const std::string& iniPath, const std::string& text);
// Stores the password protected. When it cannot be protected, the key is
// emptied: the file never holds it in clear text, nor a password that is
// no longer the field's.
bool PersistPassword(const std::string& iniPath, const std::string& clearText, PasswordProtector& protector);
bool PersistShopAddress(const std::string& iniPath, const std::string& text);
bool PersistApplicationKey(const std::string& iniPath, const std::string& text);
// 1 ticked, 0 cleared.
bool PersistSumUpProducts(const std::string& iniPath, bool ticked);
