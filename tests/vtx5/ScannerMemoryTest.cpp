#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScannerMemory.h"
#include "TemporaryFolder.h"

namespace {

using namespace std::string_literals;

struct MemoryCase {
  std::string name;
  std::string content;
  std::vector<std::string> barcodes;
};

void PrintTo(const MemoryCase& memoryCase, std::ostream* out) { *out << memoryCase.name; }

class MemoryParsing : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryParsing, YieldsTheStoredBarcodes) {
  EXPECT_EQ(scannersim::ParseMemory(GetParam().content), GetParam().barcodes);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, MemoryParsing,
    testing::Values(MemoryCase{"Empty", "", {}},
                    MemoryCase{"LastLineWithoutBreak", "4006381333931\nA", {"4006381333931", "A"}},
                    MemoryCase{"FinalBreakAddsNothing", "A\nB\n", {"A", "B"}},
                    MemoryCase{"BlankLinesAreEmptyBarcodes", "\nA\n\nB\n", {"", "A", "", "B"}},
                    MemoryCase{"Escapes", R"(a\tb\0c\r\n\\d\x41\xfF)", {"a\tb\0c\r\n\\dA\xff"s}},
                    MemoryCase{"BackslashesStartingNoEscape", R"(\q\x4\xZZ\)", {R"(\q\x4\xZZ\)"}},
                    MemoryCase{"EscapedBackslashBeforeLetter", R"(\\t)", {R"(\t)"}},
                    MemoryCase{"RawBytesStayAsTheyAre", "A\r\n\xE4\x01\n", {"A\r", "\xE4\x01"}},
                    MemoryCase{"LongestBarcode", std::string(2499, 'Z') + "\n", {std::string(2499, 'Z')}},
                    MemoryCase{"LongerLinesAreCut", std::string(3000, 'Z'), {std::string(2499, 'Z')}}),
    [](const testing::TestParamInfo<MemoryCase>& info) { return info.param.name; });

TEST(MemoryFile, MissingMeansEmptyUnreadableMeansFailure) {
  const TemporaryFolder folder;
  EXPECT_EQ(scannersim::ReadMemory(folder.path() / "absent.txt"), std::vector<std::string>{});
  EXPECT_TRUE(scannersim::ClearMemory(folder.path() / "absent.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "absent.txt"));

  EXPECT_EQ(scannersim::ReadMemory(folder.path()), std::nullopt);
  EXPECT_FALSE(scannersim::ClearMemory(folder.path()));
}

}  // namespace
