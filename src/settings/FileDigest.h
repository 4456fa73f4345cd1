#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The SHA-256 of a file's content, in lower-case hex; nullopt when the file
// cannot be read whole or is no regular file. A link is followed, as the
// transfer library follows it when it reads the same file.
std::optional<std::string> FileSha256(const std::filesystem::path& file);
