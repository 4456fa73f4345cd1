/*
 * Checks that MemoryFile reads its file again exactly when something has changed. The tests
 * compare the barcodes it gives after a change with those expected, and use its count of reads to
 * tell a kept copy from a new read. Missing, unreadable and cleared files are covered too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MemoryFile.h"
#include "TemporaryFolder.h"

namespace {

// Asks for the current memory once and copies the barcodes out. An unreadable file gives a marker
// text, so that it cannot be mistaken for an empty one, which gives an empty list.
std::vector<std::string> Barcodes(scannersim::MemoryFile& memory) {
  const scannersim::ScannerMemory* current = memory.Current();
  if (current == nullptr) {
    return {"<unreadable>"};
  }
  std::vector<std::string> barcodes;
  for (std::size_t i = 0; i < current->size(); ++i) {
    barcodes.push_back(current->Barcode(i));
  }
  return barcodes;
}

struct ChangeCase {
  std::string name;
  // Changes memory.txt in the folder, which held "A\n" when last read.
  std::function<void(const TemporaryFolder&)> change;
  std::vector<std::string> barcodes;
};

void PrintTo(const ChangeCase& changeCase, std::ostream* out) { *out << changeCase.name; }

class MemoryFileChange : public testing::TestWithParam<ChangeCase> {};

// Each change comes within microseconds of the read before it, well within
// one tick of the file system's clock.
TEST_P(MemoryFileChange, IsSeenAtTheNextRead) {
  const TemporaryFolder folder;
  folder.Write("memory.txt", "A\n");
  scannersim::MemoryFile memory(folder.path() / "memory.txt");
  // This first read is needed so that there is a kept copy which the change can make stale.
  ASSERT_EQ(Barcodes(memory), std::vector<std::string>{"A"});

  GetParam().change(folder);

  EXPECT_EQ(Barcodes(memory), GetParam().barcodes);
  // One read before the change and one after it; finding the file gone or unreadable counts as a
  // read as well.
  EXPECT_EQ(memory.Reads(), 2u);
}

// "A\n" and "C\n" are both two bytes long, so the file's size alone would not reveal the
// rewriting.
INSTANTIATE_TEST_SUITE_P(
    Changes, MemoryFileChange,
    testing::Values(
        ChangeCase{"Appended",
                   [](const TemporaryFolder& folder) { folder.Write("memory.txt", "B\n", std::ios::app); },
                   {"A", "B"}},
        ChangeCase{"RewrittenAtTheSameSize",
                   [](const TemporaryFolder& folder) { folder.Write("memory.txt", "C\n"); },
                   {"C"}},
        ChangeCase{"ReplacedByRenaming",
                   [](const TemporaryFolder& folder) {
                     folder.Write("new.txt", "D\n");
                     // The new file takes the place of the old one under the same name, so the
                     // change is not a write to the file read before.
                     std::filesystem::rename(folder.path() / "new.txt", folder.path() / "memory.txt");
                   },
                   {"D"}},
        ChangeCase{
            "Removed",
            [](const TemporaryFolder& folder) { std::filesystem::remove(folder.path() / "memory.txt"); },
            {}},
        ChangeCase{"MadeUnreadable",
                   [](const TemporaryFolder& folder) {
                     std::filesystem::remove(folder.path() / "memory.txt");
                     // A folder cannot be read as a file even by root, whom missing permissions
                     // would not stop.
                     std::filesystem::create_directory(folder.path() / "memory.txt");
                   },
                   {"<unreadable>"}}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST(MemoryFile, IsReadOnceWhileNothingChanges) {
  const TemporaryFolder folder;
  folder.Write("memory.txt", "A\nB\n");
  scannersim::MemoryFile memory(folder.path() / "memory.txt");

  for (int request = 0; request < 5; ++request) {
    EXPECT_EQ(Barcodes(memory), (std::vector<std::string>{"A", "B"}));
  }
  // Other files of the folder change nothing.
  folder.Write("other.txt", "X\n");
  EXPECT_EQ(Barcodes(memory), (std::vector<std::string>{"A", "B"}));
  // Six requests, one of them after a write to another file, share a single read.
  EXPECT_EQ(memory.Reads(), 1u);
}

TEST(MemoryFile, AMissingFileIsEmptyUntilItAppears) {
  const TemporaryFolder folder;
  scannersim::MemoryFile memory(folder.path() / "memory.txt");
  EXPECT_EQ(Barcodes(memory), std::vector<std::string>{});
  EXPECT_EQ(Barcodes(memory), std::vector<std::string>{});
  // That the file is missing is remembered too: the second request does not count as a new read.
  EXPECT_EQ(memory.Reads(), 1u);

  folder.Write("memory.txt", "A\n");
  EXPECT_EQ(Barcodes(memory), std::vector<std::string>{"A"});
}

TEST(MemoryFile, ClearingEmptiesTheFileAndWhatIsRead) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.Write("memory.txt", "A\nB\n");
  scannersim::MemoryFile memory(file);
  // Loads both barcodes first, so that a copy wrongly kept after Clear would show up below.
  ASSERT_EQ(Barcodes(memory).size(), 2u);

  EXPECT_TRUE(memory.Clear());
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  EXPECT_EQ(Barcodes(memory), std::vector<std::string>{});
}

}  // namespace
