/*
 * Builds small library files in memory and checks what ReadPeLibrary tells about them.
 * Image::Build writes just the header fields and the export table and leaves the rest zero. The
 * first test compares machine, library flag and ordinals; the second hands over damaged, cut,
 * empty or plain text bytes and expects no result.
 */
#include <PeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes value with its lowest byte first, as PE files store numbers. at() throws if a field lies
// past the end.
void Put(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// A library file as a linker lays it out: DOS header, PE headers, one
// section at address 0x1000 in the file at 0x400 that holds the export
// table, whose entries from ordinal 1 up are filled for the ordinals given.
struct Image {
  std::uint16_t machine = 0x014C;
  bool pe32Plus = false;
  bool library = true;
  std::vector<std::uint16_t> ordinals;

  Bytes Build() const {
    Bytes bytes(0x800, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put(bytes, 0x3C, 0x40, 4);
    std::memcpy(&bytes[0x40], "PE\0\0", 4);
    // The PE headers start at 0x40; 4 bytes of signature and 20 of file header lead to 0x58. The
    // part before the directories has 96 bytes in PE32 and 112 in PE32+. With 16 directories of 8
    // bytes the PE32 size is 224.
    const std::size_t optional = 0x58;
    const std::size_t directories = optional + (pe32Plus ? 112 : 96);
    const std::uint16_t optionalSize = static_cast<std::uint16_t>(directories - optional + 16 * 8);
    Put(bytes, 0x44, machine, 2);
    Put(bytes, 0x46, 1, 2);
    Put(bytes, 0x54, optionalSize, 2);
    Put(bytes, 0x56, library ? 0x2102 : 0x0102, 2);
    Put(bytes, optional, pe32Plus ? 0x20B : 0x10B, 2);
    Put(bytes, directories - 4, 16, 4);
    Put(bytes, directories, 0x1000, 4);
    Put(bytes, directories + 4, 0x200, 4);
    const std::size_t section = optional + optionalSize;
    Put(bytes, section + 8, 0x400, 4);
    Put(bytes, section + 12, 0x1000, 4);
    Put(bytes, section + 16, 0x400, 4);
    Put(bytes, section + 20, 0x400, 4);
    const std::uint16_t highest = ordinals.empty() ? 0 : *std::max_element(ordinals.begin(), ordinals.end());
    // The first ordinal is 1, and the table has one entry for each number up to the highest. Its
    // address 0x1040 lies at 0x440 in the file.
    Put(bytes, 0x400 + 16, 1, 4);
    Put(bytes, 0x400 + 20, highest, 4);
    Put(bytes, 0x400 + 28, 0x1040, 4);
    // Ordinal 5 goes to 0x450 and gets 0x1105. Numbers not listed keep a zero entry, which must
    // not be reported as exported.
    for (const std::uint16_t ordinal : ordinals) {
      Put(bytes, 0x440 + 4 * (ordinal - 1u), 0x1100 + ordinal, 4);
    }
    return bytes;
  }
};

const std::vector<std::uint16_t> kTwelve{1, 5, 9, 11, 14, 18, 22, 30, 36, 40, 64, 67};

TEST(PeImage, TellsProcessorKindAndExportedOrdinals) {
  struct Row {
    Image image;
    std::uint16_t machine;
    bool library;
  };
  const Row rows[] = {
      {Image{0x014C, false, true, kTwelve}, PeLibrary::kI386, true},
      {Image{0x8664, true, true, {5, 67}}, PeLibrary::kAmd64, true},
      {Image{0xAA64, true, true, {1}}, 0xAA64, true},
      {Image{0x014C, false, false, {}}, PeLibrary::kI386, false},
  };
  for (const Row& row : rows) {
    const Bytes bytes = row.image.Build();
    const std::optional<PeLibrary> read = ReadPeLibrary(bytes);
    ASSERT_TRUE(read) << std::hex << row.machine;
    EXPECT_EQ(read->machine, row.machine);
    EXPECT_EQ(read->isLibrary, row.library);
    EXPECT_EQ(read->exportedOrdinals, row.image.ordinals);
  }
}

TEST(PeImage, WhatIsNoPeImageIsRefused) {
  const Bytes whole = Image{0x014C, false, true, kTwelve}.Build();
  const std::string text = "kein Programm";
  Bytes wrongMark = whole;
  wrongMark[0x40] = 'N';
  Bytes headersAway = whole;
  Put(headersAway, 0x3C, 0x7FFFFFF0, 4);
  Bytes exportsOutside = whole;
  // The section covers 0x1000 to 0x13FF, so 0x9000 has no place in the file.
  Put(exportsOutside, 0x400 + 28, 0x9000, 4);
  // The last case ends at 0x450, after the entries of ordinals 1 to 4, though the table has 67.
  const Bytes cases[] = {
      Bytes(text.begin(), text.end()),
      Bytes(),
      wrongMark,
      headersAway,
      exportsOutside,
      Bytes(whole.begin(), whole.begin() + 0x450),
  };
  for (const Bytes& bytes : cases) {
    EXPECT_FALSE(ReadPeLibrary(bytes)) << bytes.size() << " bytes";
  }
}

}  // namespace
