#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "ScanJournal.h"
#include "ScannerLibrary.h"
#include "ScannerReading.h"

class WorkProgress;

// What an erase of the scanner found and did.
struct ScanErasure {
  enum class Result {
    // The fresh read failed, was cancelled or is not whole: nothing erased.
    NotRead,
    // The scanner holds other barcodes than expected: nothing erased.
    OtherBarcodes,
    // The journal could not be written: nothing erased.
    NotJournaled,
    // New scans kept arriving between each read and the erase: nothing erased.
    StillScanning,
    // The erase was asked for; clearResult tells how it went.
    Erased,
  };

  Result result = Result::NotRead;
  StoredBarcodes stored;
  int journalError = 0;
  std::int32_t clearResult = 0;
};

// The library sequence and the journal of an erase, for a worker thread:
// reads the scanner in full, and only when that read is complete and, with
// expectedRows, shows exactly those rows in that order (texts as the list
// shows them), appends it to the journal with reason and erases the scanner
// once the block is on the disk and a fresh count still matches it. A count
// that changed meanwhile means new scans: they are read and journaled in the
// next round, up to kReadRounds. The user may cancel until the erase.
inline constexpr int kReadRounds = 3;
ScanErasure ReadJournalAndErase(ScannerLibrary& library, const ScanJournal& journal, const QString& reason,
                                const std::optional<QStringList>& expectedRows, WorkProgress& progress);
