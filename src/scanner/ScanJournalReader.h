#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "ScanJournal.h"

// What a block of the scan journal records: an erase ("cleared", "sent"),
// line items the shop took ("ordered"), line items about to be sent or sent
// without a settled answer ("unsure"), or line items the shop did not take
// ("untaken").
enum class JournalReason { Cleared, Sent, Ordered, Unsure, Untaken };

// One block of the scan journal as read back.
struct JournalEntry {
  QDateTime time;
  JournalReason reason = JournalReason::Cleared;
  // Empty for "cleared".
  QString shopAddress{};
  std::vector<QString> barcodes{};
  // The lines of facts, without their "#".
  std::vector<QString> facts{};
  // The block lacks its closing line: a crash cut it off while it was
  // written, and it may lack barcodes at its end.
  bool torn = false;
  // The last barcode was cut off too: only its start is known.
  bool lastCut = false;
};

// The blocks of serial written after that scanner's last erase, newest
// first; the erase itself is not among them, nor a torn erase block, which
// was cut off before the erase it announced. Each file is read from its end
// and only as far back as that erase, the rotated file only when the erase is
// not in the current one. A missing file reads as empty; blocks of other
// scanners and of unknown kinds are passed over.
std::vector<JournalEntry> ReadSinceLastErase(const ScanJournal& journal, const QString& serial);

// The reasons of the blocks as written.
QString SentReason(const QString& shopAddress);
QString OrderedReason(const QString& shopAddress);
QString UnsureReason(const QString& shopAddress);
QString UntakenReason(const QString& shopAddress);
