#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A file's whole content and its SHA-256 in lower-case hex.
struct HashedFile {
  std::string content;
  std::string sha256;
};

// Nullopt when the file cannot be read whole or is no regular file. A link is
// followed: this is a file the user chose, such as CA_BUNDLE.
std::optional<HashedFile> ReadHashedFile(const std::filesystem::path& file);
