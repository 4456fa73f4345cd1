#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "ScannerControls.h"

// The text of one stored barcode from the record the library filled in:
// bytes 2 on, one character per byte, up to the first zero byte, right-aligned
// to the record's text length. Empty unless textMode is 1. A length beyond
// the buffer is cut at the buffer.
QString FormatBarcodeText(std::span<const std::uint8_t> record, std::int32_t length, std::int32_t textMode,
                          std::int32_t trailerMode);

// A barcode as the list shows it: every TAB as four spaces.
QString BarcodeRowText(const QString& barcode);

// Row 0 of the barcode list for a listing that found count barcodes.
QString ListingHeader(ListingMode mode, std::int32_t count);
