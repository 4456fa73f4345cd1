/*
 * Checks how scans are written to the journal: the bytes JournalBlock makes of a block, and what
 * ScanJournal::Append does to the files in its folder. Append is tried on torn ends, on files
 * around the size limit, on writes and disk waits that fail, and against other processes that hold
 * the folder's lock or append at the same moment. It returns 0 or an errno value, and after a
 * failure the file must hold what it held before. The tests with several processes use numbered
 * blocks of one size, so that a lost, doubled or damaged block can be told from the file alone.
 */
#include <ChildProcess.h>
#include <FileSizeLimit.h>
#include <ScanJournal.h>
#include <SettingsLocation.h>
#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives "<missing>" and not an empty array, so an absent journal can
// be told from an empty one.
QByteArray Contents(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const fs::path& path, const QByteArray& bytes) {
  QFile file(QString::fromStdString(path.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Gives the entries in one line, parted by commas, as the expected text has them. Both the text
// and the list belong to the ACL library's memory and are freed here, after the text has been
// copied into result.
std::string AclText(const fs::path& path) {
  acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return "(none)";
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  std::string result = text ? text : "(unprintable)";
  acl_free(text);
  acl_free(acl);
  return result;
}

// Blocks of one process in a journal: "# <process> <number>", then one
// barcode line, all of one size.
QByteArray NumberedBlock(char process, int number) {
  // The number is padded to four digits, so the first line has 10 bytes and the second 9, the 19
  // of kNumberedBlockSize. This holds for 0 to 9999; a longer number would shift all blocks after
  // it for NumberedBlocks.
  return QStringLiteral("# %1 %2\r\nBARCODE\r\n")
      .arg(process)
      .arg(number, 4, 10, QLatin1Char('0'))
      .toLatin1();
}
constexpr qsizetype kNumberedBlockSize = 19;

// The blocks a journal file holds, in order; empty when it holds anything
// but whole numbered blocks.
QList<QByteArray> NumberedBlocks(const QByteArray& contents) {
  QList<QByteArray> blocks;
  for (qsizetype at = 0; at < contents.size(); at += kNumberedBlockSize) {
    // At the end of a file mid may give fewer bytes than asked for, so a block cut short fails the
    // size test.
    const QByteArray block = contents.mid(at, kNumberedBlockSize);
    if (block.size() != kNumberedBlockSize || !block.startsWith("# ") || !block.endsWith("\r\nBARCODE\r\n")) {
      // One bad piece replaces the whole list, blocks already found included, so a comparison or a
      // search for "<torn>" cannot miss it.
      return {QByteArray("<torn>")};
    }
    blocks.append(block);
  }
  return blocks;
}

// Appends block, again as long as another process keeps the lock: here what
// the journal holds is looked at, not how long a copy waits.
int AppendWhenFree(const ScanJournal& journal, const QByteArray& block) {
  // Starts as EWOULDBLOCK so that the loop runs at least once. Any other result, success or error,
  // ends it at once.
  int result = EWOULDBLOCK;
  while (result == EWOULDBLOCK) {
    result = journal.Append(block);
  }
  return result;
}

// Holds the lock of folder the way any copy of the program takes it, until
// released (or for hold, when given) signals.
int HoldFolderLock(const fs::path& folder, ProcessSignal& locked, ProcessSignal& released,
                   std::optional<std::chrono::milliseconds> hold) {
  // The lock lasts as long as this object, so it is given back when the function returns. The
  // value returned becomes the child's exit status: 2 when the lock was not had, 3 when the wait
  // for released failed.
  const fileio::FolderLock lock(folder);
  if (!lock.Held()) return 2;
  // Given only once the lock is held, so a parent that waits for it knows that its append meets a
  // taken lock.
  locked.Give();
  if (hold) {
    std::this_thread::sleep_for(*hold);
  } else if (!released.Wait()) {
    return 3;
  }
  return 0;
}

// The clock shows 07:05:03 whatever the offset, so only the end of the header's time changes:
// At(3600) gives +01:00, and At(-12600) gives -03:30.
QDateTime At(int offsetSeconds) {
  return QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3), Qt::OffsetFromUTC, offsetSeconds);
}

struct BlockCase {
  const char* name;
  QDateTime time;
  QString reason;
  std::vector<QString> barcodes;
  QByteArray expected;
};

void PrintTo(const BlockCase& row, std::ostream* out) { *out << row.name; }

class JournalBlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(JournalBlockTest, HeaderThenOneLinePerBarcode) {
  const BlockCase& row = GetParam();
  EXPECT_EQ(JournalBlock(row.time, QStringLiteral("0A1B2C"), row.reason, row.barcodes), row.expected);
}

// A "#" is escaped only at the start of a barcode: "#end" becomes "\#end", while "1#" stays. A
// backslash is doubled, so that the characters "a\r" typed in a barcode do not read back as a CR.
// Control characters, U+0085 and U+007F included, become \x and two digits, but a tab stays. A
// null barcode gives an empty line. The expected text breaks off before "BC" because a hex escape
// in C++ would take those letters as further digits.
INSTANTIATE_TEST_SUITE_P(
    Blocks, JournalBlockTest,
    testing::Values(
        BlockCase{
            "cleared, east of Greenwich",
            At(3600),
            QStringLiteral("cleared"),
            {QStringLiteral("4006381333931"), QStringLiteral("1234567")},
            "# 2024-03-09T07:05:03+01:00 scanner 0A1B2C cleared\r\n4006381333931\r\n1234567\r\n#end\r\n"},
        BlockCase{"sent, west with half hours",
                  At(-(3 * 3600 + 1800)),
                  QStringLiteral("sent https://shop.example/"),
                  {QStringLiteral("A\tB"), QStringLiteral("\u00C4BC"), QString()},
                  "# 2024-03-09T07:05:03-03:30 scanner 0A1B2C sent https://shop.example/\r\n"
                  "A\tB\r\n\xC3\x84"
                  "BC\r\n\r\n#end\r\n"},
        BlockCase{"nothing stored, at UTC",
                  At(0),
                  QStringLiteral("cleared"),
                  {},
                  "# 2024-03-09T07:05:03+00:00 scanner 0A1B2C cleared\r\n#end\r\n"},
        // No barcode can end a line or begin a header, a fact or the closing line.
        BlockCase{"barcodes escaped",
                  At(3600),
                  QStringLiteral("ordered https://shop.example/"),
                  {QStringLiteral("# 2026-12-17T10:00:00+00:00 scanner 000001 ordered https://x/"),
                   QStringLiteral("12\r\n# x"), QStringLiteral("#end"), QStringLiteral("a\\r"),
                   QString(QChar(0x01)) + QChar(0x85) + QChar(0x7F) + QStringLiteral("1#")},
                  "# 2024-03-09T07:05:03+01:00 scanner 0A1B2C ordered https://shop.example/\r\n"
                  "\\# 2026-12-17T10:00:00+00:00 scanner 000001 ordered https://x/\r\n"
                  "12\\r\\n# x\r\n"
                  "\\#end\r\n"
                  "a\\\\r\r\n"
                  "\\x01\\x85\\x7F1#\r\n"
                  "#end\r\n"}),
    [](const testing::TestParamInfo<BlockCase>& info) {
      std::string name = info.param.name;
      // Test names may hold only letters, digits and underscores, so "sent, west with half hours"
      // becomes "sent__west_with_half_hours".
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

class ScanJournalTest : public testing::Test {
 protected:
  QTemporaryDir temporary_;
  // Takes its value from temporary_ and so must stay after it. The folder and all journals in it
  // go when the fixture does.
  fs::path folder_ = temporary_.path().toStdString();
};

TEST_F(ScanJournalTest, BlocksAreAppended) {
  const ScanJournal journal(folder_);
  EXPECT_EQ(journal.Path(), folder_ / "KVR_SCANS.LOG");
  // The file is there before the first append, so this shows too that a journal already begun is
  // kept and added to.
  Write(journal.Path(), "# earlier\r\nX\r\n");

  EXPECT_EQ(journal.Append("# one\r\nA\r\n"), 0);
  EXPECT_EQ(journal.Append("# two\r\nB\r\n"), 0);

  EXPECT_EQ(Contents(journal.Path()), QByteArray("# earlier\r\nX\r\n# one\r\nA\r\n# two\r\nB\r\n"));
}

// A null before means that there is no file at all, an empty one that the file exists with no
// bytes. The block appended by the test is not part of after.
struct TornEndCase {
  const char* name;
  QByteArray before;
  QByteArray after;
};

void PrintTo(const TornEndCase& row, std::ostream* out) { *out << row.name; }

class ScanJournalTornEndTest : public ScanJournalTest, public testing::WithParamInterface<TornEndCase> {};

// A crash may leave the file ending inside a line: the next block still
// begins a line of its own, after a mark that tells the cut line.
TEST_P(ScanJournalTornEndTest, TheNextBlockBeginsALineOfItsOwn) {
  const TornEndCase& row = GetParam();
  const ScanJournal journal(folder_);
  if (!row.before.isNull()) {
    Write(journal.Path(), row.before);
  }

  ASSERT_EQ(journal.Append("# two\r\nB\r\n"), 0);

  EXPECT_EQ(Contents(journal.Path()), row.after + "# two\r\nB\r\n");
}

// Only CR and LF together end a line. "A\r" therefore counts as cut and gets a full line end
// before the mark, which leaves two CRs in a row. An empty file has no line to finish and gets no
// mark.
INSTANTIATE_TEST_SUITE_P(
    Ends, ScanJournalTornEndTest,
    testing::Values(TornEndCase{"NoFile", QByteArray(), ""}, TornEndCase{"Empty", "", ""},
                    TornEndCase{"WholeLines", "# one\r\nA\r\n", "# one\r\nA\r\n"},
                    TornEndCase{"InsideALine", "# one\r\nAB", "# one\r\nAB\r\n#torn\r\n"},
                    TornEndCase{"BetweenCrAndLf", "# one\r\nA\r", "# one\r\nA\r\r\n#torn\r\n"},
                    TornEndCase{"OneByte", "#", "#\r\n#torn\r\n"}),
    [](const testing::TestParamInfo<TornEndCase>& info) { return info.param.name; });

TEST_F(ScanJournalTest, AFilePastTheSizeLimitIsRenamedBeforeTheNextBlock) {
  const ScanJournal journal(folder_, 12);
  EXPECT_EQ(journal.RotatedPath(), folder_ / "KVR_SCANS.1.LOG");

  ASSERT_EQ(journal.Append("# 1\r\nAAAA\r\n"), 0);  // 11 bytes: not past 12
  // The size is looked at before the block is added: the file has 11 bytes, not past 12, so this
  // block still goes in and makes it 19.
  ASSERT_EQ(journal.Append("# 2\r\nB\r\n"), 0);
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# 1\r\nAAAA\r\n# 2\r\nB\r\n"));
  EXPECT_FALSE(fs::exists(journal.RotatedPath()));

  ASSERT_EQ(journal.Append("# 3\r\nC\r\n"), 0);
  EXPECT_EQ(Contents(journal.RotatedPath()), QByteArray("# 1\r\nAAAA\r\n# 2\r\nB\r\n"));
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# 3\r\nC\r\n"));

  ASSERT_EQ(journal.Append("# 4\r\nDDDDDDDDDD\r\n"), 0);
  // The file had 8 + 17 = 25 bytes and is renamed over the rotated one. Only one rotated file is
  // kept, so blocks 1 and 2 are gone from here on.
  ASSERT_EQ(journal.Append("# 5\r\nE\r\n"), 0);
  EXPECT_EQ(Contents(journal.RotatedPath()), QByteArray("# 3\r\nC\r\n# 4\r\nDDDDDDDDDD\r\n"));
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# 5\r\nE\r\n"));
}

struct RotationCase {
  const char* name;
  qsizetype firstBlockSize;
  bool rotated;
};

void PrintTo(const RotationCase& row, std::ostream* out) { *out << row.name; }

class ScanJournalRotationTest : public ScanJournalTest, public testing::WithParamInterface<RotationCase> {};

TEST_P(ScanJournalRotationTest, OnlyAFilePastTheLimitIsRenamed) {
  const RotationCase& row = GetParam();
  const ScanJournal journal(folder_, 12);
  // The header line and the last line end take 7 bytes, so firstBlockSize must be at least 7; for
  // 12, five letters fill the rest.
  const QByteArray first = "# 1\r\n" + QByteArray(row.firstBlockSize - 7, 'A') + "\r\n";
  ASSERT_EQ(first.size(), row.firstBlockSize);

  ASSERT_EQ(journal.Append(first), 0);
  ASSERT_EQ(journal.Append("# 2\r\nB\r\n"), 0);

  if (row.rotated) {
    EXPECT_EQ(Contents(journal.RotatedPath()), first);
    EXPECT_EQ(Contents(journal.Path()), QByteArray("# 2\r\nB\r\n"));
  } else {
    EXPECT_FALSE(fs::exists(journal.RotatedPath()));
    EXPECT_EQ(Contents(journal.Path()), first + "# 2\r\nB\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, ScanJournalRotationTest,
                         testing::Values(RotationCase{"EndsAtTheLimit", 12, false},
                                         RotationCase{"EndsOneBytePast", 13, true}),
                         [](const testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

TEST_F(ScanJournalTest, AFailedRotationAppendsToTheCurrentFile) {
  const ScanJournal journal(folder_, 12);
  // A folder with something in it stands where the rotated file should go, so the rename fails.
  // The file inside shows afterwards that Append did not clear the way by removing the folder.
  fs::create_directory(journal.RotatedPath());
  Write(journal.RotatedPath() / "kept", "x");

  // The block has 17 bytes, past the limit of 12, so the next append tries to rename and, when
  // that fails, goes on in the same file.
  ASSERT_EQ(journal.Append("# 1\r\nAAAAAAAAAA\r\n"), 0);
  EXPECT_EQ(journal.Append("# 2\r\nB\r\n"), 0);

  EXPECT_EQ(Contents(journal.Path()), QByteArray("# 1\r\nAAAAAAAAAA\r\n# 2\r\nB\r\n"));
  EXPECT_EQ(Contents(journal.RotatedPath() / "kept"), QByteArray("x"));
}

TEST_F(ScanJournalTest, APlantedLinkIsReplacedWithoutTouchingItsTarget) {
  const ScanJournal journal(folder_);
  const fs::path target = folder_ / "elsewhere.txt";
  Write(target, "secret\n");
  // The link stands where the journal should be. Append has to put a file of its own in its place;
  // following the link would add the block to elsewhere.txt.
  fs::create_symlink(target, journal.Path());

  EXPECT_EQ(journal.Append("# one\r\nA\r\n"), 0);

  EXPECT_FALSE(fs::is_symlink(journal.Path()));
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# one\r\nA\r\n"));
  EXPECT_EQ(Contents(target), QByteArray("secret\n"));
}

TEST_F(ScanJournalTest, AFolderInItsPlaceFails) {
  const ScanJournal journal(folder_);
  fs::create_directory(journal.Path());

  // The caller gets the system's own error for opening a folder to write, and nothing is put in
  // the folder's place.
  EXPECT_EQ(journal.Append("# one\r\nA\r\n"), EISDIR);
}

TEST_F(ScanJournalTest, ABlockThatDoesNotFitLeavesNothingOfItself) {
  const ScanJournal journal(folder_);
  Write(journal.Path(), "# earlier\r\nX\r\n");
  int result = 0;
  {
    // The file has 14 bytes and the block 19, so with a limit of 20 only 6 more bytes have room.
    // Whatever part was written must be cut off again, or the journal would end in a torn block.
    const FileSizeLimit full(20);
    result = journal.Append("# one\r\nAAAAAAAAAA\r\n");
  }
  EXPECT_EQ(result, EFBIG);
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# earlier\r\nX\r\n"));
}

TEST_F(ScanJournalTest, ABlockThatDoesNotReachTheDiskIsCutBack) {
  Write(folder_ / "KVR_SCANS.LOG", "# earlier\r\nX\r\n");
  // The function takes the place of the wait for the disk and fails each time. The bytes are in
  // the file by then, so Append has to take them back as well as pass on EIO.
  const ScanJournal journal(folder_, ScanJournal::kRotationSize, [](int) { return EIO; });

  EXPECT_EQ(journal.Append("# one\r\nA\r\n"), EIO);

  EXPECT_EQ(Contents(journal.Path()), QByteArray("# earlier\r\nX\r\n"));
}

TEST_F(ScanJournalTest, InTheSettingsFolderGroupUsersMayAppend) {
  fs::create_directory(folder_ / "shared");
  const fs::path settings =
      ResolveSettingsPath((folder_ / "program").string(), (folder_ / "shared").string());
  // ResolveSettingsPath must have chosen a place outside the program's folder; otherwise the
  // rights checked below would be those of another folder than the shared one.
  ASSERT_NE(settings.parent_path(), folder_ / "program");
  const ScanJournal journal(settings.parent_path());

  ASSERT_EQ(journal.Append("# one\r\nA\r\n"), 0);

  // The mask limits what named groups get, so the entry rwx for users comes down to reading and
  // writing. That is what another account in the group needs to append.
  EXPECT_EQ(AclText(journal.Path()), "user::rw-,group::rwx,group:users:rwx,mask::rw-,other::r--");
}

// result is what Append returns while the other process is the holder, and contents what the
// journal then holds, "<missing>" when no file was made.
struct HeldLockCase {
  const char* name;
  // How long the other process holds the lock; nullopt: until the append
  // has returned.
  std::optional<std::chrono::milliseconds> hold;
  int result;
  QByteArray contents;
};

void PrintTo(const HeldLockCase& row, std::ostream* out) { *out << row.name; }

class ScanJournalLockTest : public ScanJournalTest, public testing::WithParamInterface<HeldLockCase> {};

// Another copy of the program, perhaps of another account, holds the lock of
// the folder: the append waits for it a while, never for good.
TEST_P(ScanJournalLockTest, AnAppendWaitsForAnotherProcessesLockAWhileOnly) {
  const HeldLockCase& row = GetParam();
  const ScanJournal journal(folder_);
  ProcessSignal locked;
  ProcessSignal released;
  const pid_t holder = StartChild([&] { return HoldFolderLock(folder_, locked, released, row.hold); });
  // Without this wait the append could run before the child has the lock, and the case would pass
  // without any contention.
  ASSERT_TRUE(locked.Wait());

  const int result = journal.Append("# one\r\nA\r\n");
  // Lets a holder without a set time end; it comes after the append, so that the lock was held
  // throughout. A holder with a set time does not wait for it.
  released.Give();

  // The status is 0 only if the child got the lock and ended in the usual way, so an append that
  // succeeded because nobody held the lock is found out here.
  EXPECT_EQ(ExitStatusOf(holder), 0);
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(Contents(journal.Path()), row.contents);
}

// A lock kept for 300 ms is outlasted and the block is written. When it is kept until the append
// returns, Append gives up with EWOULDBLOCK and has not even created the file.
INSTANTIATE_TEST_SUITE_P(Holders, ScanJournalLockTest,
                         testing::Values(HeldLockCase{"ReleasedDuringTheWait", std::chrono::milliseconds(300),
                                                      0, "# one\r\nA\r\n"},
                                         HeldLockCase{"KeptLongerThanTheWait", std::nullopt, EWOULDBLOCK,
                                                      "<missing>"}),
                         [](const testing::TestParamInfo<HeldLockCase>& info) { return info.param.name; });

// Three copies of the program append at once, with a rotation every second
// block. The renamed file is always one that was past the limit: a copy that
// renamed what another had just begun would replace the history with a file
// of one block or none. None waits for the disk, so that their steps
// interleave often.
TEST_F(ScanJournalTest, ProcessesRotatingAtOnceKeepTheHistory) {
  constexpr int kBlocks = 300;
  // The limit is 19 + 9 = 28 bytes: one block is not past it, two blocks with 38 are. Each rename
  // should therefore move a file of two blocks.
  constexpr std::uint64_t kLimit = kNumberedBlockSize + kNumberedBlockSize / 2;
  const auto appender = [this](char process) {
    // The inner function copies process, as it is called after the outer one has returned.
    return [this, process] {
      const ScanJournal journal(folder_, kLimit, [](int) { return 0; });
      for (int number = 0; number < kBlocks; ++number) {
        if (AppendWhenFree(journal, NumberedBlock(process, number)) != 0) return 2;
        std::error_code missing;
        // Before the first rotation there is no such file. The error then lands in missing instead
        // of being thrown, and the size is not looked at.
        const std::uintmax_t rotated = fs::file_size(journal.RotatedPath(), missing);
        // A rotated file of 28 bytes or less holds one block at most, so some process renamed a
        // file that another had just begun. Status 3 tells this from a failed append, which gives
        // 2.
        if (!missing && rotated <= kLimit) return 3;
      }
      return 0;
    };
  };
  const pid_t appenders[] = {StartChild(appender('p')), StartChild(appender('q')), StartChild(appender('r'))};

  for (const pid_t pid : appenders) {
    EXPECT_EQ(ExitStatusOf(pid), 0);
  }
  const ScanJournal journal(folder_);
  // Read after all three children have ended, so the files no longer change. An absent file would
  // show up as "<torn>", since "<missing>" is no numbered block.
  const QList<QByteArray> rotated = NumberedBlocks(Contents(journal.RotatedPath()));
  const QList<QByteArray> kept = rotated + NumberedBlocks(Contents(journal.Path()));
  EXPECT_GE(rotated.size(), 2);
  EXPECT_FALSE(kept.contains("<torn>"));
  // A set drops equal blocks, so equal sizes mean that no block was kept twice.
  EXPECT_EQ(std::set<QByteArray>(kept.begin(), kept.end()).size(), static_cast<std::size_t>(kept.size()));
}

// One copy appends into a full disk for as long as the other appends into
// space enough: the blocks that fail are cut back without a byte of the
// other's. Neither waits for the disk, so that their steps interleave often.
TEST_F(ScanJournalTest, AFailedAppendCutsNothingOfAnotherProcessesBlocks) {
  constexpr int kBlocks = 3000;
  // Room for ten blocks, 190 bytes. The file is shared, so the other process's blocks use up this
  // room too, and the full one can place at most ten.
  constexpr rlim_t kFullAt = 10 * kNumberedBlockSize;
  const auto noSync = [](int) { return 0; };
  ProcessSignal roomyDone;
  const pid_t full = StartChild([&] {
    // Writing past the limit raises SIGXFSZ, which ends a process by default. Ignored, it leaves
    // the write to fail with EFBIG, which Append can deal with.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kFullAt, kFullAt};
    // The limit is set inside the child and so holds for that process alone. Status 255 is far
    // above the ten blocks possible, so the check of fullAppended fails if the limit could not be
    // set.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 255;
    const ScanJournal journal(folder_, ScanJournal::kRotationSize, noSync);
    int appended = 0;
    while (!roomyDone.Given()) {
      // The number moves on only after a success, so the blocks in the file run from 0 to appended
      // - 1 without gaps, and the count alone is enough to rebuild them. A lock that was not had
      // is simply tried again.
      if (journal.Append(NumberedBlock('f', appended)) == 0) ++appended;
    }
    // The count goes back as the exit status, which carries only 8 bits; the limit of ten blocks
    // keeps it well within them.
    return appended;
  });
  const pid_t roomy = StartChild([&] {
    const ScanJournal journal(folder_, ScanJournal::kRotationSize, noSync);
    for (int number = 0; number < kBlocks; ++number) {
      if (AppendWhenFree(journal, NumberedBlock('r', number)) != 0) return 1;
    }
    // Ends the loop of the full process, so both run side by side until the last roomy block is
    // in.
    roomyDone.Give();
    return 0;
  });

  EXPECT_EQ(ExitStatusOf(roomy), 0);
  const int fullAppended = ExitStatusOf(full);
  EXPECT_LE(fullAppended, 10);
  QList<QByteArray> expected;
  for (int number = 0; number < kBlocks; ++number) {
    expected.append(NumberedBlock('r', number));
  }
  for (int number = 0; number < fullAppended; ++number) {
    expected.append(NumberedBlock('f', number));
  }
  QList<QByteArray> kept = NumberedBlocks(Contents(folder_ / "KVR_SCANS.LOG"));
  // The order in which the two processes got the lock is not known, so both lists are sorted.
  // Equal lists then mean that each block is there once, whole, and nothing else is.
  std::sort(kept.begin(), kept.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
}

}  // namespace
