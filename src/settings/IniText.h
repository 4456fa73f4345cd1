#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The INI text itself, without files: lookup and in-place editing with the
// semantics of the Windows profile functions.
namespace ini {

// The value of the first matching key in the first matching section, blanks
// trimmed and one pair of surrounding quotes stripped; nullopt when the
// section or the key is missing.
std::optional<std::string> ReadValue(std::string_view text, std::string_view section, std::string_view key);

// The text with the key set to value: the key's line rewritten in place, or
// the key added at the end of its section, or the section added at the end.
// Every other byte stays. Nullopt when the key or the value could not be read
// back as written (an empty key, a line break, NUL, "=" in the key).
std::optional<std::string> WithValue(std::string_view text, std::string_view section, std::string_view key,
                                     std::string_view value);

// Leading unsigned decimal number as the profile integer reader takes it:
// blanks skipped, an optional sign (minus negates), no digits give 0, a
// number beyond 32 bits gives 0xFFFFFFFF; the result taken as signed.
std::int32_t ParseProfileInt(std::string_view text);

// "TRUE" or "YES" ignoring case, else whether the leading signed decimal
// number is not 0.
bool ParseProfileBool(std::string_view text);

}  // namespace ini
