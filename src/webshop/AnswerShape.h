#pragma once

#include <QString>
#include <string_view>

#include "ShopText.h"

// What the log may show of the answer to the login, which a shop or a proxy
// may echo the password in, in any encoding: for JSON its structure with each
// string value replaced by its length in bytes, as in
// {"errors":[{"code":38,"status":3}]}; otherwise only its size. Member names
// stay, masked like every shop text.
QString AnswerShape(std::string_view answer, const ShopSecrets& secrets);
