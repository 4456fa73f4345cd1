/*
 * Turns raw scanner records into barcode text, and barcodes and counts into the rows and header of
 * the list. A record holds a header, the text and, in one trailer mode, a trailer;
 * FormatBarcodeText cuts out the middle part.
 */
#include "BarcodeText.h"

#include <algorithm>

namespace {

constexpr std::int32_t kRecordHeaderSize = 2;
constexpr std::int32_t kRecordTrailerSize = 4;

}  // namespace

QString FormatBarcodeText(std::span<const std::uint8_t> record, std::int32_t length, std::int32_t textMode,
                          std::int32_t trailerMode) {
  if (textMode != 1 || length <= 1) {
    return {};
  }
  const std::int32_t recordTextLength =
      length - kRecordHeaderSize - (trailerMode == 1 ? kRecordTrailerSize : 0);
  // The library reports the record's own length, which may exceed what fit
  // in the buffer: the text ends at the buffer's end at the latest.
  const auto available = static_cast<std::int32_t>(std::min<std::size_t>(record.size(), INT32_MAX));
  // With a length of 20 and a trailer the text has 20 - 2 - 4 = 14 bytes; a buffer of 12 bytes
  // limits it to 10.
  const std::int32_t textLength = std::min(recordTextLength, available - kRecordHeaderSize);
  // A buffer shorter than the header also ends here, before an iterator could be moved past its
  // end.
  if (textLength <= 0) {
    return {};
  }
  const auto first = record.begin() + kRecordHeaderSize;
  const auto last = std::find(first, first + textLength, std::uint8_t{0});
  const auto shown = static_cast<std::int32_t>(last - first);

  // The text stops at the first zero byte and is padded on the left: 10 characters in a field of
  // 14 get 4 leading spaces.
  QString text(textLength - shown, QLatin1Char(' '));
  text.reserve(textLength);
  for (auto byte = first; byte != last; ++byte) {
    // Each byte becomes the character of the same code, as in Latin-1.
    text.append(QChar(static_cast<char16_t>(*byte)));
  }
  return text;
}

QString BarcodeRowText(const QString& barcode) {
  QString row = barcode;
  // This affects the row alone; ListBarcodes writes the unchanged text to the file.
  row.replace(QLatin1Char('\t'), QStringLiteral("    "));
  return row;
}

QString ListingHeader(ListingMode mode, std::int32_t count) {
  // Tested before the mode, so an empty scanner gets the same header in each mode.
  if (count == 0) {
    return QStringLiteral("keine Barcodes gefunden");
  }
  if (mode == ListingMode::StartUp) {
    return QStringLiteral("%1 Barcode(s) gescannt:").arg(count);
  }
  return QStringLiteral("%1 Barcode(s) ausgelesen").arg(count);
}
