#pragma once

#include <QString>
#include <cstdint>
#include <span>

// The scanner's serial number from identity bytes 4 to 7 in upper-case hex:
// byte 4 without leading zeros, then bytes 5 to 7 with two digits each; a
// zero byte 4 is left out (00 0A 1B 2C gives "0A1B2C").
QString DeviceSerialText(std::span<const std::uint8_t> identity);

// The text file's name: savePath with every "#SERIAL#" replaced by serial.
QString SerialFileName(const QString& savePath, const QString& serial);
