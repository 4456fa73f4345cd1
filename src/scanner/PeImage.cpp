/*
 * Reads a PE image straight from its bytes and reports its machine, its library flag and the
 * ordinals it exports. Control follows the file's own pointers: DOS header, PE header, optional
 * header, section table, then the export table, whose addresses FileOffset turns into file
 * positions through the sections. Reads go through one Bytes object whose failure flag stays set,
 * so the code reads several fields in a row and tests Ok() before it relies on them.
 */
#include "PeImage.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kLibraryFlag = 0x2000;
constexpr std::uint16_t kPe32 = 0x010B;
constexpr std::uint16_t kPe32Plus = 0x020B;
constexpr std::size_t kSectionSize = 40;
constexpr std::uint32_t kMostExports = 65536;

// Little-endian fields at offsets the file may not have; any read past its
// end makes the whole reading fail.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> file) : file_(file) {}

  std::uint32_t U32(std::uint64_t at) { return Read(at, 4); }
  std::uint16_t U16(std::uint64_t at) { return static_cast<std::uint16_t>(Read(at, 2)); }
  bool Ok() const { return ok_; }

 private:
  std::uint32_t Read(std::uint64_t at, std::size_t count) {
    // The first test keeps the subtraction from wrapping; adding count to at instead could
    // overflow for a huge offset.
    if (at > file_.size() || file_.size() - at < count) {
      ok_ = false;
      return 0;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // The lowest byte comes first: 4D 5A reads as 0x5A4D.
      value |= static_cast<std::uint32_t>(file_[at + i]) << (8 * i);
    }
    return value;
  }

  std::span<const std::uint8_t> file_;
  bool ok_ = true;
};

struct Section {
  std::uint32_t address;
  std::uint32_t size;
  std::uint32_t fileOffset;
};

// The file offset of a relative virtual address, by the section holding it.
std::optional<std::uint64_t> FileOffset(const std::vector<Section>& sections, std::uint32_t address) {
  for (const Section& section : sections) {
    // Subtracting after the lower bound is checked avoids the overflow that address + size could
    // have. With a section at 0x1000, size 0x200 and file offset 0x400, address 0x1010 gives
    // 0x410.
    if (address >= section.address && address - section.address < section.size) {
      return std::uint64_t{section.fileOffset} + (address - section.address);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<PeLibrary> ReadPeLibrary(std::span<const std::uint8_t> file) {
  Bytes bytes(file);
  if (bytes.U16(0) != 0x5A4D) {  // "MZ"
    return std::nullopt;
  }
  const std::uint64_t pe = bytes.U32(0x3C);
  if (bytes.U32(pe) != 0x00004550) {  // "PE\0\0"
    return std::nullopt;
  }
  PeLibrary library;
  library.machine = bytes.U16(pe + 4);
  const std::uint16_t sectionCount = bytes.U16(pe + 6);
  const std::uint16_t optionalSize = bytes.U16(pe + 20);
  library.isLibrary = (bytes.U16(pe + 22) & kLibraryFlag) != 0;
  const std::uint64_t optional = pe + 24;
  const std::uint16_t magic = bytes.U16(optional);
  if (!bytes.Ok() || (magic != kPe32 && magic != kPe32Plus)) {
    return std::nullopt;
  }
  const std::uint64_t directories = optional + (magic == kPe32 ? 96 : 112);
  const std::uint32_t directoryCount = bytes.U32(directories - 4);
  const std::uint32_t exportAddress = directoryCount > 0 ? bytes.U32(directories) : 0;

  std::vector<Section> sections;
  const std::uint64_t sectionTable = optional + optionalSize;
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t at = sectionTable + i * kSectionSize;
    const std::uint32_t virtualSize = bytes.U32(at + 8);
    const std::uint32_t rawSize = bytes.U32(at + 16);
    sections.push_back({bytes.U32(at + 12), std::max(virtualSize, rawSize), bytes.U32(at + 20)});
  }
  // This must precede the test for 0: a failed read also yields 0 and would pass for a library
  // without exports.
  if (!bytes.Ok()) {
    return std::nullopt;
  }
  if (exportAddress == 0) {
    return library;
  }
  const std::optional<std::uint64_t> exports = FileOffset(sections, exportAddress);
  if (!exports) {
    return std::nullopt;
  }
  const std::uint32_t base = bytes.U32(*exports + 16);
  const std::uint32_t functionCount = bytes.U32(*exports + 20);
  const std::optional<std::uint64_t> functions = FileOffset(sections, bytes.U32(*exports + 28));
  // The limit bounds the loop below, however large a count the file claims. Without functions the
  // table address may be unresolved, since the loop then never uses it.
  if (!bytes.Ok() || functionCount > kMostExports || (functionCount > 0 && !functions)) {
    return std::nullopt;
  }
  for (std::uint32_t i = 0; i < functionCount; ++i) {
    const std::uint32_t ordinal = base + i;
    if (bytes.U32(*functions + 4ULL * i) != 0 && ordinal <= 0xFFFF) {
      library.exportedOrdinals.push_back(static_cast<std::uint16_t>(ordinal));
    }
  }
  // An entry past the file's end read as 0 and was skipped like an empty one; only this check
  // tells them apart.
  if (!bytes.Ok()) {
    return std::nullopt;
  }
  return library;
}
