/*
 * Runs ReadJournalAndErase against a scripted scanner library and a journal in a temporary folder.
 * The checks fix the order of its steps: read the stored barcodes, write them as a block to the
 * journal, count again, and erase only if nothing was added and nothing failed. AfterEachBlock
 * ties scripted events to the moment a block is in the file, so that scans, a failure or a cancel
 * fall between writing and erasing. The library's list of calls then shows whether
 * ClearStoredBarcodes came, and the journal file what was kept.
 */
#include <FileIo.h>
#include <ScanErasure.h>
#include <ScriptedScannerLibrary.h>
#include <WorkProgress.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Record = ScriptedScannerLibrary::Record;
using Result = ScanErasure::Result;
using Gap = StoredBarcodes::Gap;

// A file that cannot be opened reads as empty, so a journal not yet written counts as no blocks.
QByteArray Contents(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The space matters: it keeps the closing line #end from being counted as another block.
int BlocksIn(const QByteArray& journal) { return static_cast<int>(journal.count("# ")); }

bool Has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The library sequence and the journal of one erase, with the records A and B
// stored.
class ScanErasureTest : public testing::Test {
 protected:
  ScanErasureTest() { library_.SetRecords({Record::Text("A"), Record::Text("B")}); }

  ScanErasure Erase(const ScanJournal& journal) {
    return ReadJournalAndErase(library_, journal, QStringLiteral("cleared"), std::nullopt, progress_);
  }
  ScanErasure Erase() { return Erase(journal_); }

  // Runs action once for every block the journal has gained, at the next
  // library call after it reached the file.
  void AfterEachBlock(const std::function<void(int block)>& action) {
    // The hook keeps its own copy of action, since it runs long after this method has returned. At
    // a library call it compares the blocks in the file with those already handled. blocksSeen_
    // goes up before action runs, so action gets 1 for the first block and is not run twice for
    // the same one.
    library_.OnCall([this, action](const std::string&) {
      const int blocks = BlocksIn(Contents(journal_.Path()));
      while (blocksSeen_ < blocks) {
        action(++blocksSeen_);
      }
    });
  }

  // The order of these members matters: folder_ is taken from temporary_ and journal_ from
  // folder_, and the folder is deleted only after the others are gone.
  QTemporaryDir temporary_;
  fs::path folder_ = temporary_.path().toStdString();
  ScanJournal journal_{folder_};
  ScriptedScannerLibrary library_;
  WorkProgress progress_{QStringLiteral("Scanner wird ausgelesen"), QStringLiteral("Barcodes werden gezählt"),
                         WorkProgress::Cancel::Offered};
  int blocksSeen_ = 0;
};

TEST_F(ScanErasureTest, TheBlockIsOnTheDiskBeforeTheScannerIsErased) {
  struct Sync {
    std::size_t callsBefore;
    fs::path file;
    QByteArray contents;
  };
  std::vector<Sync> syncs;
  // The journal is handed this function for its syncs. It notes the number of library calls so far
  // and what the file holds, then syncs for real.
  const ScanJournal journal(folder_, ScanJournal::kRotationSize, [this, &syncs](int fd) {
    // The link under /proc/self/fd names the open file, which tells a sync of the journal from one
    // of its folder.
    const fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd));
    syncs.push_back({library_.Calls().size(), file, Contents(file)});
    return fileio::SyncToDisk(fd);
  });

  const ScanErasure erasure = Erase(journal);

  ASSERT_EQ(erasure.result, Result::Erased);
  const std::vector<std::string>& calls = library_.Calls();
  const auto clear = std::find(calls.begin(), calls.end(), "ClearStoredBarcodes()");
  ASSERT_NE(clear, calls.end());
  // callsBefore is the number of calls made before a sync. If it is 5, calls 0 to 4 had been made,
  // so an erase at index 5 or later came after the sync; hence the <= below.
  const auto clearAt = static_cast<std::size_t>(clear - calls.begin());
  const QByteArray block = Contents(journal.Path());
  ASSERT_TRUE(block.endsWith("cleared\r\nA\r\nB\r\n#end\r\n")) << block.toStdString();
  // A sync of half a block would not do: the file must have held the whole block at that moment.
  EXPECT_TRUE(std::any_of(syncs.begin(), syncs.end(), [&](const Sync& sync) {
    return sync.file == journal.Path() && sync.contents == block && sync.callsBefore <= clearAt;
  }));
  // A new file's name is part of what must reach the disk.
  EXPECT_TRUE(std::any_of(syncs.begin(), syncs.end(), [&](const Sync& sync) {
    return sync.file == folder_ && sync.callsBefore <= clearAt;
  }));
}

// Scans stored while the block is written are read and journaled in another
// round; a scanner that keeps getting them is not erased.
struct ArrivalCase {
  const char* name;
  int arrivals;
  Result result;
  int blocks;
};

void PrintTo(const ArrivalCase& row, std::ostream* out) { *out << row.name; }

class ScanErasureArrivalTest : public ScanErasureTest, public testing::WithParamInterface<ArrivalCase> {};

TEST_P(ScanErasureArrivalTest, EveryScanIsJournaledOrStaysOnTheScanner) {
  const ArrivalCase& row = GetParam();
  // N1 arrives after the first block, N2 after the second, until the row's number is reached.
  AfterEachBlock([this, &row](int block) {
    if (block <= row.arrivals) {
      library_.AddRecord(Record::Text("N" + std::to_string(block)));
    }
  });

  const ScanErasure erasure = Erase();
  // The count at the end is a library call too and must not set off another arrival.
  library_.OnCall(nullptr);

  EXPECT_EQ(erasure.result, row.result);
  const QByteArray journal = Contents(journal_.Path());
  EXPECT_EQ(BlocksIn(journal), row.blocks);
  const bool erased = Has(library_.Calls(), "ClearStoredBarcodes()");
  EXPECT_EQ(erased, row.result == Result::Erased);
  for (int arrival = 1; arrival <= row.arrivals; ++arrival) {
    const QByteArray scan = "\r\nN" + QByteArray::number(arrival) + "\r\n";
    // A scan may be missing from the journal only if the scanner was not erased. The line breaks
    // around it make sure that a whole line matches.
    EXPECT_TRUE(journal.contains(scan) || !erased) << scan.toStdString();
  }
  // The 2 are the fixture's A and B.
  EXPECT_EQ(library_.CountStoredBarcodes(), erased ? 0 : 2 + row.arrivals);
}

// With one arrival, N1 comes after block 1, so a second block is written before the erase. With an
// arrival after each block, the method gives up after kReadRounds blocks, and the scanner keeps A,
// B and all arrivals.
INSTANTIATE_TEST_SUITE_P(Arrivals, ScanErasureArrivalTest,
                         testing::Values(ArrivalCase{"None", 0, Result::Erased, 1},
                                         ArrivalCase{"OnceWhileTheBlockIsWritten", 1, Result::Erased, 2},
                                         ArrivalCase{"InEveryRound", kReadRounds, Result::StillScanning,
                                                     kReadRounds}),
                         [](const testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

// A read that is not whole erases nothing and journals nothing.
struct IncompleteCase {
  const char* name;
  std::function<void(ScriptedScannerLibrary&, WorkProgress&)> script;
  Gap gap;
  std::int32_t failure;
  // Index from 0 of the record that was cut, or -1 when the gap concerns no single record.
  std::int32_t failedRecord;
};

void PrintTo(const IncompleteCase& row, std::ostream* out) { *out << row.name; }

class ScanErasureIncompleteTest : public ScanErasureTest,
                                  public testing::WithParamInterface<IncompleteCase> {};

TEST_P(ScanErasureIncompleteTest, NothingIsErasedOrJournaled) {
  const IncompleteCase& row = GetParam();
  row.script(library_, progress_);

  const ScanErasure erasure = Erase();

  EXPECT_EQ(erasure.result, Result::NotRead);
  EXPECT_EQ(erasure.stored.gap, row.gap);
  EXPECT_EQ(erasure.stored.failure, row.failure);
  EXPECT_EQ(erasure.stored.failedRecord, row.failedRecord);
  EXPECT_FALSE(Has(library_.Calls(), "ClearStoredBarcodes()"));
  // Not even an empty journal file may be left behind.
  EXPECT_FALSE(fs::exists(journal_.Path()));
}

// The fixture stores two records, so a queued count of 1 or 0 leaves a record at the index of the
// count, and the read must not pass for whole. The long record stands between two short ones, at
// index 1, and that index is reported.
INSTANTIATE_TEST_SUITE_P(
    Reads, ScanErasureIncompleteTest,
    testing::Values(
        IncompleteCase{"CountTooLow",
                       [](ScriptedScannerLibrary& library, WorkProgress&) { library.QueueCount(1); },
                       Gap::MoreThanCounted, 0, -1},
        IncompleteCase{"CountZeroWithRecords",
                       [](ScriptedScannerLibrary& library, WorkProgress&) { library.QueueCount(0); },
                       Gap::MoreThanCounted, 0, -1},
        IncompleteCase{"RecordLongerThanTheBuffer",
                       [](ScriptedScannerLibrary& library, WorkProgress&) {
                         library.SetRecords({Record::Text("A"),
                                             Record::OfLength(ScannerLibrary::kRecordSize + 1),
                                             Record::Text("C")});
                       },
                       Gap::RecordCut, 0, 1},
        IncompleteCase{"TrailerBeyondTheBuffer",
                       [](ScriptedScannerLibrary& library, WorkProgress&) {
                         // The record is four characters longer than the buffer. If six of them
                         // are not text, as in the test of a full buffer, the text alone would fit
                         // with kRecordSize - 2; the record still counts as cut.
                         library.SetTrailerMode(1);
                         library.SetRecords({Record::OfLength(ScannerLibrary::kRecordSize + 4)});
                       },
                       Gap::RecordCut, 0, 0},
        IncompleteCase{"Cancelled",
                       [](ScriptedScannerLibrary&, WorkProgress& progress) { progress.RequestCancel(); },
                       Gap::Cancelled, 0, -1}),
    [](const testing::TestParamInfo<IncompleteCase>& info) { return info.param.name; });

// Only an answer greater than 0 at the index of the count is a record there;
// 0 or less, -1 included, means no further record, and the identity read's
// result is not tested: the serial is what its buffer holds.
struct WholeReadCase {
  const char* name;
  // Answer of the read at index 2, just past the count.
  std::int32_t pastCount;
  std::int32_t identityResult;
};

void PrintTo(const WholeReadCase& row, std::ostream* out) { *out << row.name; }

class ScanErasureWholeReadTest : public ScanErasureTest, public testing::WithParamInterface<WholeReadCase> {};

TEST_P(ScanErasureWholeReadTest, TheScannerIsErased) {
  const WholeReadCase& row = GetParam();
  // Three records are stored in the end, but both queued counts say 2: one for the read, one for
  // the count after the block. That puts the third record exactly at the index of the count.
  library_.QueueCount(2);
  library_.AddRecord(Record{{}, row.pastCount});
  library_.QueueCount(2);
  // Bytes 5 to 7 give 0A1B2C; byte 4 is 0 and adds no digits.
  library_.SetIdentity({0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0});
  library_.SetIdentityResult(row.identityResult);

  const ScanErasure erasure = Erase();

  EXPECT_EQ(erasure.result, Result::Erased);
  EXPECT_EQ(erasure.stored.serial, QStringLiteral("0A1B2C"));
  EXPECT_TRUE(Has(library_.Calls(), "ClearStoredBarcodes()"));
  EXPECT_TRUE(Contents(journal_.Path()).contains("scanner 0A1B2C cleared\r\nA\r\nB\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Answers, ScanErasureWholeReadTest,
                         testing::Values(WholeReadCase{"NothingPastTheCount", 0, 0},
                                         WholeReadCase{"MinusOnePastTheCount", -1, 0},
                                         WholeReadCase{"AnErrorPastTheCount", -5, 0},
                                         WholeReadCase{"IdentityAnswersMinusFive", 0, -5},
                                         WholeReadCase{"IdentityAnswersMinusOne", -1, -1}),
                         [](const testing::TestParamInfo<WholeReadCase>& info) { return info.param.name; });

// The boundary to RecordLongerThanTheBuffer: exactly kRecordSize characters are whole, one more is
// a cut record.
TEST_F(ScanErasureTest, ARecordThatFillsTheBufferIsWhole) {
  library_.SetRecords({Record::OfLength(ScannerLibrary::kRecordSize), Record::Text("B")});
  library_.SetTrailerMode(1);

  const ScanErasure erasure = Erase();

  EXPECT_EQ(erasure.result, Result::Erased);
  ASSERT_EQ(erasure.stored.texts.size(), 2u);
  // Six characters of the record are not part of its text, so kRecordSize - 6 letters remain.
  EXPECT_EQ(erasure.stored.texts.front(), QString(ScannerLibrary::kRecordSize - 6, QLatin1Char('L')));
}

// Between the block and the erase: a count that fails, or the user's cancel.
// The block stays; the scanner keeps everything in it.
struct AfterTheBlockCase {
  const char* name;
  // Runs at the first library call after the block is in the file.
  std::function<void(ScriptedScannerLibrary&, WorkProgress&)> onBlock;
  Gap gap;
  std::int32_t failure;
};

void PrintTo(const AfterTheBlockCase& row, std::ostream* out) { *out << row.name; }

class ScanErasureAfterTheBlockTest : public ScanErasureTest,
                                     public testing::WithParamInterface<AfterTheBlockCase> {};

TEST_P(ScanErasureAfterTheBlockTest, NothingIsErased) {
  const AfterTheBlockCase& row = GetParam();
  AfterEachBlock([this, &row](int) { row.onBlock(library_, progress_); });

  const ScanErasure erasure = Erase();
  // Takes the hook away before the test itself calls the library for the final count.
  library_.OnCall(nullptr);

  EXPECT_EQ(erasure.result, Result::NotRead);
  EXPECT_EQ(erasure.stored.gap, row.gap);
  EXPECT_EQ(erasure.stored.failure, row.failure);
  EXPECT_FALSE(Has(library_.Calls(), "ClearStoredBarcodes()"));
  // Exactly one: after the failure or the cancel no further round is journaled.
  EXPECT_EQ(BlocksIn(Contents(journal_.Path())), 1);
  EXPECT_EQ(library_.CountStoredBarcodes(), 2);
}

// The -9 reaches the caller unchanged in failure, while a cancel leaves failure at 0 and shows
// only in the gap.
INSTANTIATE_TEST_SUITE_P(
    Steps, ScanErasureAfterTheBlockTest,
    testing::Values(
        AfterTheBlockCase{"CountFails",
                          [](ScriptedScannerLibrary& library, WorkProgress&) { library.QueueCount(-9); },
                          Gap::Failed, -9},
        AfterTheBlockCase{"Cancelled",
                          [](ScriptedScannerLibrary&, WorkProgress& progress) { progress.RequestCancel(); },
                          Gap::Cancelled, 0}),
    [](const testing::TestParamInfo<AfterTheBlockCase>& info) { return info.param.name; });

}  // namespace
