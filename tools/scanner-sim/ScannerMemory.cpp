/*
 * Reads the barcode file into memory, indexes its lines and decodes single barcodes from it.
 * ReadMemory hands the whole content to a ScannerMemory, whose constructor only notes where lines
 * start; escapes are resolved when Barcode is asked for one. ClearMemory works on the file alone
 * and leaves existing ScannerMemory objects as they are.
 */
#include "ScannerMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

#include "Protocol.h"

namespace scannersim {
namespace {

// The byte an escape stands for and the escape's length, or nullopt when
// `rest` (starting at the backslash) begins no escape.
std::optional<std::pair<char, std::size_t>> Escape(std::string_view rest) {
  if (rest.size() < 2) {
    return std::nullopt;
  }
  switch (rest[1]) {
    case 't':
      return std::pair{'\t', std::size_t{2}};
    case '0':
      return std::pair{'\0', std::size_t{2}};
    case 'r':
      return std::pair{'\r', std::size_t{2}};
    case 'n':
      return std::pair{'\n', std::size_t{2}};
    case '\\':
      return std::pair{'\\', std::size_t{2}};
    case 'x': {
      if (rest.size() < 4) {
        return std::nullopt;
      }
      unsigned value = 0;
      const auto [end, error] = std::from_chars(rest.data() + 2, rest.data() + 4, value, 16);
      // Both digits must be consumed: "\x41" gives the byte 0x41, while "\x4g" stops after one
      // digit and stays ordinary text.
      if (error != std::errc() || end != rest.data() + 4) {
        return std::nullopt;
      }
      return std::pair{static_cast<char>(value), std::size_t{4}};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// "A\nB\n" gives the starts 0 and 2; the last break moves start to 4, the size, and ends the loop.
// An empty line in between counts as an empty barcode.
ScannerMemory::ScannerMemory(std::string content) : content_(std::move(content)) {
  for (std::size_t start = 0; start < content_.size();) {
    lineStarts_.push_back(start);
    const std::size_t end = content_.find('\n', start);
    start = end == std::string::npos ? content_.size() : end + 1;
  }
}

std::string ScannerMemory::Barcode(std::size_t index) const {
  // at throws std::out_of_range for an index not below size().
  const std::size_t start = lineStarts_.at(index);
  // find returns npos for a last line without a break; min turns that into the end of the content.
  const std::size_t end = std::min(content_.find('\n', start), content_.size());
  const std::string_view line = std::string_view(content_).substr(start, end - start);
  std::string barcode;
  barcode.reserve(std::min(line.size(), vtx5::kMaxBarcodeSize));
  // The limit counts decoded bytes, so a "\x41" uses up one, not four.
  for (std::size_t i = 0; i < line.size() && barcode.size() < vtx5::kMaxBarcodeSize;) {
    const std::optional<std::pair<char, std::size_t>> escape =
        line[i] == '\\' ? Escape(line.substr(i)) : std::nullopt;
    if (escape) {
      barcode.push_back(escape->first);
      i += escape->second;
    } else {
      barcode.push_back(line[i]);
      ++i;
    }
  }
  return barcode;
}

std::optional<ScannerMemory> ReadMemory(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return ScannerMemory({});
    }
    return std::nullopt;
  }
  std::string content;
  std::array<char, 65536> chunk{};
  ssize_t received = 0;
  while ((received = ::read(fd, chunk.data(), chunk.size())) > 0) {
    content.append(chunk.data(), static_cast<std::size_t>(received));
  }
  ::close(fd);
  // A read that fails midway discards what was collected, so that a shortened list is not taken
  // for the full one.
  if (received < 0) {
    return std::nullopt;
  }
  return ScannerMemory(std::move(content));
}

bool ClearMemory(const std::filesystem::path& file) {
  // O_TRUNC empties the file on opening and keeps its inode. Without O_CREAT a missing file is not
  // created, but counts as success.
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT;
  }
  ::close(fd);
  return true;
}

}  // namespace scannersim
