/*
 * The key names are part of the file format: renaming one cuts the program off from values already
 * saved under the old name.
 */
#pragma once

// Keys of section GLOBAL of the settings file.
namespace settings_keys {
inline constexpr const char* kSaveFile = "SAVEFILE";
inline constexpr const char* kAuto = "AUTO";
inline constexpr const char* kUserName = "USERNAME_INPUT";
// Holds what PasswordProtector::Protect returned, or empty text when protecting failed.
inline constexpr const char* kPassword = "PASSWORD_INPUT";
inline constexpr const char* kShopAddress = "REST_API_BASKET_URL";
inline constexpr const char* kApplicationKey = "CONFIG_APP_KEY";
// Written as 1 or 0.
inline constexpr const char* kSumUpProducts = "SUM_UP_PRODUCTS";
inline constexpr const char* kTimeout = "TIMEOUT";
inline constexpr const char* kUsedPort = "USED_PORT";
inline constexpr const char* kSaveFilePath = "SAVE_FILE_PATH";
inline constexpr const char* kCaBundle = "CA_BUNDLE";
}  // namespace settings_keys
