#pragma once

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "ScanJournalReader.h"

// Line items for listed scans that were about to be sent, or were sent
// without a settled answer from the shop.
struct UnsureTransfer {
  QDateTime time;
  QString shopAddress;
  // Indices into the listed barcodes, ascending.
  std::vector<std::size_t> scans;
  // The facts of the whole block written before the line items left; empty
  // when only blocks cut off by a crash tell of the transfer.
  std::vector<QString> facts;
};

// What the program knows of the shop's taking the barcodes a scanner holds.
struct ScanOrders {
  // One per barcode: when the shop took its article; none while it did not.
  std::vector<std::optional<QDateTime>> orderedAt;
  // The shop that took them last, and when.
  QString shopAddress;
  QDateTime lastOrderedAt;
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
// when the block's barcodes are not all found so. lastIsStart: the block's
// last barcode is only the start of one, as in a block cut off by a crash.
std::optional<std::vector<std::size_t>> FindInOrder(const std::vector<QString>& block,
                                                    const std::vector<QString>& barcodes,
                                                    const std::vector<std::size_t>& candidates,
                                                    bool lastIsStart = false);

// What the blocks of one scanner since its last erase (newest first) say of
// the barcodes it holds: the scans found by the newest whole "ordered" block
// are ordered, each at the time of the oldest whole "ordered" block that
// finds it too. The other scans found by the newest blocks are unsure when
// those are cut off by a crash, whatever their kind, down to and including
// the first whole block, when that is "unsure": a block cut off while it
// recorded an order settles nothing that came before it.
ScanOrders LookUpOrders(const std::vector<JournalEntry>& newestFirst, const std::vector<QString>& barcodes);

// "16.12.2026" and "16.12.2026, 14:05", in local time.
QString GermanDate(const QDateTime& time);
QString GermanDateTime(const QDateTime& time);
