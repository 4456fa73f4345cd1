/*
 * Builds the German message boxes for a listing, a text file or an erase that was not complete,
 * and puts system error numbers into words. Each public builder composes its sentences from a
 * result of the reading or the erase, and Notice adds the single button and the topmost flag.
 * Nothing is shown here; the caller gets a Prompt. WhyNotErased hands over to WhyNotRead when the
 * read before the erase was the obstacle, and to SystemErrorText when the journal was.
 */
#include "ScannerNotices.h"

#include <QStringList>
#include <cerrno>
#include <cstring>

#include "ScannerStatusText.h"

namespace {

Prompt Notice(PromptIcon icon, const QString& caption, const QString& text) {
  return Prompt{
      .icon = icon, .buttons = PromptButtons::Ok, .caption = caption, .text = text, .topmost = true};
}

// Turns zero-based indexes into the numbers the user sees, as a German enumeration: {0} gives "1",
// {0, 2, 4} gives "1, 3 und 5". The vector must not be empty, because takeLast needs an element;
// both callers test the size of cut first.
QString RecordNumbers(const std::vector<std::int32_t>& indexes) {
  QStringList numbers;
  for (const std::int32_t index : indexes) {
    numbers.append(QString::number(index + 1));
  }
  const QString last = numbers.takeLast();
  return numbers.isEmpty() ? last : numbers.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

QString MoreThanCounted(std::int32_t count) {
  return QStringLiteral("Der Scanner meldet %1 Barcodes, enthält aber mehr.").arg(count);
}

QString WhyNotRead(const StoredBarcodes& stored) {
  switch (stored.gap) {
    case StoredBarcodes::Gap::Failed:
      // failedRecord stays -1 when a call before the records failed, such as the count or the
      // status query, and then there is no record to name. With failedRecord 4 and count 12 the
      // text says "Barcode 5 von 12".
      if (stored.failedRecord >= 0) {
        return QStringLiteral("Barcode %1 von %2 konnte nicht vom Scanner gelesen werden (%3).")
            .arg(stored.failedRecord + 1)
            .arg(stored.count)
            .arg(ScannerStatusText(stored.failure));
      }
      return QStringLiteral("Der Scanner konnte nicht ausgelesen werden (%1).")
          .arg(ScannerStatusText(stored.failure));
    case StoredBarcodes::Gap::Cancelled:
      return QStringLiteral("Das Auslesen wurde abgebrochen.");
    case StoredBarcodes::Gap::RecordCut:
      return QStringLiteral("Barcode %1 von %2 ist länger, als das Programm ihn lesen kann.")
          .arg(stored.failedRecord + 1)
          .arg(stored.count);
    case StoredBarcodes::Gap::MoreThanCounted:
      return MoreThanCounted(stored.count);
    case StoredBarcodes::Gap::None:
      break;
  }
  return {};
}

// OtherBarcodes and Erased have no sentence here and give an empty string.
QString WhyNotErased(const ScanErasure& erasure, const QString& journalPath) {
  switch (erasure.result) {
    case ScanErasure::Result::NotRead:
      return WhyNotRead(erasure.stored);
    case ScanErasure::Result::NotJournaled:
      // One arg call with both strings fills %1 and %2 in a single pass; in a chain, a "%2" inside
      // the path would be taken for the placeholder.
      return QStringLiteral("Das Scan-Protokoll\r\n%1\r\nkonnte nicht geschrieben werden: %2.")
          .arg(journalPath, SystemErrorText(erasure.journalError));
    case ScanErasure::Result::StillScanning:
      return QStringLiteral("Während des Löschens kamen immer wieder neue Scans hinzu.");
    case ScanErasure::Result::OtherBarcodes:
    case ScanErasure::Result::Erased:
      break;
  }
  return {};
}

}  // namespace

// The gaps can occur together, and each adds one line. A cancel replaces the plain sentence about
// unread barcodes, since unread already includes the rest: one failed read and a cancel at index 3
// of 10 give 1 + 7 = 8 unread.
Prompt IncompleteListingNotice(const ListedRecords& records, std::int32_t count) {
  QStringList gaps;
  if (records.cancelled) {
    gaps.append(QStringLiteral("Das Auslesen wurde abgebrochen: %1 von %2 Barcodes wurden nicht gelesen und "
                               "fehlen in der Liste.")
                    .arg(records.unread)
                    .arg(count));
  } else if (records.unread > 0) {
    // The number covers single failed reads and, after a communication error, also the records
    // that were not tried any more.
    gaps.append(QStringLiteral("%1 von %2 Barcodes konnten nicht vom Scanner gelesen werden und fehlen in "
                               "der Liste.")
                    .arg(records.unread)
                    .arg(count));
  }
  if (records.cut.size() == 1) {
    gaps.append(QStringLiteral("Barcode %1 von %2 ist länger, als das Programm ihn lesen "
                               "kann; die Liste zeigt ihn, soweit er gelesen wurde.")
                    .arg(RecordNumbers(records.cut))
                    .arg(count));
  } else if (!records.cut.empty()) {
    gaps.append(QStringLiteral("Die Barcodes %1 von %2 sind länger, als das Programm sie "
                               "lesen kann; die Liste zeigt sie, soweit sie gelesen wurden.")
                    .arg(RecordNumbers(records.cut))
                    .arg(count));
  }
  if (records.moreThanCounted) {
    gaps.append(MoreThanCounted(count) + QStringLiteral(" Die übrigen fehlen in der Liste."));
  }
  return Notice(
      PromptIcon::Warning, QStringLiteral("Nicht alle Barcodes gelesen"),
      gaps.join(QStringLiteral("\r\n")) +
          QStringLiteral("\r\n\r\nDer Scanner wird nicht gelöscht, bis alle Barcodes gelesen sind."));
}

Prompt IncompleteTextFileNotice(const QString& path, int missing, int barcodes) {
  // The path goes in last, so that no later arg call can mistake a percent sign and digit in it
  // for a placeholder.
  return Notice(PromptIcon::Warning, QStringLiteral("Textdatei unvollständig"),
                QStringLiteral("%1 von %2 Barcodes konnten nicht in die Textdatei\r\n%3\r\ngeschrieben "
                               "werden und fehlen darin.")
                    .arg(missing)
                    .arg(barcodes)
                    .arg(path));
}

// lead stands directly before the reason, so it must bring its own blank or line break.
Prompt NotErasedNotice(const ScanErasure& erasure, const QString& journalPath, const QString& lead) {
  return Notice(PromptIcon::Error, QStringLiteral("Scanner nicht gelöscht"),
                lead + WhyNotErased(erasure, journalPath) +
                    QStringLiteral("\r\n\r\nDer Scanner wurde nicht gelöscht; alle Barcodes bleiben darauf "
                                   "gespeichert."));
}

// The callers put the phrase after a colon and add the full stop themselves, so a new phrase
// should start and end like the others.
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
    // EAGAIN has the same value on Linux, so a case of its own for it would not compile there.
    case EWOULDBLOCK:
      return QStringLiteral("ein anderes Programm hielt den Ordner zu lange gesperrt");
    default:
      return QStringLiteral("Systemfehler %1 (%2)")
          .arg(error)
          .arg(QString::fromLocal8Bit(std::strerror(error)));
  }
}
