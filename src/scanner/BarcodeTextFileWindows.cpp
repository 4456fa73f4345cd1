/*
 * Implements the barcode text file on a Windows file handle. Opening with share mode 0 keeps every
 * other open out until Close, and the file pointer set to the end then moves on with each line
 * written.
 */
#include <windows.h>

#include <QDir>
#include <string>
#include <utility>

#include "BarcodeTextFile.h"

namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::optional<BarcodeTextFile> BarcodeTextFile::OpenForAppend(const QString& path) {
  if (path.isEmpty()) {
    return std::nullopt;
  }
  const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
  // Without sharing: a second writer must not interleave its lines with ours.
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW marks failure with INVALID_HANDLE_VALUE, not null; it is the same -1 that Close
  // tests for.
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  // From here on file owns the handle, so the early return below closes it too.
  BarcodeTextFile file(reinterpret_cast<std::intptr_t>(handle));
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_END)) {
    return std::nullopt;
  }
  return file;
}

void BarcodeTextFile::Close() {
  if (handle_ != -1) {
    CloseHandle(HandleOf(handle_));
    handle_ = -1;
  }
}

bool BarcodeTextFile::AppendLine(const QString& text) {
  const HANDLE handle = HandleOf(handle_);
  QByteArray line = text.toLatin1();
  line.append("\r\n");
  LARGE_INTEGER start{};
  // A move by zero from the current position changes nothing and reports where the line begins.
  const bool startKnown = SetFilePointerEx(handle, LARGE_INTEGER{}, &start, FILE_CURRENT) != 0;
  const char* data = line.constData();
  qsizetype left = line.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(left), &written, nullptr) || written == 0) {
      // Part of a line would run into the next one written.
      if (startKnown && SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) {
        // Cuts the file at the pointer just set, which is the start of the failed line.
        SetEndOfFile(handle);
      }
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}
