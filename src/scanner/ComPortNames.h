#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The decimal number at the start of digits; reading stops at the first
// non-digit, no digits give 0, a number beyond 32 bits gives 0.
std::int32_t LeadingPortNumber(std::u16string_view digits);

// The port number of a notified port name that begins with "COM" exactly
// (letter case significant); nullopt for any other name.
std::optional<std::int32_t> NotifiedComPort(const QString& portName);

// The port number of a device's "PortName" value: "COM" in any letter case
// followed by a number other than 0; nullopt for any other value.
std::optional<std::int32_t> RegisteredComPort(std::u16string_view portName);

struct SpoolerComPort {
  std::int32_t port = 0;
  // The name without its last character, the colon of "COM4:".
  std::u16string device;
};

// A port of the spooler's list: a name longer than three characters, "COM"
// in any letter case, a number other than 0; nullopt for any other name.
std::optional<SpoolerComPort> SpoolerComPortOfName(std::u16string_view portName);

QString ComPortName(std::int32_t port);

// Whether a device's first hardware id names the serial port of a paired
// Bluetooth device: it begins with "BTHENUM\" in any letter case.
bool IsBluetoothHardwareId(std::u16string_view hardwareId);

// The order to probe ports in: the ports ascending, those in slow last.
std::vector<std::int32_t> ProbeOrder(std::vector<std::int32_t> ports, const std::vector<std::int32_t>& slow);
