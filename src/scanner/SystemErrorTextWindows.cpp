/*
 * Turns a Windows error code into a short German phrase. SystemErrorText picks a fixed phrase for
 * the codes it lists and falls back to MessageOfError, which asks the system for its own wording,
 * for the rest.
 */
#include <windows.h>

#include "ScannerNotices.h"

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The system's own text, in the language of the user's Windows.
QString MessageOfError(DWORD error) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text and stores its address in
  // text, hence the cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders in the
  // message alone, as no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) {
    return {};
  }
  // System messages usually end in a line break, which trimmed() removes. The copy has to be made
  // before LocalFree releases the buffer.
  const QString message = QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed();
  LocalFree(text);
  return message;
}

}  // namespace

QString SystemErrorText(int error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return QStringLiteral("der Datenträger ist voll");
    case kDiskQuotaExceeded:
      return QStringLiteral("das Speicherkontingent ist erschöpft");
    case ERROR_FILE_TOO_LARGE:
      return QStringLiteral("die Datei ist zu groß");
    case ERROR_ACCESS_DENIED:
      return QStringLiteral("der Zugriff wurde verweigert");
    case ERROR_WRITE_PROTECT:
      return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ERROR_DIRECTORY:
      return QStringLiteral("an seiner Stelle liegt keine gewöhnliche Datei");
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
      return QStringLiteral("ein Ein-/Ausgabefehler trat auf");
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return QStringLiteral("der Ordner fehlt");
    case ERROR_LOCK_VIOLATION:
      return QStringLiteral("ein anderes Programm hielt den Ordner zu lange gesperrt");
    case ERROR_SHARING_VIOLATION:
      return QStringLiteral("ein anderes Programm hält die Datei geöffnet");
    default:
      // A code the system has no text for leaves the brackets empty: 99999 would read
      // "Systemfehler 99999 ()".
      return QStringLiteral("Systemfehler %1 (%2)").arg(error).arg(MessageOfError(static_cast<DWORD>(error)));
  }
}
