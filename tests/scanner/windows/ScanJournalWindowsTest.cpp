/*
 * Exercises ScanJournal on a real Windows file system: syncing, cutting back, rotation, error
 * texts and links. The journal takes its folder, a rotation size and a sync function, and the
 * tests replace the last two to observe or force what is otherwise hard to reach. Append returns 0
 * or a system error code, which SystemErrorText turns into the German wording checked here.
 * Expected contents are rebuilt with Block and compared byte for byte.
 */
#include <FileIo.h>
#include <ScanJournal.h>
#include <ScannerNotices.h>
#include <WindowsTempFolder.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <QDateTime>
#include <QTimeZone>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on the disk; a file that cannot be opened reads as an
// empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Finds the file behind the handle given to the sync function. The DOS form of the name carries a
// "\\?\" prefix, so callers compare file names rather than whole paths.
fs::path PathOfHandle(fileio::NativeHandle handle) {
  wchar_t name[MAX_PATH * 4] = {};
  const DWORD length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(handle), name, std::size(name),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return fs::path(std::wstring(name, length));
}

// The fixed time and serial number make repeated calls with one barcode give the same bytes, so a
// test can rebuild what it appended.
QByteArray Block(const char* barcode) {
  return JournalBlock(QDateTime(QDate(2026, 3, 2), QTime(9, 30), QTimeZone(3600)), QStringLiteral("0A1B2C3D"),
                      QStringLiteral("cleared"), {QString::fromLatin1(barcode)});
}

class ScanJournalWindowsTest : public testing::Test {
 protected:
  WindowsTempFolder folder_;
};

TEST_F(ScanJournalWindowsTest, EachBlockIsOnTheDiskWhenAppendReturns) {
  struct Sync {
    fs::path file;
    std::string contents;
  };
  std::vector<Sync> syncs;
  // Reads the file at the moment of the sync, which proves that the block was written before the
  // sync was requested and not merely by the time Append returned.
  const ScanJournal journal(folder_.Path(), ScanJournal::kRotationSize, [&syncs](fileio::NativeHandle file) {
    const fs::path path = PathOfHandle(file);
    syncs.push_back({path, ReadBytes(path)});
    return fileio::SyncToDisk(file);
  });

  ASSERT_EQ(journal.Append(Block("A")), 0);
  ASSERT_EQ(journal.Append(Block("B")), 0);

  const std::string both = Block("A").toStdString() + Block("B").toStdString();
  EXPECT_EQ(ReadBytes(journal.Path()), both);
  ASSERT_EQ(syncs.size(), 2u);
  EXPECT_EQ(syncs[0].file.filename(), journal.Path().filename());
  EXPECT_EQ(syncs[0].contents, Block("A").toStdString());
  EXPECT_EQ(syncs[1].contents, both);
}

TEST_F(ScanJournalWindowsTest, ABlockThatDoesNotReachTheDiskIsCutBack) {
  const ScanJournal kept(folder_.Path());
  ASSERT_EQ(kept.Append(Block("A")), 0);
  int failures = 0;
  const ScanJournal full(folder_.Path(), ScanJournal::kRotationSize, [&failures](fileio::NativeHandle file) {
    // Only the first sync fails; later ones go through, so the forced error cannot disturb a
    // further sync.
    return ++failures == 1 ? static_cast<int>(ERROR_DISK_FULL) : fileio::SyncToDisk(file);
  });

  const int error = full.Append(Block("B"));

  EXPECT_EQ(error, static_cast<int>(ERROR_DISK_FULL));
  EXPECT_EQ(SystemErrorText(error), QStringLiteral("der Datenträger ist voll"));
  // Block A, written earlier by another journal object, must survive while the failed block B
  // leaves no trace.
  EXPECT_EQ(ReadBytes(full.Path()), Block("A").toStdString());
}

TEST_F(ScanJournalWindowsTest, AFullJournalMovesAsideBeforeTheNextBlock) {
  // Ten bytes are less than one block, so the second and third Append each find a full journal.
  const ScanJournal journal(folder_.Path(), 10);
  ASSERT_EQ(journal.Append(Block("A")), 0);
  ASSERT_EQ(journal.Append(Block("B")), 0);
  EXPECT_EQ(ReadBytes(journal.RotatedPath()), Block("A").toStdString());
  EXPECT_EQ(ReadBytes(journal.Path()), Block("B").toStdString());
  ASSERT_EQ(journal.Append(Block("C")), 0);
  // Block A is gone from both files: rotating again replaces the earlier rotated file.
  EXPECT_EQ(ReadBytes(journal.RotatedPath()), Block("B").toStdString());
  EXPECT_EQ(ReadBytes(journal.Path()), Block("C").toStdString());
}

TEST_F(ScanJournalWindowsTest, FailuresAreNamedInWords) {
  // A directory under the journal's name keeps Append from opening a file there.
  fs::create_directory(folder_.Path() / L"KVR_SCANS.LOG");
  int error = ScanJournal(folder_.Path()).Append(Block("A"));
  EXPECT_EQ(SystemErrorText(error), QStringLiteral("an seiner Stelle liegt keine gewöhnliche Datei"))
      << error;

  error = ScanJournal(folder_.Path() / L"fehlt").Append(Block("A"));
  EXPECT_EQ(SystemErrorText(error), QStringLiteral("der Ordner fehlt")) << error;

  // Needs its own folder, since the journal's name in folder_ is now taken by a directory.
  const fs::path free = folder_.Path() / L"frei";
  fs::create_directory(free);
  // Stays held until the test ends, so Append has to give up waiting. No journal file may have
  // been created by then.
  const fileio::FolderLock otherProgram(free);
  ASSERT_TRUE(otherProgram.Held());
  error = ScanJournal(free).Append(Block("A"));
  EXPECT_EQ(SystemErrorText(error),
            QStringLiteral("ein anderes Programm hielt den Ordner zu lange gesperrt"));
  EXPECT_FALSE(fs::exists(free / L"KVR_SCANS.LOG"));
}

// The folder is open to every local user: a link there must not carry the
// scans elsewhere.
TEST_F(ScanJournalWindowsTest, ALinkInTheJournalsPlaceIsReplacedByAFile) {
  const fs::path elsewhere = folder_.Path() / L"elsewhere.log";
  std::ofstream(elsewhere) << "fremd";
  const ScanJournal journal(folder_.Path());
  // Skips both when the link is refused and when the call reports success but nothing is found at
  // the path.
  if (!CreateSymbolicLinkW(journal.Path().c_str(), elsewhere.c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      GetFileAttributesW(journal.Path().c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "this system makes no links";
  }
  ASSERT_EQ(journal.Append(Block("A")), 0);
  EXPECT_EQ(ReadBytes(elsewhere), "fremd");
  // GetFileAttributesW describes a link itself, not its target, so a link still in place would
  // show the reparse flag.
  EXPECT_EQ(GetFileAttributesW(journal.Path().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(ReadBytes(journal.Path()), Block("A").toStdString());
}

}  // namespace
