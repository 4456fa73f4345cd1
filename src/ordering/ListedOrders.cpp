/*
 * Translates between rows of the barcode list and the scans behind them. Row 0 is the header, so
 * scan n stands in row n + 1. Rows already sent are flagged first, the remaining accepted ones are
 * picked for sending, and the articles the shop rejected are then filtered out of those.
 */
#include "ListedOrders.h"

#include <BarcodeText.h>
#include <ScannerLink.h>

#include <QListWidget>
#include <QStringList>
#include <algorithm>

#include "CartBody.h"
#include "LineItems.h"

namespace {

bool ShowsListedScans(const QListWidget& barcodeList, const ListedScans& listed) {
  // Comparing the count first keeps item() below within existing rows: three scans need four rows.
  // A list without even a header row never matches.
  if (static_cast<std::size_t>(barcodeList.count()) != listed.barcodes.size() + 1) {
    return false;
  }
  for (std::size_t scan = 0; scan < listed.barcodes.size(); ++scan) {
    if (barcodeList.item(static_cast<int>(scan) + 1)->text() != BarcodeRowText(listed.barcodes[scan])) {
      return false;
    }
  }
  return true;
}

}  // namespace

ListedScans RememberedScans(const ScannerLink& scanner, const QListWidget& barcodeList) {
  return ShowsListedScans(barcodeList, scanner.Listed()) ? scanner.Listed() : ListedScans{};
}

QStringList ShownScanRows(const QListWidget& barcodeList) {
  QStringList rows;
  for (int i = 1; i < barcodeList.count(); ++i) {
    rows.append(barcodeList.item(i)->text());
  }
  return rows;
}

std::vector<bool> AlreadySentRows(const ScanOrders& orders, std::size_t rowCount) {
  std::vector<bool> alreadySent(rowCount);
  for (std::size_t row = 1; row < rowCount; ++row) {
    alreadySent[row] = orders.Ordered(row - 1);
  }
  return alreadySent;
}

std::vector<std::size_t> ScansToSend(std::span<const std::u16string> rows,
                                     const std::vector<bool>& alreadySent) {
  std::vector<std::size_t> scans;
  for (std::size_t row = 1; row < rows.size(); ++row) {
    // A row past the end of alreadySent counts as not sent, as in CollectLineItems, so given the
    // same arguments entry k here belongs to line item k there.
    if (!(row < alreadySent.size() && alreadySent[row]) && ClassifyScan(rows[row]).item) {
      scans.push_back(row - 1);
    }
  }
  return scans;
}

std::vector<std::size_t> TakenScans(std::span<const std::u16string> rows,
                                    const std::vector<std::size_t>& sent,
                                    const std::unordered_set<std::string>& rejected) {
  std::vector<std::size_t> taken;
  for (const std::size_t scan : sent) {
    // sent must stem from these same rows, because scan + 1 is not checked against their size.
    const ClassifiedScan classified = ClassifyScan(rows[scan + 1]);
    if (classified.item && !rejected.contains(Utf8FromUtf16(classified.item->sku))) {
      taken.push_back(scan);
    }
  }
  return taken;
}

QString OrderedDates(const ScanOrders& orders) {
  std::vector<QDate> days;
  for (const std::optional<QDateTime>& at : orders.orderedAt) {
    if (at) {
      // Converted before the time is dropped, so a scan sent shortly before midnight UTC counts
      // for the user's own day.
      days.push_back(at->toLocalTime().date());
    }
  }
  // unique removes only neighbouring duplicates, so equal days must be sorted together first.
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  QStringList dates;
  for (const QDate& day : days) {
    dates.append(day.toString(QStringLiteral("dd.MM.yyyy")));
  }
  if (dates.size() < 2) {
    return dates.join(QString());
  }
  const QString last = dates.takeLast();
  return dates.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}
