#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "ScanJournal.h"

// What a block of the scan journal records: an erase ("cleared", "sent"),
// line items the shop took ("ordered"), or line items sent without an answer
// ("unsure").
enum class JournalReason { Cleared, Sent, Ordered, Unsure };

// One block of the scan journal as read back.
struct JournalEntry {
  QDateTime time;
  JournalReason reason = JournalReason::Cleared;
  // Empty for "cleared".
  QString shopAddress;
  std::vector<QString> barcodes;
};

// The blocks of serial written after that scanner's last erase, newest
// first; the erase itself is not among them. Each file is read from its end
// and only as far back as that erase, the rotated file only when the erase is
// not in the current one. A missing file reads as empty; blocks of other
// scanners and of unknown kinds are passed over.
std::vector<JournalEntry> ReadSinceLastErase(const ScanJournal& journal, const QString& serial);

// The reasons of the blocks as written.
QString SentReason(const QString& shopAddress);
QString OrderedReason(const QString& shopAddress);
QString UnsureReason(const QString& shopAddress);
