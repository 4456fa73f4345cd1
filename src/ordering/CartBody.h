#pragma once

#include <span>
#include <string>
#include <string_view>

#include "LineItems.h"

// Lone surrogates become U+FFFD, so the result is always valid UTF-8.
std::string Utf8FromUtf16(std::u16string_view text);

// {"items":[...]}: compact, the members of each line in key order.
std::string CartBody(std::span<const LineItem> items);
