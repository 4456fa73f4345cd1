#pragma once

#include <QString>
#include <string>
#include <string_view>

// What must never show in a text from the shop.
struct ShopSecrets {
  std::string password;  // as the login sent it: the password field's text in UTF-8
  std::string token;     // the context token as received; empty before the login
};

// Bytes from the shop with its secrets replaced by "***": the password and the
// token wherever the text holds them, as sent or escaped (SecretMask.h), and
// the string value of every "token" and "contextToken" member. Everything
// else stays byte for byte, also in text that is no JSON.
std::string MaskSecrets(std::string_view bytes, const ShopSecrets& secrets);

// Text from the shop as the activity log shows it: masked, then turned into
// display text like every logged value.
QString ShopText(std::string_view bytes, const ShopSecrets& secrets);

// A box shows at most this much of a text from the shop, counted in UTF-8.
inline constexpr qsizetype kMaxBoxShopTextBytes = 2 * 1024;

// Text from the shop (UTF-8, as the JSON held it) as a box shows it: masked,
// then cut after kMaxBoxShopTextBytes with a note of how many bytes are left out.
QString BoxShopText(std::string_view utf8, const ShopSecrets& secrets);

// A text made of masked shop texts, cut for a box the same way.
QString CutForBox(const QString& maskedText);
