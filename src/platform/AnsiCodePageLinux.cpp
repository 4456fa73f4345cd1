/*
 * Converts text to and from single bytes through the Windows-1252 lookups, one UTF-16 unit or byte
 * at a time.
 */
#include "AnsiCodePage.h"
#include "Windows1252.h"

namespace ansi {
namespace {

constexpr char kDefaultCharacter = '?';

}  // namespace

QByteArray FromUnicode(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (const QChar character : text) {
    char byte = kDefaultCharacter;
    if (!windows1252::ByteOfCharacter(character.unicode(), byte)) {
      // Decomposition puts the base letter first: "ā" becomes "a" and a combining mark, and only
      // the "a" is kept. Half of a surrogate pair has no such letter and ends as "?".
      const QString decomposed = QString(character).normalized(QString::NormalizationForm_D);
      if (decomposed.isEmpty() || !windows1252::ByteOfCharacter(decomposed.front().unicode(), byte)) {
        byte = kDefaultCharacter;
      }
    }
    bytes.append(byte);
  }
  return bytes;
}

QString ToUnicode(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    if (byte == '\0') {
      break;
    }
    text.append(QChar(windows1252::CharacterOfByte(static_cast<unsigned char>(byte))));
  }
  return text;
}

}  // namespace ansi
