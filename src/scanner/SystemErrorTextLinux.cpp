/*
 * Turns an errno value into a short German phrase, grouping codes that mean the same to a user; a
 * code without a case of its own falls to the default, which shows the number and the C library's
 * text.
 */
#include <cerrno>
#include <cstring>

#include "ScannerNotices.h"

QString SystemErrorText(int error) {
  switch (error) {
    case ENOSPC:
      return QStringLiteral("der Datenträger ist voll");
    case EDQUOT:
      return QStringLiteral("das Speicherkontingent ist erschöpft");
    case EFBIG:
      return QStringLiteral("die Datei ist zu groß");
    case EACCES:
    case EPERM:
      return QStringLiteral("der Zugriff wurde verweigert");
    case EROFS:
      return QStringLiteral("der Datenträger ist schreibgeschützt");
    case EISDIR:
    case EINVAL:
      return QStringLiteral("an seiner Stelle liegt keine gewöhnliche Datei");
    case EIO:
      return QStringLiteral("ein Ein-/Ausgabefehler trat auf");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("der Ordner fehlt");
    // FolderLock::Error() gives this code when another process kept the lock past the patience. On
    // Linux EAGAIN has the same value, so a separate case for it would not compile.
    case EWOULDBLOCK:
      return QStringLiteral("ein anderes Programm hielt den Ordner zu lange gesperrt");
    default:
      return QStringLiteral("Systemfehler %1 (%2)")
          .arg(error)
          .arg(QString::fromLocal8Bit(std::strerror(error)));
  }
}
