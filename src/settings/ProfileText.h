#pragma once

#include <string>
#include <string_view>

// A value of the settings file as the program works with it (UTF-8) and as
// the file holds it. An earlier version wrote the file through the Windows
// profile functions, in the machine's ANSI code page; on Linux the program
// takes Windows-1252 for that code page.
namespace profile_text {

// The stored value in UTF-8: kept when it is valid UTF-8, else read in the
// ANSI code page.
std::string FromFile(std::string_view stored);

// The bytes the file gets for a value. On Windows the ANSI code page when it
// holds every character and the bytes cannot be mistaken for UTF-8, so that
// the earlier version still reads the value; else, and on Linux always, UTF-8.
std::string ForFile(std::string_view utf8);

bool IsValidUtf8(std::string_view text);

// The bytes in the ANSI code page turned into UTF-8; one file per system.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace profile_text
