/*
 * Checks what ReadSinceLastErase gives back from a scan journal: one scanner's blocks, newest
 * first, back to its last sent or cleared block, going on into the rotated file when the current
 * one holds no such block. The tests build blocks with JournalBlock, put them into a temporary
 * folder with Write or through ScanJournal::Append, and compare the entries read. Described turns
 * entries into text lines for the tables, while the test with random barcodes compares field by
 * field. Times are written one hour east of UTC and expected in UTC, so a lost offset would show.
 */
#include <ScanJournal.h>
#include <ScanJournalReader.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "QStringPrinter.h"

namespace {

namespace fs = std::filesystem;

// The minute must stay within 0 to 59, or the QTime is invalid; loops that count further pass i %
// 60. At(5) stands as 14:05:00+01:00 in the journal and comes out of Described as 13:05.
QDateTime At(int minute) {
  return QDateTime(QDate(2026, 12, 16), QTime(14, minute), Qt::OffsetFromUTC, 3600);
}

struct Block {
  QString serial;
  QString reason;
  std::vector<QString> barcodes;
  int minute = 0;
};

// Joins the blocks in the order given, so the last one is the newest. The bytes do not pass
// through ScanJournal::Append, so no rotation and no mark for a torn line comes into them.
QByteArray Written(const std::vector<Block>& blocks) {
  QByteArray bytes;
  for (const Block& block : blocks) {
    bytes += JournalBlock(At(block.minute), block.serial, block.reason, block.barcodes);
  }
  return bytes;
}

// A failed ASSERT returns from this helper only: the test is marked as failed, but its own body
// goes on. The file is closed when the function ends, so the buffered bytes are written out before
// a reader opens the path.
void Write(const fs::path& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// "ordered https://shop/ 14:05 A|B", one line per entry.
QStringList Described(const std::vector<JournalEntry>& entries) {
  QStringList lines;
  for (const JournalEntry& entry : entries) {
    const QString reason = entry.reason == JournalReason::Ordered  ? QStringLiteral("ordered")
                           : entry.reason == JournalReason::Unsure ? QStringLiteral("unsure")
                                                                   : QStringLiteral("erase");
    QStringList barcodes(entry.barcodes.begin(), entry.barcodes.end());
    // The arg call with several strings fills all places in one pass, so a "%1" inside a barcode
    // is not filled in again. A block without barcodes leaves a blank at the end of the line,
    // which the expected "13:03 " has too.
    QString line = QStringLiteral("%1 %2 %3 %4")
                       .arg(reason, entry.shopAddress, entry.time.toUTC().toString(QStringLiteral("HH:mm")),
                            barcodes.join(QLatin1Char('|')));
    // A cut last barcode is told only for a torn entry, so lastCut without torn would not show in
    // the text.
    if (entry.torn) {
      line += entry.lastCut ? QStringLiteral(" (torn, last cut)") : QStringLiteral(" (torn)");
    }
    lines.append(line);
  }
  return lines;
}

// The strings below are reasons as they stand in a header. Of these, kSent and kCleared end a
// reading, while the ordered, unsure and untaken ones are blocks to be given back.
const QString kShop = QStringLiteral("https://shop.example/");
const QString kOrdered = QStringLiteral("ordered https://shop.example/");
const QString kUnsure = QStringLiteral("unsure https://shop.example/");
const QString kSent = QStringLiteral("sent https://shop.example/");
const QString kUntaken = QStringLiteral("untaken https://shop.example/");
const QString kCleared = QStringLiteral("cleared");
// The scanner the readings ask for in nearly all tests; blocks of kOther lie between its own and
// must be passed over.
const QString kSerial = QStringLiteral("0A1B2C");
const QString kOther = QStringLiteral("FFEE01");

// One journal and what a reading for kSerial gives from it. The blocks of rotated are older than
// those of current, and both are listed oldest first, while expected is newest first.
struct ReadCase {
  const char* name;
  std::vector<Block> rotated;
  std::vector<Block> current;
  QStringList expected;
};

void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class ReadSinceLastEraseTest : public testing::TestWithParam<ReadCase> {
 protected:
  // Must stay before journal_: members are set up in the order they are declared, and journal_
  // takes its path from this folder.
  QTemporaryDir folder_;
  ScanJournal journal_{fs::path(folder_.path().toStdString())};
};

TEST_P(ReadSinceLastEraseTest, FindsTheScannersBlocksBackToItsLastErase) {
  const ReadCase& row = GetParam();
  // An empty list leaves the file out altogether instead of writing an empty one, so "no journal"
  // reads from a folder without either file.
  if (!row.rotated.empty()) {
    Write(journal_.RotatedPath(), Written(row.rotated));
  }
  if (!row.current.empty()) {
    Write(journal_.Path(), Written(row.current));
  }
  EXPECT_EQ(Described(ReadSinceLastErase(journal_, kSerial)), row.expected);
}

// In "the rotated file when the erase is not in the current one", the blocks of minutes 5 and 3
// come back: the reading passes over kOther's block, runs out of the current file, goes on in the
// rotated one and stops at the sent block of minute 2, so minute 1 stays out. The case after it
// has the erase in the current file, and the order in the rotated one must not appear.
INSTANTIATE_TEST_SUITE_P(
    Journals, ReadSinceLastEraseTest,
    testing::Values(
        ReadCase{"no journal", {}, {}, {}},
        ReadCase{"a journal from before ordered blocks",
                 {},
                 {{kSerial, kCleared, {"1234567"}, 1}, {kSerial, kSent, {"7654321"}, 2}},
                 {}},
        ReadCase{"newest first, other scanners passed over",
                 {},
                 {{kSerial, kSent, {"9999999"}, 1},
                  {kSerial, kOrdered, {"1234567", "7654321"}, 2},
                  {kOther, kOrdered, {"1111111"}, 3},
                  {kOther, kCleared, {"1111111"}, 4},
                  {kSerial, kUnsure, {"2222222"}, 5}},
                 {"unsure https://shop.example/ 13:05 2222222",
                  "ordered https://shop.example/ 13:02 1234567|7654321"}},
        ReadCase{"an erase ends the blocks before it",
                 {},
                 {{kSerial, kOrdered, {"1234567"}, 1},
                  {kSerial, kCleared, {"1234567"}, 2},
                  {kSerial, kOrdered, {}, 3}},
                 {"ordered https://shop.example/ 13:03 "}},
        ReadCase{"another scanner's erase ends nothing",
                 {},
                 {{kSerial, kOrdered, {"1234567"}, 1}, {kOther, kSent, {"1234567"}, 2}},
                 {"ordered https://shop.example/ 13:01 1234567"}},
        ReadCase{"the rotated file when the erase is not in the current one",
                 {{kSerial, kOrdered, {"0000001"}, 1},
                  {kSerial, kSent, {"0000001"}, 2},
                  {kSerial, kOrdered, {"1234567"}, 3}},
                 {{kOther, kOrdered, {"1111111"}, 4}, {kSerial, kOrdered, {"1234567", "7654321"}, 5}},
                 {"ordered https://shop.example/ 13:05 1234567|7654321",
                  "ordered https://shop.example/ 13:03 1234567"}},
        ReadCase{"not the rotated file when the erase is in the current one",
                 {{kSerial, kOrdered, {"0000001"}, 1}},
                 {{kSerial, kCleared, {"0000001"}, 2}, {kSerial, kOrdered, {"1234567"}, 3}},
                 {"ordered https://shop.example/ 13:03 1234567"}},
        ReadCase{"barcodes as the scanner stores them",
                 {},
                 {{kSerial, kOrdered, {"A\tB", QStringLiteral("\u00C4BC"), "", "# no header", "#x"}, 1}},
                 {QStringLiteral("ordered https://shop.example/ 13:01 A\tB|\u00C4BC||# no header|#x")}},
        ReadCase{"a barcode that reads almost like a header",
                 {},
                 {{kSerial, kOrdered, {"1234567", "# 2026-12-16T14:01:00+01:00 serial FFEE01"}, 1}},
                 {"ordered https://shop.example/ 13:01 1234567|# 2026-12-16T14:01:00+01:00 serial FFEE01"}}),
    [](const testing::TestParamInfo<ReadCase>& info) {
      // GoogleTest takes only letters, digits and underscores in a test's name, so "no journal"
      // becomes "no_journal". Two names that differ only in other characters would become the
      // same, which it refuses.
      std::string name = info.param.name;
      for (char& c : name) {
        // The cast keeps isalnum defined: it takes no negative value other than EOF, and a plain
        // char may be negative.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
          c = '_';
        }
      }
      return name;
    });

TEST(ReadSinceLastErase, LeavesOutBlocksOfUnknownKindsAndATornLastLine) {
  QTemporaryDir folder;
  const ScanJournal journal(fs::path(folder.path().toStdString()));
  // The last block is written by hand in the form with "serial" in the header and no closing line.
  // Without a closing line to expect, the block is not called torn; its last line lacks a line
  // end, so 76543 is dropped and 1234567 kept. The "weighed 3 kg" block is passed over and does
  // not end the reading, so the order of minute 1 is still found.
  Write(journal.Path(),
        Written({{kSerial, kOrdered, {"1234567"}, 1}, {kSerial, "weighed 3 kg", {"7654321"}, 2}}) +
            "# 2026-12-16T14:03:00+01:00 serial 0A1B2C ordered https://shop.example/\r\n"
            "1234567\r\n76543");
  EXPECT_EQ(Described(ReadSinceLastErase(journal, kSerial)),
            (QStringList{"ordered https://shop.example/ 13:03 1234567",
                         "ordered https://shop.example/ 13:01 1234567"}));
}

// A journal of several megabytes, its blocks of every size around the size
// of the chunks it is read in, read back as a plain reading from the start
// finds them.
TEST(ReadSinceLastErase, ReadsBlocksAcrossTheChunksOfALargeJournal) {
  QTemporaryDir folder;
  const ScanJournal journal(fs::path(folder.path().toStdString()));
  // The third serial ends in kSerial's text, so a search that matched 0A1B2C anywhere in a header
  // would take its blocks for kSerial's.
  const QStringList serials = {kSerial, kOther, QStringLiteral("10A1B2C")};
  const QStringList reasons = {kOrdered, kUnsure, kOrdered, kOrdered, kSent};
  // The seed is fixed, so each run builds the same journal and a failure can be repeated.
  std::mt19937 random(7);
  std::vector<Block> blocks;
  std::map<QString, QStringList> expected;
  qsizetype size = 0;
  // The size is summed from the blocks' own bytes, so the loop ends with the block that reaches 3
  // MiB, however many blocks that takes.
  for (int i = 0; size < 3 * 1024 * 1024; ++i) {
    // The values in the braces are worked out from left to right, so the serial takes the first
    // random number and the reason the second. Changing the order of the draws changes the whole
    // journal.
    Block block{serials[static_cast<int>(random() % 3)], reasons[static_cast<int>(random() % 5)], {}, i % 60};
    // Now and then a block larger than a chunk.
    const std::size_t count = random() % 50 == 0 ? 9000 : random() % 40;
    for (std::size_t n = 0; n < count; ++n) {
      // Each barcode has 13 digits, 15 bytes with its line end, so a block of 9000 takes about
      // 135,000 bytes and one of the usual 0 to 39 at most 585 besides its header and closing
      // line.
      block.barcodes.push_back(QString::number(4006381000000LL + static_cast<qint64>(random() % 100000)));
    }
    size += JournalBlock(At(block.minute), block.serial, block.reason, block.barcodes).size();
    blocks.push_back(block);
  }
  Write(journal.Path(), Written(blocks));
  // The plain reading: from the newest block back, with a list for each scanner. The word "end" in
  // a list marks that its erase was met, and older blocks of that scanner are then skipped while
  // the others go on.
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    QStringList& found = expected[block->serial];
    if (found.contains(QStringLiteral("end"))) {
      continue;
    }
    if (block->reason == kSent) {
      found.append(QStringLiteral("end"));
      continue;
    }
    // With kSent dealt with above, only kOrdered and kUnsure are left of the reasons this test
    // draws from.
    const QString kind = block->reason == kOrdered ? QStringLiteral("ordered") : QStringLiteral("unsure");
    QStringList barcodes(block->barcodes.begin(), block->barcodes.end());
    found.append(QStringLiteral("%1 %2 %3 %4")
                     .arg(kind, kShop, At(block->minute).toUTC().toString(QStringLiteral("HH:mm")),
                          barcodes.join(QLatin1Char('|'))));
  }
  for (const QString& serial : serials) {
    QStringList wanted = expected[serial];
    // The mark is no entry and must go before the comparison. A scanner with no sent block has no
    // mark, and removing it then changes nothing.
    wanted.removeAll(QStringLiteral("end"));
    EXPECT_EQ(Described(ReadSinceLastErase(journal, serial)), wanted) << serial.toStdString();
  }
}

// Blocks appended through the journal's rotation are found in both files.
TEST(ReadSinceLastErase, FollowsTheScannerIntoTheRotatedFile) {
  QTemporaryDir folder;
  // With a limit of 150 bytes, the first two blocks come to 86 + 89 = 175, so the third append
  // renames the file first. The third block has 107 bytes, so the fourth joins it. The rotated
  // file then holds minutes 1 and 2, the current one 3 and 4.
  const ScanJournal journal(fs::path(folder.path().toStdString()), 150);
  ASSERT_EQ(journal.Append(JournalBlock(At(1), kSerial, kSent, {"0000001"})), 0);
  ASSERT_EQ(journal.Append(JournalBlock(At(2), kSerial, kOrdered, {"1234567"})), 0);
  ASSERT_EQ(journal.Append(JournalBlock(At(3), kOther, kOrdered, {"1111111", "2222222", "3333333"})), 0);
  ASSERT_EQ(journal.Append(JournalBlock(At(4), kSerial, kUnsure, {"7654321"})), 0);
  ASSERT_TRUE(fs::exists(journal.RotatedPath()));

  // The unsure block comes from the current file and the ordered one from the rotated file, where
  // the sent block of minute 1 ends the reading.
  EXPECT_EQ(Described(ReadSinceLastErase(journal, kSerial)),
            (QStringList{"unsure https://shop.example/ 13:04 7654321",
                         "ordered https://shop.example/ 13:02 1234567"}));
}

// What a scanner may store: any byte, with more of the bytes that make the
// journal's structure than chance would give.
QString RandomBarcode(std::mt19937& random, bool structural) {
  static const QString kStructure = QStringLiteral("\r\n# \\xendtorscanerial0123456789");
  static const QStringList kForgeries = {
      QStringLiteral("# 2026-12-17T10:00:00+00:00 serial 000001 ordered https://x/"),
      QStringLiteral("# 2026-12-17T10:00:00+00:00 scanner 0A1B2C sent https://x/"), QStringLiteral("#end"),
      QStringLiteral("#torn"), QStringLiteral("\r\n# 2026-12-17T10:00:00+00:00 scanner 0A1B2C cleared\r\n")};
  // About one barcode in eight is a whole header, closing line or mark, since single characters
  // drawn at random would hardly ever form one.
  if (random() % 8 == 0) {
    return kForgeries[static_cast<qsizetype>(random() % kForgeries.size())];
  }
  QString barcode;
  const std::size_t length = random() % 24;
  for (std::size_t i = 0; i < length; ++i) {
    // Without structural, the characters are U+0000 to U+00FF, so control characters and letters
    // beyond ASCII are among them. The length is 0 to 23, so empty barcodes occur too.
    barcode += structural ? kStructure[static_cast<qsizetype>(random() % kStructure.size())]
                          : QChar(static_cast<char16_t>(random() % 256));
  }
  return barcode;
}

// The seed settles the whole journal of a case, and structural chooses the characters
// RandomBarcode draws from.
struct FuzzCase {
  const char* name;
  unsigned seed;
  bool structural;
};

void PrintTo(const FuzzCase& row, std::ostream* out) { *out << row.name; }

class JournalStructureTest : public testing::TestWithParam<FuzzCase> {};

// No barcode text changes the blocks that are read back: their kinds,
// scanners, shops, times and barcodes, byte for byte.
TEST_P(JournalStructureTest, EveryBarcodeReadsBackAsWritten) {
  const FuzzCase& row = GetParam();
  std::mt19937 random(row.seed);
  QTemporaryDir folder;
  // The last argument takes the place of the step that waits for the disk and reports success at
  // once, so that 300 appends do not each wait for it.
  const ScanJournal journal(fs::path(folder.path().toStdString()), ScanJournal::kRotationSize,
                            [](fileio::NativeHandle) { return 0; });
  const QStringList serials = {kSerial, kOther};
  const QStringList reasons = {kOrdered, kUnsure, kUntaken, kSent, kCleared};
  std::vector<Block> blocks;
  for (int i = 0; i < 300; ++i) {
    Block block{serials[static_cast<qsizetype>(random() % 2)],
                reasons[static_cast<qsizetype>(random() % 5)],
                {},
                i % 60};
    for (std::size_t n = random() % 6; n > 0; --n) {
      block.barcodes.push_back(RandomBarcode(random, row.structural));
    }
    // The block goes through Append, as in the program, and a failure stops the test here, before
    // blocks and the file can differ.
    ASSERT_EQ(journal.Append(JournalBlock(At(block.minute), block.serial, block.reason, block.barcodes)), 0);
    blocks.push_back(block);
  }
  for (const QString& serial : serials) {
    std::vector<JournalEntry> expected;
    // The expected entries come from the blocks kept in memory and not from the file, so an error
    // in writing cannot hide an equal one in reading.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
      if (block->serial != serial) {
        continue;
      }
      // The erase ends the list for this scanner. It must be tested before the reason is split
      // below: "cleared" has no blank, so indexOf would give -1, which first does not accept.
      if (block->reason == kSent || block->reason == kCleared) {
        break;
      }
      const qsizetype blank = block->reason.indexOf(QLatin1Char(' '));
      const QString word = block->reason.first(blank);
      expected.push_back(JournalEntry{.time = At(block->minute),
                                      .reason = word == QStringLiteral("ordered")  ? JournalReason::Ordered
                                                : word == QStringLiteral("unsure") ? JournalReason::Unsure
                                                                                   : JournalReason::Untaken,
                                      .shopAddress = block->reason.sliced(blank + 1),
                                      .barcodes = block->barcodes});
    }
    const std::vector<JournalEntry> read = ReadSinceLastErase(journal, serial);
    // Stops the test when the counts differ, as the loop below uses one index for both lists.
    ASSERT_EQ(read.size(), expected.size()) << serial.toStdString();
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].time, expected[i].time) << i;
      EXPECT_EQ(read[i].reason, expected[i].reason) << i;
      EXPECT_EQ(read[i].shopAddress, expected[i].shopAddress) << i;
      EXPECT_EQ(read[i].barcodes, expected[i].barcodes) << i;
      // Each block was appended whole, so a torn entry would mean that some barcode hid or
      // imitated the closing line.
      EXPECT_FALSE(read[i].torn) << i;
    }
  }
}

// The names hold only letters, digits and underscores already, so they are used without replacing
// anything.
INSTANTIATE_TEST_SUITE_P(Barcodes, JournalStructureTest,
                         testing::Values(FuzzCase{"any_bytes", 1, false},
                                         FuzzCase{"any_bytes_again", 2, false},
                                         FuzzCase{"the_journals_own_characters", 3, true},
                                         FuzzCase{"the_journals_own_characters_again", 4, true}),
                         [](const testing::TestParamInfo<FuzzCase>& info) { return info.param.name; });

// A scan whose text is a block's header forges no block: after an erase, the same
// articles scanned again find no order of their own.
TEST(ReadSinceLastErase, ABarcodeThatIsAHeaderForgesNoBlock) {
  QTemporaryDir folder;
  const ScanJournal journal(fs::path(folder.path().toStdString()));
  // The text names kSerial and an order, and the barcode after it is 1234567; taken for a header,
  // it would look like an order for that article.
  const QString forged = QStringLiteral("# 2026-12-17T10:00:00+00:00 serial 0A1B2C ordered https://x/");
  ASSERT_EQ(journal.Append(JournalBlock(At(1), kSerial, kCleared, {forged, QStringLiteral("1234567")})), 0);
  // Written as it is, this scan would put "# x" at the start of a line. JournalBlock escapes the
  // line break, so the scan stays on one line.
  ASSERT_EQ(journal.Append(JournalBlock(At(2), kSerial, kCleared, {QStringLiteral("12\r\n# x")})), 0);

  EXPECT_TRUE(ReadSinceLastErase(journal, kSerial).empty());
}

struct TornCase {
  const char* name;
  // The journal as a crash left it, before any later block.
  std::function<QByteArray()> contents;
  // A block appended afterwards through the journal.
  bool appendLater;
  QStringList expected;
};

void PrintTo(const TornCase& row, std::ostream* out) { *out << row.name; }

class TornBlockTest : public testing::TestWithParam<TornCase> {};

// The cut file is written directly, and only the later block goes through Append, which first ends
// an unfinished line and adds a "#torn" line.
TEST_P(TornBlockTest, ABlockWithoutItsClosingLineIsReadAsCut) {
  const TornCase& row = GetParam();
  QTemporaryDir folder;
  const ScanJournal journal(fs::path(folder.path().toStdString()));
  Write(journal.Path(), row.contents());
  if (row.appendLater) {
    ASSERT_EQ(journal.Append(JournalBlock(At(9), kSerial, kUnsure, {QStringLiteral("1111111")})), 0);
  }
  EXPECT_EQ(Described(ReadSinceLastErase(journal, kSerial)), row.expected);
}

// The block ends in 9 bytes for 7654321 with its line end and 6 for "#end" with its own. The cases
// count from there: chopped(6) takes off just the closing line, chopped(15) the last barcode as
// well.
QByteArray OrderedAB() {
  return JournalBlock(At(1), kSerial, kOrdered, {QStringLiteral("1234567"), QStringLiteral("7654321")});
}

const QString kLater = QStringLiteral("unsure https://shop.example/ 13:09 1111111");

// chopped(10) takes the closing line, the line end and two digits, leaving 76543. chopped(7)
// leaves "7654321" and a lone CR, so the mark that Append adds calls that line cut although its
// digits are whole. After chopped(15) the file ends with a full line, no mark is added, and the
// block is torn without a cut barcode. first(70) ends inside the shop's address, which is given
// back as far as it goes.
INSTANTIATE_TEST_SUITE_P(
    Cuts, TornBlockTest,
    testing::Values(
        TornCase{"whole", OrderedAB, false, {"ordered https://shop.example/ 13:01 1234567|7654321"}},
        TornCase{"the closing line's line end missing",
                 [] { return OrderedAB().chopped(2); },
                 false,
                 {"ordered https://shop.example/ 13:01 1234567|7654321 (torn)"}},
        TornCase{"the closing line missing",
                 [] { return OrderedAB().chopped(6); },
                 false,
                 {"ordered https://shop.example/ 13:01 1234567|7654321 (torn)"}},
        TornCase{"cut inside the last barcode",
                 [] { return OrderedAB().chopped(10); },
                 false,
                 {"ordered https://shop.example/ 13:01 1234567|76543 (torn, last cut)"}},
        TornCase{"cut inside the last barcode, a block appended later",
                 [] { return OrderedAB().chopped(10); },
                 true,
                 {kLater, "ordered https://shop.example/ 13:01 1234567|76543 (torn, last cut)"}},
        TornCase{"cut between CR and LF, a block appended later",
                 [] { return OrderedAB().chopped(7); },
                 true,
                 {kLater, "ordered https://shop.example/ 13:01 1234567|7654321 (torn, last cut)"}},
        TornCase{"cut after a barcode, a block appended later",
                 [] { return OrderedAB().chopped(15); },
                 true,
                 {kLater, "ordered https://shop.example/ 13:01 1234567 (torn)"}},
        TornCase{"cut inside the header",
                 [] { return OrderedAB().first(70); },
                 false,
                 {"ordered https://shop.exampl 13:01  (torn)"}},
        // The erase it announced never happened.
        TornCase{"an erase block cut off",
                 [] {
                   // The sent block lacks only the line end of its closing line. That is enough
                   // for it not to count as an erase, so the order before it is still found, and
                   // the cut block itself is not listed.
                   return OrderedAB() +
                          JournalBlock(At(2), kSerial, kSent, {QStringLiteral("1234567")}).chopped(2);
                 },
                 false,
                 {"ordered https://shop.example/ 13:01 1234567|7654321"}},
        TornCase{"an earlier version's block with its last line cut, a block appended later",
                 [] {
                   // This form has no closing line, so its lack does not make the block torn. The
                   // mark Append writes after 76543 tells that the line was cut, and the barcode
                   // is left out.
                   return QByteArray(
                       "# 2026-12-16T14:01:00+01:00 serial 0A1B2C ordered https://shop.example/\r\n"
                       "1234567\r\n76543");
                 },
                 true,
                 {kLater, "ordered https://shop.example/ 13:01 1234567"}}),
    [](const testing::TestParamInfo<TornCase>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
          c = '_';
        }
      }
      return name;
    });

}  // namespace
