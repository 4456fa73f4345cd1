#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The scanner's memory is a text file, one barcode per line. Bytes stand as
// they are, except the escapes \t \0 \r \n \\ and \xHH for bytes a line
// cannot hold; a backslash starting no such escape is an ordinary byte.
namespace scannersim {

// The barcodes of a memory file's content. A final line break ends the last
// barcode rather than starting an empty one. Only the barcode asked for is
// decoded, so a full listing costs one decoding per record.
class ScannerMemory {
 public:
  explicit ScannerMemory(std::string content);

  std::size_t size() const { return lineStarts_.size(); }
  // Cut to the scanner's limit of stored bytes.
  std::string Barcode(std::size_t index) const;

 private:
  std::string content_;
  std::vector<std::size_t> lineStarts_;
};

// nullopt when the file exists but cannot be read; a missing file is empty.
std::optional<ScannerMemory> ReadMemory(const std::filesystem::path& file);

// Empties the file in place (a missing file is already empty).
bool ClearMemory(const std::filesystem::path& file);

}  // namespace scannersim
