/*
 * Checks how the text of a memory file becomes barcodes, one for each line, with escapes decoded
 * and long lines cut. The parsing cases work on strings alone, while the last two tests go through
 * ReadMemory and ClearMemory on real files and folders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScannerMemory.h"
#include "TemporaryFolder.h"

namespace {

using namespace std::string_literals;

std::vector<std::string> Barcodes(const scannersim::ScannerMemory& memory) {
  std::vector<std::string> barcodes;
  for (std::size_t i = 0; i < memory.size(); ++i) {
    barcodes.push_back(memory.Barcode(i));
  }
  return barcodes;
}

struct MemoryCase {
  std::string name;
  std::string content;
  std::vector<std::string> barcodes;
};

void PrintTo(const MemoryCase& memoryCase, std::ostream* out) { *out << memoryCase.name; }

class MemoryParsing : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryParsing, YieldsTheStoredBarcodes) {
  EXPECT_EQ(Barcodes(scannersim::ScannerMemory(GetParam().content)), GetParam().barcodes);
}

// Lines are split before escapes are decoded, so an escaped \n stays inside its barcode, while a
// carriage return before a real line break is kept. The s suffix keeps the expected text from
// ending at its NUL. The cut to 2499 counts decoded bytes: \t is one, which leaves room for 2498
// of the 2499 Z.
INSTANTIATE_TEST_SUITE_P(
    Contents, MemoryParsing,
    testing::Values(
        MemoryCase{"Empty", "", {}},
        MemoryCase{"LastLineWithoutBreak", "4006381333931\nA", {"4006381333931", "A"}},
        MemoryCase{"FinalBreakAddsNothing", "A\nB\n", {"A", "B"}},
        MemoryCase{"BlankLinesAreEmptyBarcodes", "\nA\n\nB\n", {"", "A", "", "B"}},
        MemoryCase{"Escapes", R"(a\tb\0c\r\n\\d\x41\xfF)", {"a\tb\0c\r\n\\dA\xff"s}},
        MemoryCase{"BackslashesStartingNoEscape", R"(\q\x4\xZZ\)", {R"(\q\x4\xZZ\)"}},
        MemoryCase{"EscapedBackslashBeforeLetter", R"(\\t)", {R"(\t)"}},
        MemoryCase{"RawBytesStayAsTheyAre", "A\r\n\xE4\x01\n", {"A\r", "\xE4\x01"}},
        MemoryCase{"LongestBarcode", std::string(2499, 'Z') + "\n", {std::string(2499, 'Z')}},
        MemoryCase{"LongerLinesAreCut", std::string(3000, 'Z'), {std::string(2499, 'Z')}},
        MemoryCase{"CutAfterEscapes", R"(\t)" + std::string(2499, 'Z'), {"\t" + std::string(2498, 'Z')}}),
    [](const testing::TestParamInfo<MemoryCase>& info) { return info.param.name; });

TEST(MemoryFile, IsReadAsItIsOnDisk) {
  const TemporaryFolder folder;
  // The doubled backslash puts a backslash and a t on disk, not a tab, so the tab expected below
  // shows that reading decodes escapes.
  const std::filesystem::path file = folder.Write("memory.txt", "A\\tB\nC");
  const std::optional<scannersim::ScannerMemory> memory = scannersim::ReadMemory(file);
  ASSERT_TRUE(memory.has_value());
  EXPECT_EQ(Barcodes(*memory), (std::vector<std::string>{"A\tB", "C"}));

  EXPECT_TRUE(scannersim::ClearMemory(file));
  // Clearing keeps the file and only empties it.
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST(MemoryFile, MissingMeansEmptyUnreadableMeansFailure) {
  const TemporaryFolder folder;
  const std::optional<scannersim::ScannerMemory> absent =
      scannersim::ReadMemory(folder.path() / "absent.txt");
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(absent->size(), 0u);
  // Clearing a missing file succeeds, as there is nothing to empty, and must not create it.
  EXPECT_TRUE(scannersim::ClearMemory(folder.path() / "absent.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "absent.txt"));

  // The folder itself serves as a path that exists but cannot be read as a file; no value here
  // means failure, unlike the empty memory above.
  EXPECT_FALSE(scannersim::ReadMemory(folder.path()).has_value());
  EXPECT_FALSE(scannersim::ClearMemory(folder.path()));
}

}  // namespace
