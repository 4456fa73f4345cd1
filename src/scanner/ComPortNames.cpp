/*
 * Reads COM port numbers out of names from three sources, each with its own strictness about
 * letter case and the number 0, and puts ports in order for probing. The readers check the prefix
 * first and hand the rest to one shared digit loop, which answers 0 when it finds no usable
 * number. Nothing here keeps state or opens a port.
 */
#include "ComPortNames.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::u16string_view kComPrefix = u"COM";

char16_t UpperAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Only name is raised to upper case, so a lower-case letter in prefix would never match.
bool StartsWithInAnyCase(std::u16string_view name, std::u16string_view prefix) {
  if (name.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAscii(name[i]) != prefix[i]) {
      return false;
    }
  }
  return true;
}

bool StartsWithComInAnyCase(std::u16string_view name) { return StartsWithInAnyCase(name, kComPrefix); }

}  // namespace

std::int32_t LeadingPortNumber(std::u16string_view digits) {
  std::int64_t number = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') {
      break;
    }
    // number is at most INT32_MAX before this step, so 64 bits hold the result; 2147483648 is
    // caught right after.
    number = number * 10 + (c - u'0');
    if (number > INT32_MAX) {
      return 0;
    }
  }
  return static_cast<std::int32_t>(number);
}

std::optional<std::int32_t> NotifiedComPort(const QString& portName) {
  if (!portName.startsWith(QStringLiteral("COM"), Qt::CaseSensitive)) {
    return std::nullopt;
  }
  const QStringView rest = QStringView(portName).mid(3);
  // A bare "COM" gives 0 here, not nullopt.
  return LeadingPortNumber(std::u16string_view(rest.utf16(), static_cast<std::size_t>(rest.size())));
}

std::optional<std::int32_t> RegisteredComPort(std::u16string_view portName) {
  if (!StartsWithComInAnyCase(portName)) {
    return std::nullopt;
  }
  const std::int32_t port = LeadingPortNumber(portName.substr(kComPrefix.size()));
  // 0 covers a missing number, a written 0 and one too large.
  if (port == 0) {
    return std::nullopt;
  }
  return port;
}

std::optional<SpoolerComPort> SpoolerComPortOfName(std::u16string_view portName) {
  if (portName.size() <= kComPrefix.size()) {
    return std::nullopt;
  }
  const std::optional<std::int32_t> port = RegisteredComPort(portName);
  if (!port) {
    return std::nullopt;
  }
  return SpoolerComPort{*port, std::u16string(portName.substr(0, portName.size() - 1))};
}

QString ComPortName(std::int32_t port) { return QStringLiteral("COM%1").arg(port); }

bool IsBluetoothHardwareId(std::u16string_view hardwareId) {
  return StartsWithInAnyCase(hardwareId, u"BTHENUM\\");
}

std::vector<std::int32_t> ProbeOrder(std::vector<std::int32_t> ports, const std::vector<std::int32_t>& slow) {
  std::sort(ports.begin(), ports.end());
  // Stable, so both groups stay ascending: ports 7, 3, 5 with 3 slow give 5, 7, 3.
  std::stable_partition(ports.begin(), ports.end(), [&slow](std::int32_t port) {
    return std::find(slow.begin(), slow.end(), port) == slow.end();
  });
  return ports;
}
