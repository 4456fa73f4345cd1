/*
 * Translates between device node names and port numbers through one table of families, each a
 * prefix with a contiguous range of ports. DevicePathOfPort puts the resulting name into the
 * folder from SerialFolder.
 */
#include "SerialPortNames.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace serialports {
namespace {

struct NodeFamily {
  std::string_view prefix;
  std::int32_t firstPort;
  std::int32_t count;
};

// ttyS and ttyUSB get a hundred numbers each so that the families never overlap.
constexpr std::array kFamilies{
    NodeFamily{"ttyS", 1, 100},
    NodeFamily{"ttyUSB", 101, 100},
    NodeFamily{"ttyACM", 201, 1'000'000},
};

}  // namespace

std::filesystem::path SerialFolder() {
  const char* folder = std::getenv("KVR_SERIAL_DIR");
  if (folder != nullptr && *folder != '\0') {
    return folder;
  }
  return "/dev";
}

std::optional<std::int32_t> PortNumberOfNode(std::string_view nodeName) {
  for (const NodeFamily& family : kFamilies) {
    if (!nodeName.starts_with(family.prefix)) {
      continue;
    }
    const std::string_view digits = nodeName.substr(family.prefix.size());
    // "ttyS0" is accepted, but "ttyS01" is refused, as it would name the same port as "ttyS1".
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) {
      return std::nullopt;
    }
    std::int32_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // from_chars stops at the first character that is no digit, so "ttyUSB1x" fails on the end
    // check. "ttyS100" fails on the family's count of 100.
    if (error != std::errc() || end != digits.data() + digits.size() || index >= family.count) {
      return std::nullopt;
    }
    return family.firstPort + index;
  }
  return std::nullopt;
}

std::string NodeNameOfPort(std::int32_t port) {
  for (const NodeFamily& family : kFamilies) {
    // Port 150 is 149 past the start of ttyS, which is too far, and 49 past the start of ttyUSB,
    // so it becomes "ttyUSB49".
    if (port >= family.firstPort && port - family.firstPort < family.count) {
      return std::string(family.prefix) + std::to_string(port - family.firstPort);
    }
  }
  return {};
}

std::filesystem::path DevicePathOfPort(std::int32_t port) {
  const std::string node = NodeNameOfPort(port);
  // Appending an empty name would give the folder itself instead of an empty path.
  if (node.empty()) {
    return {};
  }
  return SerialFolder() / node;
}

}  // namespace serialports
