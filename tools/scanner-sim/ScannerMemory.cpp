#include "ScannerMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>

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
      if (error != std::errc() || end != rest.data() + 4) {
        return std::nullopt;
      }
      return std::pair{static_cast<char>(value), std::size_t{4}};
    }
    default:
      return std::nullopt;
  }
}

std::string Unescape(std::string_view line) {
  std::string barcode;
  barcode.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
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
  if (barcode.size() > vtx5::kMaxBarcodeSize) {
    barcode.resize(vtx5::kMaxBarcodeSize);
  }
  return barcode;
}

}  // namespace

std::vector<std::string> ParseMemory(std::string_view content) {
  std::vector<std::string> barcodes;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    barcodes.push_back(Unescape(content.substr(0, end)));
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
  }
  return barcodes;
}

std::optional<std::vector<std::string>> ReadMemory(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return std::vector<std::string>{};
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
  if (received < 0) {
    return std::nullopt;
  }
  return ParseMemory(content);
}

bool ClearMemory(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT;
  }
  ::close(fd);
  return true;
}

}  // namespace scannersim
