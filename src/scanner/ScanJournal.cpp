/*
 * Builds the text of a journal block and judges whether a file's end is a whole line. The
 * platform-specific Append writes such a block unchanged, or puts kTornEnd before it when
 * EndsWithWholeLine says no.
 */
#include "ScanJournal.h"

#include "JournalText.h"

namespace {

constexpr char kJournalName[] = "KVR_SCANS.LOG";
constexpr char kRotatedName[] = "KVR_SCANS.1.LOG";

// The sign is written apart from the digits, or an offset of -1800 seconds would lose it: 30
// minutes give "-00:30".
QString LocalTimeWithOffset(const QDateTime& time) {
  const int offset = time.offsetFromUtc();
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char(offset < 0 ? '-' : '+') +
         QStringLiteral("%1:%2")
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

ScanJournal::ScanJournal(const std::filesystem::path& folder, std::uint64_t rotationSize,
                         fileio::SyncFile sync)
    : folder_(folder),
      path_(folder / kJournalName),
      rotatedPath_(folder / kRotatedName),
      rotationSize_(rotationSize),
      sync_(std::move(sync)) {}

QByteArray JournalBlock(const QDateTime& time, const QString& serial, const QString& reason,
                        const std::vector<QString>& barcodes, const std::vector<QString>& facts) {
  QString text = QStringLiteral("# ") + LocalTimeWithOffset(time) + QStringLiteral(" scanner ") + serial +
                 QLatin1Char(' ') + EscapedJournalText(reason) + QStringLiteral("\r\n");
  for (const QString& barcode : barcodes) {
    text += EscapedJournalText(barcode) + QStringLiteral("\r\n");
  }
  for (const QString& fact : facts) {
    // The "#" stays outside the escaping, because the reader tells facts from barcodes by it.
    text += QLatin1Char('#') + EscapedJournalText(fact) + QStringLiteral("\r\n");
  }
  text += QStringLiteral("#end\r\n");
  return text.toUtf8();
}

// An empty file counts as whole, so its first block gets no torn mark.
bool EndsWithWholeLine(QByteArrayView end) { return end.isEmpty() || end.endsWith("\r\n"); }
