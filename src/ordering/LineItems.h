#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One cart line. The article number stays in the list's UTF-16 text until
// the request body is built.
struct LineItem {
  std::u16string sku;
  std::int32_t quantity = 0;
  std::string type = "product";

  friend bool operator==(const LineItem&, const LineItem&) = default;
};

enum class ScanClass { TwelveDigit, SevenDigit, Invalid };

struct ClassifiedScan {
  ScanClass scanClass = ScanClass::Invalid;
  std::optional<LineItem> item;  // set for the two accepted classes
};

// Goes by the row's length in UTF-16 code units as shown in the list alone;
// the content is not checked.
ClassifiedScan ClassifyScan(std::u16string_view row);

struct CollectedScans {
  std::vector<LineItem> items;  // one per accepted row, in list order
  std::u16string log;           // starts with "\r\nLoading scanned products:"
};

// rows: every row of the barcode list; row 0 is its header and never read.
// alreadySent: per row, true for a row whose article the shop took before;
// it gives no line item and its log line says so. Empty: none.
CollectedScans CollectLineItems(std::span<const std::u16string> rows,
                                const std::vector<bool>& alreadySent = {});

// Lines of the same article number merged in order of first appearance.
std::vector<LineItem> SumUpLineItems(std::span<const LineItem> collected);
