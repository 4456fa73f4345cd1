#pragma once

#include <string>
#include <string_view>

// Windows takes UTF-16; the program keeps paths and texts as UTF-8.
namespace widetext {

// Invalid UTF-8 gives empty text.
std::wstring Widen(std::string_view utf8);
// Lone surrogates give empty text.
std::string Narrow(std::wstring_view utf16);

}  // namespace widetext
