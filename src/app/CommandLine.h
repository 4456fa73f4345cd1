#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

// The program's arguments, read before any window exists so that --help and
// --version work without a display. Returns the exit code when the program
// ends here, nullopt when the window is to start.
std::optional<int> HandleCommandLine(std::span<const std::string_view> arguments, std::ostream& out,
                                     std::ostream& err);
