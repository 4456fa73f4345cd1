#include "ScannerNotices.h"

#include <cerrno>
#include <cstring>

#include "ScannerStatusText.h"

namespace {

Prompt Notice(PromptIcon icon, const QString& caption, const QString& text) {
  return Prompt{
      .icon = icon, .buttons = PromptButtons::Ok, .caption = caption, .text = text, .topmost = true};
}

QString WhyNotErased(const ScanErasure& erasure, const QString& journalPath) {
  const StoredBarcodes& stored = erasure.stored;
  switch (erasure.result) {
    case ScanErasure::Result::NotRead:
      if (stored.failedRecord >= 0) {
        return QStringLiteral("Barcode %1 von %2 konnte nicht vom Scanner gelesen werden (%3).")
            .arg(stored.failedRecord + 1)
            .arg(stored.count)
            .arg(ScannerStatusText(stored.failure));
      }
      return QStringLiteral("Der Scanner konnte nicht ausgelesen werden (%1).")
          .arg(ScannerStatusText(stored.failure));
    case ScanErasure::Result::NotJournaled:
      return QStringLiteral("Das Scan-Protokoll\r\n%1\r\nkonnte nicht geschrieben werden: %2.")
          .arg(journalPath, SystemErrorText(erasure.journalError));
    case ScanErasure::Result::OtherScanner:
    case ScanErasure::Result::OtherBarcodes:
    case ScanErasure::Result::Erased:
      break;
  }
  return {};
}

}  // namespace

Prompt IncompleteListingNotice(std::int32_t unread, std::int32_t count) {
  return Notice(PromptIcon::Warning, QStringLiteral("Nicht alle Barcodes gelesen"),
                QStringLiteral("%1 von %2 Barcodes konnten nicht vom Scanner gelesen werden und fehlen in "
                               "der Liste.\r\n\r\nDer Scanner wird nicht gelöscht, bis alle Barcodes "
                               "gelesen sind.")
                    .arg(unread)
                    .arg(count));
}

Prompt IncompleteTextFileNotice(const QString& path, int missing, int barcodes) {
  return Notice(PromptIcon::Warning, QStringLiteral("Textdatei unvollständig"),
                QStringLiteral("%1 von %2 Barcodes konnten nicht in die Textdatei\r\n%3\r\ngeschrieben "
                               "werden und fehlen darin.")
                    .arg(missing)
                    .arg(barcodes)
                    .arg(path));
}

Prompt NotErasedNotice(const ScanErasure& erasure, const QString& journalPath, const QString& lead) {
  return Notice(PromptIcon::Error, QStringLiteral("Scanner nicht gelöscht"),
                lead + WhyNotErased(erasure, journalPath) +
                    QStringLiteral("\r\n\r\nDer Scanner wurde nicht gelöscht; alle Barcodes bleiben darauf "
                                   "gespeichert."));
}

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
    default:
      return QStringLiteral("Systemfehler %1 (%2)")
          .arg(error)
          .arg(QString::fromLocal8Bit(std::strerror(error)));
  }
}
