#include "OrderMemory.h"

#include <QSet>
#include <algorithm>
#include <numeric>
#include <set>

namespace {

std::vector<std::size_t> Indices(std::size_t count) {
  std::vector<std::size_t> indices(count);
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  return indices;
}

bool IsOrdered(const JournalEntry& entry) { return entry.reason == JournalReason::Ordered && !entry.torn; }

bool Matches(const QString& barcode, const QString& recorded, bool recordedIsStart) {
  return recordedIsStart ? barcode.startsWith(recorded) : barcode == recorded;
}

// The scans the block names that are not ordered. The same barcode may
// stand for an ordered scan and an unsure one, so the block is looked for
// among the scans not ordered first; a block cut off while it recorded all
// ordered scans names ordered ones as well.
std::vector<std::size_t> UnsureScansOf(const JournalEntry& entry, const std::vector<QString>& barcodes,
                                       const ScanOrders& orders, const std::vector<std::size_t>& all) {
  std::vector<std::size_t> notOrdered;
  std::copy_if(all.begin(), all.end(), std::back_inserter(notOrdered),
               [&orders](std::size_t scan) { return !orders.Ordered(scan); });
  std::optional<std::vector<std::size_t>> found =
      FindInOrder(entry.barcodes, barcodes, notOrdered, entry.lastCut);
  if (!found) {
    found = FindInOrder(entry.barcodes, barcodes, all, entry.lastCut);
  }
  std::vector<std::size_t> scans;
  if (!found) {
    return scans;
  }
  std::copy_if(found->begin(), found->end(), std::back_inserter(scans),
               [&orders](std::size_t scan) { return !orders.Ordered(scan); });
  return scans;
}

std::optional<UnsureTransfer> UnsureTransferOf(const std::vector<JournalEntry>& newestFirst,
                                               const std::vector<QString>& barcodes, const ScanOrders& orders,
                                               const std::vector<std::size_t>& all) {
  std::set<std::size_t> scans;
  std::vector<QString> facts;
  for (const JournalEntry& entry : newestFirst) {
    if (!entry.torn && entry.reason != JournalReason::Unsure) {
      break;
    }
    for (const std::size_t scan : UnsureScansOf(entry, barcodes, orders, all)) {
      scans.insert(scan);
    }
    if (!entry.torn) {
      facts = entry.facts;
      break;
    }
  }
  if (scans.empty()) {
    return std::nullopt;
  }
  const JournalEntry& newest = newestFirst.front();
  return UnsureTransfer{newest.time, newest.shopAddress, {scans.begin(), scans.end()}, std::move(facts)};
}

}  // namespace

std::size_t ScanOrders::OrderedCount() const {
  return static_cast<std::size_t>(
      std::count_if(orderedAt.begin(), orderedAt.end(), [](const auto& at) { return at.has_value(); }));
}

std::optional<std::vector<std::size_t>> FindInOrder(const std::vector<QString>& block,
                                                    const std::vector<QString>& barcodes,
                                                    const std::vector<std::size_t>& candidates,
                                                    bool lastIsStart) {
  const QSet<QString> inBlock(block.begin(), block.end());
  std::vector<std::size_t> found;
  found.reserve(block.size());
  for (const std::size_t scan : candidates) {
    if (found.size() == block.size()) {
      break;
    }
    const bool last = found.size() + 1 == block.size();
    if (Matches(barcodes[scan], block[found.size()], lastIsStart && last)) {
      found.push_back(scan);
    } else if (inBlock.contains(barcodes[scan])) {
      // The shop took or rejected all scans of one article alike, so a
      // barcode of the block cannot stand before it unfound: the scanner
      // holds something else.
      return std::nullopt;
    }
  }
  if (found.size() != block.size()) {
    return std::nullopt;
  }
  return found;
}

ScanOrders LookUpOrders(const std::vector<JournalEntry>& newestFirst, const std::vector<QString>& barcodes) {
  ScanOrders orders;
  orders.orderedAt.resize(barcodes.size());
  const std::vector<std::size_t> all = Indices(barcodes.size());
  const auto newestOrdered = std::find_if(newestFirst.begin(), newestFirst.end(), IsOrdered);
  if (newestOrdered != newestFirst.end()) {
    if (const auto found = FindInOrder(newestOrdered->barcodes, barcodes, all)) {
      orders.shopAddress = newestOrdered->shopAddress;
      orders.lastOrderedAt = newestOrdered->time;
      for (const std::size_t scan : *found) {
        orders.orderedAt[scan] = newestOrdered->time;
      }
      // Each ordered block holds every scan ordered until then; an older one
      // tells when a scan was ordered first.
      for (auto older = std::next(newestOrdered); older != newestFirst.end(); ++older) {
        const auto olderFound =
            IsOrdered(*older) ? FindInOrder(older->barcodes, barcodes, all) : std::nullopt;
        for (const std::size_t scan : olderFound.value_or(std::vector<std::size_t>{})) {
          if (orders.orderedAt[scan] && older->time < *orders.orderedAt[scan]) {
            orders.orderedAt[scan] = older->time;
          }
        }
      }
    }
  }
  orders.unsure = UnsureTransferOf(newestFirst, barcodes, orders, all);
  return orders;
}

QString GermanDate(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

QString GermanDateTime(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy, HH:mm"));
}
