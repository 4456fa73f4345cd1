#include <windows.h>

#include "AnsiCodePage.h"

namespace ansi {

// Without flags the conversion maps a character outside the code page to
// its best fit, or to the code page's default character.
QByteArray FromUnicode(const QString& text) {
  if (text.isEmpty()) {
    return {};
  }
  const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_THREAD_ACP, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return {};
  }
  QByteArray bytes(length, '\0');
  WideCharToMultiByte(CP_THREAD_ACP, 0, wide, size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

QString ToUnicode(QByteArrayView bytes) {
  const qsizetype end = bytes.indexOf('\0');
  const QByteArrayView text = end < 0 ? bytes : bytes.first(end);
  if (text.isEmpty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0) {
    return {};
  }
  QString unicode(length, QChar::Null);
  MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), size, reinterpret_cast<wchar_t*>(unicode.data()),
                      length);
  return unicode;
}

}  // namespace ansi
