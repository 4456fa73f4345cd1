#pragma once

#include <QString>
#include <string>
#include <string_view>

// Bytes from the shop with its secrets replaced by "***": every occurrence of
// the current context token (when there is one), and the string value of
// every "token" and "contextToken" member. Everything else stays byte for
// byte, also in text that is no JSON.
std::string MaskSecrets(std::string_view bytes, std::string_view token);

// Text from the shop as the activity log shows it: masked, then turned into
// display text like every logged value.
QString ShopText(std::string_view bytes, std::string_view token);
