#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The scanner's memory is a text file, one barcode per line. Bytes stand as
// they are, except the escapes \t \0 \r \n \\ and \xHH for bytes a line
// cannot hold; a backslash starting no such escape is an ordinary byte.
namespace scannersim {

// The barcodes of a memory file's content; a final line break ends the last
// barcode rather than starting an empty one. Barcodes are cut to the
// scanner's limit.
std::vector<std::string> ParseMemory(std::string_view content);

// nullopt when the file exists but cannot be read; a missing file is empty.
std::optional<std::vector<std::string>> ReadMemory(const std::filesystem::path& file);

// Empties the file in place (a missing file is already empty).
bool ClearMemory(const std::filesystem::path& file);

}  // namespace scannersim
