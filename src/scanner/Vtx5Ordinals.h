/*
 * Names the ordinal of each operation and lists the same constants again in a table that pairs
 * them with the operation's name. The rows refer to the constants, so changing a number in one
 * place changes it in both forms.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The ordinals by which the maker's VTX5.dll exports its twelve operations;
// the program finds them by these numbers alone.
namespace vtx5_ordinals {

// The numbers have gaps, so an ordinal can't be worked out from an operation's position.
inline constexpr std::uint16_t kClearStoredBarcodes = 1;
inline constexpr std::uint16_t kQueryTextMode = 5;
inline constexpr std::uint16_t kReadDeviceIdentity = 9;
inline constexpr std::uint16_t kReadBarcodeRecord = 11;
inline constexpr std::uint16_t kQueryTrailerMode = 14;
inline constexpr std::uint16_t kQueryDeviceStatus = 18;
inline constexpr std::uint16_t kCountStoredBarcodes = 22;
inline constexpr std::uint16_t kConfigureLink = 30;
inline constexpr std::uint16_t kOpenPort = 36;
inline constexpr std::uint16_t kClosePort = 40;
inline constexpr std::uint16_t kSetTimeout = 64;
inline constexpr std::uint16_t kProbePort = 67;

struct Operation {
  std::string_view name;
  std::uint16_t ordinal;
};

// The rows are not sorted by ordinal (67 comes first, then 30), so a search by number has to scan.
// A thirteenth row needs the array size raised, while a missing row would compile and leave an
// empty name with ordinal 0 at the end.
inline constexpr std::array<Operation, 12> kOperations{{
    {"ProbePort", kProbePort},
    {"ConfigureLink", kConfigureLink},
    {"SetTimeout", kSetTimeout},
    {"OpenPort", kOpenPort},
    {"ClosePort", kClosePort},
    {"CountStoredBarcodes", kCountStoredBarcodes},
    {"QueryDeviceStatus", kQueryDeviceStatus},
    {"ReadDeviceIdentity", kReadDeviceIdentity},
    {"QueryTextMode", kQueryTextMode},
    {"QueryTrailerMode", kQueryTrailerMode},
    {"ReadBarcodeRecord", kReadBarcodeRecord},
    {"ClearStoredBarcodes", kClearStoredBarcodes},
}};

}  // namespace vtx5_ordinals
