/*
 * Erases the scanner only after its barcodes have been read, compared with the expected rows if
 * given, and journaled. Each round repeats the read and the append, and a fresh count decides
 * between erasing and another round. Every exit sets result, and stored keeps the last read for
 * the caller.
 */
#include "ScanErasure.h"

#include <WorkProgress.h>

#include <QDateTime>
#include <algorithm>

#include "BarcodeText.h"

namespace {

// Compares through BarcodeRowText, as rows hold display text. The four-iterator form also returns
// false when the lengths differ.
bool ShowsRows(const std::vector<QString>& barcodes, const QStringList& rows) {
  return std::equal(
      barcodes.begin(), barcodes.end(), rows.begin(), rows.end(),
      [](const QString& barcode, const QString& row) { return BarcodeRowText(barcode) == row; });
}

}  // namespace

ScanErasure ReadJournalAndErase(ScannerLibrary& library, const ScanJournal& journal, const QString& reason,
                                const std::optional<QStringList>& expectedRows, WorkProgress& progress) {
  ScanErasure erasure;
  for (int round = 0; round < kReadRounds; ++round) {
    erasure.stored = ReadStoredBarcodes(library, progress);
    if (!erasure.stored.Complete()) {
      erasure.result = ScanErasure::Result::NotRead;
      return erasure;
    }
    if (expectedRows && !ShowsRows(erasure.stored.texts, *expectedRows)) {
      erasure.result = ScanErasure::Result::OtherBarcodes;
      return erasure;
    }
    // Each round appends a full block of its own, so a scan arriving in between leaves the earlier
    // barcodes in the journal twice.
    erasure.journalError = journal.Append(
        JournalBlock(QDateTime::currentDateTime(), erasure.stored.serial, reason, erasure.stored.texts));
    if (erasure.journalError != 0) {
      erasure.result = ScanErasure::Result::NotJournaled;
      return erasure;
    }
    // A scan stored while the block was written would be erased unread; from
    // this count to the erase there is one exchange with the scanner.
    const std::int32_t count = library.CountStoredBarcodes();
    if (count < 0) {
      erasure.stored.gap = StoredBarcodes::Gap::Failed;
      erasure.stored.failure = count;
      erasure.result = ScanErasure::Result::NotRead;
      return erasure;
    }
    if (count == erasure.stored.count) {
      // Commit comes before the erase and can still refuse it; the block already written then
      // stays in the journal.
      if (!progress.Commit()) {
        erasure.stored.gap = StoredBarcodes::Gap::Cancelled;
        erasure.result = ScanErasure::Result::NotRead;
        return erasure;
      }
      progress.SetStep(QStringLiteral("Scanner wird gelöscht"));
      erasure.result = ScanErasure::Result::Erased;
      // The result reads Erased even if this call fails, so clearResult has to be checked as well.
      erasure.clearResult = library.ClearStoredBarcodes();
      return erasure;
    }
  }
  erasure.result = ScanErasure::Result::StillScanning;
  return erasure;
}
