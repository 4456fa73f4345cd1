#pragma once

#include <string>

// The installation's default access key for the store API: CONFIG_APP_KEY of
// section GLOBAL in installation.ini in the program folder. Empty when the
// file or key is missing or the value is not 26 characters of A-Z and 0-9.
std::string InstallationDefaultAccessKey(const std::string& programFolder);

// The installation's shop address: REST_API_BASKET_URL of the same section,
// as written there. Empty when the file or key is missing.
std::string InstallationShopAddress(const std::string& programFolder);
