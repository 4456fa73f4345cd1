#pragma once

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "ScanJournalReader.h"

// Line items sent for listed scans whose answer from the shop went missing.
struct UnsureTransfer {
  QDateTime time;
  QString shopAddress;
  // Indices into the listed barcodes, ascending.
  std::vector<std::size_t> scans;
};

// What the program knows of the shop's taking the barcodes a scanner holds.
struct ScanOrders {
  // One per barcode: when the shop took its article; none while it did not.
  std::vector<std::optional<QDateTime>> orderedAt;
  // The shop that took them last.
  QString shopAddress;
  std::optional<UnsureTransfer> unsure;

  std::size_t OrderedCount() const;
  bool Ordered(std::size_t scan) const { return scan < orderedAt.size() && orderedAt[scan].has_value(); }
};

// The scans of the barcode list (rows 1 to the last) as the scanner stored
// them, TAB kept, with the serial of the scanner they were read from (empty
// when no listing with barcodes filled the list).
struct ListedScans {
  QString serial;
  std::vector<QString> barcodes;
  ScanOrders orders;
};

// Where the block's barcodes stand among barcodes, in order, looking only at
// the candidates (ascending indices): a candidate that is not the block's
// next barcode is passed over only when the block holds no such barcode, as
// with a scan the shop rejected or a misread that was never sent. Nullopt
// when the block's barcodes are not all found so.
std::optional<std::vector<std::size_t>> FindInOrder(const std::vector<QString>& block,
                                                    const std::vector<QString>& barcodes,
                                                    const std::vector<std::size_t>& candidates);

// What the blocks of one scanner since its last erase (newest first) say of
// the barcodes it holds: the scans found by the newest "ordered" block are
// ordered, each at the time of the oldest "ordered" block that finds it too;
// a newest block "unsure" names the other scans it finds.
ScanOrders LookUpOrders(const std::vector<JournalEntry>& newestFirst, const std::vector<QString>& barcodes);

// "16.12.2026" and "16.12.2026, 14:05", in local time.
QString GermanDate(const QDateTime& time);
QString GermanDateTime(const QDateTime& time);
