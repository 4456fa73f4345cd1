/*
 * Turns the scanner's identity bytes into its serial text and puts a serial into a file name
 * pattern.
 */
#include "DeviceSerial.h"

namespace {

constexpr std::size_t kSerialOffset = 4;
constexpr std::size_t kSerialSize = 4;

QString Hex(std::uint8_t byte, int width) {
  return QStringLiteral("%1").arg(static_cast<uint>(byte), width, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString DeviceSerialText(std::span<const std::uint8_t> identity) {
  // Fewer than 8 bytes give an empty text, which also keeps subspan within the data.
  if (identity.size() < kSerialOffset + kSerialSize) {
    return {};
  }
  const auto serial = identity.subspan(kSerialOffset, kSerialSize);
  // Width 0 means no padding: 0A 01 02 03 gives "A010203".
  QString text = serial[0] == 0 ? QString() : Hex(serial[0], 0);
  for (std::size_t i = 1; i < serial.size(); ++i) {
    text += Hex(serial[i], 2);
  }
  return text;
}

QString SerialFileName(const QString& savePath, const QString& serial) {
  QString name = savePath;
  name.replace(QStringLiteral("#SERIAL#"), serial, Qt::CaseSensitive);
  return name;
}
