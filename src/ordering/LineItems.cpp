#include "LineItems.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <unordered_map>

namespace {

constexpr std::size_t kSkuLength = 7;
constexpr std::size_t kScanWithQuantityLength = 12;

bool IsCSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads like strtol with base 10: blanks, one sign, digits up to the first
// other character; no digit gives 0. Five characters cannot overflow.
std::int32_t ReadQuantity(std::u16string_view field) {
  std::size_t i = 0;
  while (i < field.size() && IsCSpace(field[i])) {
    ++i;
  }
  bool negative = false;
  if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) {
    negative = field[i] == u'-';
    ++i;
  }
  std::int32_t value = 0;
  for (; i < field.size() && IsDigit(field[i]); ++i) {
    value = value * 10 + (field[i] - u'0');
  }
  return negative ? -value : value;
}

constexpr std::u16string_view kFirstLogLine = u"\r\nLoading scanned products:";
constexpr std::u16string_view kTwelveDigitSuffix = u" -> gültiger Scan (12-stellig)";
constexpr std::u16string_view kSevenDigitSuffix = u" -> gültiger Scan (7-stellig) | Menge 1";
constexpr std::u16string_view kAlreadySentSuffix = u" -> bereits übertragen";
// Room for a row's line beside the row itself: line break, index, brackets, suffix.
constexpr std::size_t kLineOverhead = 64;

void AppendDecimal(std::u16string& text, std::size_t number) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  text.append(digits, end);
}

void AppendLogSuffix(std::u16string& text, ScanClass scanClass, std::size_t length) {
  switch (scanClass) {
    case ScanClass::TwelveDigit:
      text += kTwelveDigitSuffix;
      return;
    case ScanClass::SevenDigit:
      text += kSevenDigitSuffix;
      return;
    case ScanClass::Invalid:
      break;
  }
  text += u" -> ungültiger Scan (";
  AppendDecimal(text, length);
  text += u"-stellig)";
}

bool AddWithoutOverflow(std::int32_t& total, std::int32_t quantity) {
  const std::int64_t sum = std::int64_t{total} + quantity;
  if (sum > std::numeric_limits<std::int32_t>::max() || sum < std::numeric_limits<std::int32_t>::min()) {
    return false;
  }
  total = static_cast<std::int32_t>(sum);
  return true;
}

}  // namespace

ClassifiedScan ClassifyScan(std::u16string_view row) {
  if (row.size() == kScanWithQuantityLength) {
    return {ScanClass::TwelveDigit, LineItem{.sku = std::u16string(row.substr(0, kSkuLength)),
                                             .quantity = ReadQuantity(row.substr(kSkuLength))}};
  }
  if (row.size() == kSkuLength) {
    return {ScanClass::SevenDigit, LineItem{.sku = std::u16string(row), .quantity = ReadQuantity(u"00001")}};
  }
  return {ScanClass::Invalid, std::nullopt};
}

CollectedScans CollectLineItems(std::span<const std::u16string> rows, const std::vector<bool>& alreadySent) {
  CollectedScans collected;
  std::size_t logSize = kFirstLogLine.size();
  for (std::size_t i = 1; i < rows.size(); ++i) {
    logSize += rows[i].size() + kLineOverhead;
  }
  collected.log.reserve(logSize);
  collected.items.reserve(rows.size());
  collected.log = kFirstLogLine;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::u16string& row = rows[i];
    collected.log += u"\r\n [";
    AppendDecimal(collected.log, i);
    collected.log += u']';
    collected.log += row;
    if (i < alreadySent.size() && alreadySent[i]) {
      collected.log += kAlreadySentSuffix;
      continue;
    }
    ClassifiedScan scan = ClassifyScan(row);
    AppendLogSuffix(collected.log, scan.scanClass, row.size());
    if (scan.item) {
      collected.items.push_back(std::move(*scan.item));
    }
  }
  return collected;
}

// A hash map from article number to its line keeps this linear in the number
// of scans. A sum that would leave the 32-bit range starts a further line for
// the article instead of wrapping round, so no piece is lost or turned
// negative; later scans of that article add to its newest line.
std::vector<LineItem> SumUpLineItems(std::span<const LineItem> collected) {
  std::vector<LineItem> summed;
  std::unordered_map<std::u16string, std::size_t> lineOfSku;
  for (const LineItem& item : collected) {
    const auto found = lineOfSku.find(item.sku);
    if (found != lineOfSku.end() && AddWithoutOverflow(summed[found->second].quantity, item.quantity)) {
      continue;
    }
    lineOfSku.insert_or_assign(item.sku, summed.size());
    summed.push_back(item);
  }
  return summed;
}
