#pragma once

#include <OrderMemory.h>

#include <QString>
#include <QStringList>
#include <cstddef>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

class QListWidget;
class ScannerLink;

// The listed scans the scanner link remembers, when the barcode list shows
// exactly them; none for rows that came into the list some other way.
ListedScans RememberedScans(const ScannerLink& scanner, const QListWidget& barcodeList);

// Rows 1 to the last as shown: what an erase expects the scanner to hold.
QStringList ShownScanRows(const QListWidget& barcodeList);

// Per row of the list, row 0 its header: whether the shop took its article
// before.
std::vector<bool> AlreadySentRows(const ScanOrders& orders, std::size_t rowCount);

// The scans (row - 1) whose rows give line items now: accepted by the
// classification and not sent before.
std::vector<std::size_t> ScansToSend(std::span<const std::u16string> rows,
                                     const std::vector<bool>& alreadySent);

// Of the scans sent, those whose article the shop did not reject.
std::vector<std::size_t> TakenScans(std::span<const std::u16string> rows,
                                    const std::vector<std::size_t>& sent,
                                    const std::unordered_set<std::string>& rejected);

// The days on which the ordered scans were taken, in German form and in
// order: "16.12.2026", "15.12.2026 und 16.12.2026", "14.12.2026, 15.12.2026
// und 16.12.2026".
QString OrderedDates(const ScanOrders& orders);
