/*
 * Checks on Windows how settings are replaced, synced, locked and read, partly through CIniFile
 * and partly through the fileio functions beneath it. The fixture works in a folder with a
 * non-ASCII name, and the tests compare the disk through their own binary helpers, so they do not
 * rely on the code they test. For the case of a file held open elsewhere, a helper program keeps
 * the settings open while a write runs. Tests that need links are skipped where the system cannot
 * make them.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CIniFile.h"
#include "FileIo.h"
#include "LinkedFolderWindows.h"
#include "WindowsTempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// path::string() would convert to the system's code page on Windows. u8string() keeps UTF-8 but
// has its own character type, so the bytes are copied over one by one.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string ReadBytes(const fs::path& path) {
  // Without binary mode the stream would turn CRLF into LF and hide changed line ends. A file that
  // cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary that closes at the end of this statement, so no handle of the test
  // is left open when the code under test replaces the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names come in no fixed order, so a caller that compares the whole list has to sort it first.
// The lock file is included.
std::vector<std::wstring> NamesIn(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().wstring());
  }
  return names;
}

// The name of the file an open handle stands for.
fs::path PathOfHandle(fileio::NativeHandle handle) {
  wchar_t name[MAX_PATH * 4] = {};
  // The path comes back in its long form with a prefix in front, so it is fit for comparing the
  // file name but not the whole path with one the test built.
  const DWORD length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(handle), name, std::size(name),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return fs::path(std::wstring(name, length));
}

// Makes a link, or says why the system cannot: Wine, for one, makes none.
bool MakeLink(const fs::path& link, const fs::path& target, DWORD flags) {
  // Success of the call is not enough: the attributes are read too, to see that an entry really
  // exists. They are those of the link itself, so a missing target does not count as a failure.
  return CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
         GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each path is built from the member above it, so their order matters. SetUp makes only the
// folder; the settings file does not exist until a test writes it.
class FileIoWindowsTest : public testing::Test {
 protected:
  WindowsTempFolder temporary_;
  // Paths pass as UTF-8, whatever the system's code page.
  fs::path folder_ = temporary_.Path() / L"Einstellungen f\u00FCr alle";
  fs::path settings_ = folder_ / L"KVR_APPL.INI";

  void SetUp() override { fs::create_directory(folder_); }
};

TEST_F(FileIoWindowsTest, AWriteReplacesOneLineAndKeepsEveryOtherByte) {
  WriteBytes(settings_, "; Praxis\r\n[GLOBAL]\r\nUSERNAME_INPUT=alt\r\nTIMEOUT=250\r\n");
  CIniFile ini;
  ini.SetFileName(Utf8(settings_));
  ASSERT_TRUE(ini.WriteString("USERNAME_INPUT", "Praxis M\xC3\xBCller"));
  // In the ANSI code page (Windows-1252 here), as the earlier version reads it.
  EXPECT_EQ(ReadBytes(settings_),
            "; Praxis\r\n[GLOBAL]\r\nUSERNAME_INPUT=Praxis M\xFCller\r\nTIMEOUT=250\r\n");
  // Reading converts back: the single byte FC in the file returns as the two UTF-8 bytes C3 BC.
  EXPECT_EQ(ini.GetString("USERNAME_INPUT"), "Praxis M\xC3\xBCller");
  EXPECT_EQ(ini.GetInt("TIMEOUT", 1000), 250);

  // The replacement leaves no temporary file, only the lock file beside.
  std::vector<std::wstring> names = NamesIn(folder_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"KVR_APPL.INI", L"KVR_APPL.INI.lock"}));
}

TEST_F(FileIoWindowsTest, TheNewContentIsOnTheDiskBeforeItTakesThePlace) {
  WriteBytes(settings_, "[GLOBAL]\r\nTIMEOUT=250\r\n");
  struct Sync {
    fs::path file;
    std::string settingsThen;
  };
  std::vector<Sync> syncs;
  // The hook runs in the middle of the write and records which file is synced and what the
  // settings held at that moment. It then does the real sync, so the write can finish.
  CIniFile ini([this, &syncs](fileio::NativeHandle file) {
    syncs.push_back({PathOfHandle(file), ReadBytes(settings_)});
    return fileio::SyncToDisk(file);
  });
  ini.SetFileName(Utf8(settings_));
  ASSERT_TRUE(ini.WriteInt("TIMEOUT", 500));

  // Stops the test if there was no sync, as the lines below use the first element.
  ASSERT_EQ(syncs.size(), 1u);
  EXPECT_NE(syncs[0].file.filename(), settings_.filename()) << "the new file, not the old one";
  EXPECT_EQ(syncs[0].settingsThen, "[GLOBAL]\r\nTIMEOUT=250\r\n");
  EXPECT_EQ(ReadBytes(settings_), "[GLOBAL]\r\nTIMEOUT=500\r\n");
}

TEST_F(FileIoWindowsTest, AFailedSyncLeavesTheOldFile) {
  WriteBytes(settings_, "[GLOBAL]\r\nTIMEOUT=250\r\n");
  // The hook returns a Windows error code, and one other than 0 makes the write fail before the
  // replacement.
  CIniFile ini([](fileio::NativeHandle) { return static_cast<int>(ERROR_DISK_FULL); });
  ini.SetFileName(Utf8(settings_));
  EXPECT_FALSE(ini.WriteInt("TIMEOUT", 500));
  EXPECT_EQ(ReadBytes(settings_), "[GLOBAL]\r\nTIMEOUT=250\r\n");
  // A third entry would be the temporary file, left behind by the failed write.
  EXPECT_EQ(NamesIn(folder_).size(), 2u) << "the settings and the lock file";
}

// Another program (a virus scanner, a backup program) that holds the file
// open without letting it be deleted, for the moment the replacement comes.
class HoldingProgram {
 public:
  HoldingProgram(const fs::path& file, std::chrono::milliseconds hold) {
    // The process id keeps two test runs at the same time from sharing one event.
    const std::wstring eventName = L"kvr-test-held-" + std::to_wstring(GetCurrentProcessId());
    // The event is reset by hand only, so it stays set once the helper has signalled it and
    // Holds() can be asked more than once.
    held_ = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    wchar_t self[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, self, std::size(self));
    // Built beside the test.
    const fs::path helper = fs::path(self).parent_path() / L"kvr-test-hold-file.exe";
    // The quotes are needed because the folder name has spaces. CreateProcessW may change the
    // buffer it is given, so the command line is a writable string.
    std::wstring commandLine = L"\"" + helper.wstring() + L"\" \"" + file.wstring() + L"\" " +
                               std::to_wstring(hold.count()) + L" " + eventName;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_) != 0;
  }
  // A copy would wait on the same handles and close them a second time.
  HoldingProgram(const HoldingProgram&) = delete;
  HoldingProgram& operator=(const HoldingProgram&) = delete;
  ~HoldingProgram() {
    if (started_) {
      // The helper must have ended before the temporary folder is removed, or its open file would
      // stand in the way.
      WaitForSingleObject(process_.hProcess, INFINITE);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    CloseHandle(held_);
  }

  // Whether it has the file open, waiting at most ten seconds for that.
  bool Holds() const { return started_ && WaitForSingleObject(held_, 10000) == WAIT_OBJECT_0; }
  // Its exit code once it has let go.
  DWORD ExitCode() const {
    // Starts as a failure, so a query that does not work is not taken for exit code 0. Asking
    // before the process has ended would give STILL_ACTIVE, hence the wait.
    DWORD code = 1;
    WaitForSingleObject(process_.hProcess, INFINITE);
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  HANDLE held_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

struct HeldWrite {
  const char* name;
  // Replaces the file with one that holds "USERNAME_INPUT=anna".
  std::function<bool(const std::string& path)> write;
};

void PrintTo(const HeldWrite& row, std::ostream* out) { *out << row.name; }

class HeldFileTest : public FileIoWindowsTest, public testing::WithParamInterface<HeldWrite> {};

// The replacement waits for the other program to let go, and the change is
// on the disk afterwards. A plain rename meanwhile fails: the test shows the
// fault it guards against.
TEST_P(HeldFileTest, AChangeWaitsForTheOtherProgramAndReachesTheDisk) {
  WriteBytes(settings_, "[GLOBAL]\r\nUSERNAME_INPUT=bert\r\n");
  const fs::path other = folder_ / L"other.ini";
  WriteBytes(other, "x");
  const HoldingProgram holder(settings_, 500ms);
  ASSERT_TRUE(holder.Holds());
  // This must come after Holds(), when the file is known to be open in the helper. It proves that
  // the file really blocks a replacement, so the write below cannot pass merely because nothing
  // was in its way.
  EXPECT_FALSE(MoveFileExW(other.c_str(), settings_.c_str(), MOVEFILE_REPLACE_EXISTING));

  EXPECT_TRUE(GetParam().write(Utf8(settings_)));

  EXPECT_EQ(holder.ExitCode(), 0u);
  EXPECT_EQ(ReadBytes(settings_), "[GLOBAL]\r\nUSERNAME_INPUT=anna\r\n");
}

// The first writer changes one line of the existing file, the second replaces the whole content;
// both must arrive at the same bytes.
INSTANTIATE_TEST_SUITE_P(Writers, HeldFileTest,
                         testing::Values(HeldWrite{"SettingsFile",
                                                   [](const std::string& path) {
                                                     CIniFile ini;
                                                     ini.SetFileName(path);
                                                     return ini.WriteString("USERNAME_INPUT", "anna");
                                                   }},
                                         HeldWrite{"PrivateFile",
                                                   [](const std::string& path) {
                                                     return fileio::ReplacePrivateFile(
                                                         path, "[GLOBAL]\r\nUSERNAME_INPUT=anna\r\n");
                                                   }}),
                         [](const testing::TestParamInfo<HeldWrite>& info) { return info.param.name; });

TEST_F(FileIoWindowsTest, AHeldLockIsWaitedForABoundedTime) {
  const fileio::FolderLock held(folder_);
  ASSERT_TRUE(held.Held()) << held.Error();

  const auto start = std::chrono::steady_clock::now();
  // Both locks belong to one process, so the lock has to exclude a second holder there too and not
  // only another process.
  const fileio::FolderLock second(folder_, 200ms);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(second.Error(), static_cast<int>(ERROR_LOCK_VIOLATION));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

  CIniFile ini;
  ini.SetFileName(Utf8(settings_));
  EXPECT_FALSE(ini.WriteString("USERNAME_INPUT", "anna")) << "a write without the lock is refused";
  // The refused write came before any settings file existed, so it must not have created one.
  EXPECT_FALSE(fs::exists(settings_));
}

TEST_F(FileIoWindowsTest, ALockEndsWithItsOwner) {
  { const fileio::FolderLock first(folder_); }
  // With a wait of 0 ms there is no time for a late release: the lock must be free as soon as the
  // first object's scope has ended.
  const fileio::FolderLock second(folder_, 0ms);
  EXPECT_TRUE(second.Held()) << second.Error();
}

TEST_F(FileIoWindowsTest, AFolderThatIsMissingOrNoFolderCannotBeLocked) {
  EXPECT_EQ(fileio::FolderLock(folder_ / L"fehlt").Error(), static_cast<int>(ERROR_FILE_NOT_FOUND));
  WriteBytes(folder_ / L"datei", "x");
  EXPECT_FALSE(fileio::FolderLock(folder_ / L"datei").Held());
}

TEST_F(FileIoWindowsTest, ReadingTellsAMissingFileFromAFailure) {
  EXPECT_EQ(fileio::ReadRegularFile(Utf8(folder_ / L"fehlt")).status, fileio::ReadStatus::kMissing);
  // Windows has a separate error for a missing parent folder, and that has to count as missing
  // too. A folder at the path is a failure instead.
  EXPECT_EQ(fileio::ReadRegularFile(Utf8(folder_ / L"fehlt" / L"auch")).status, fileio::ReadStatus::kMissing);
  EXPECT_EQ(fileio::ReadRegularFile(Utf8(folder_)).status, fileio::ReadStatus::kFailed);
  // The length is given because the text holds a zero byte; without it the string would end after
  // "a".
  WriteBytes(settings_, std::string("a\0b\r\n", 5));
  const fileio::ReadResult read = fileio::ReadRegularFile(Utf8(settings_));
  EXPECT_EQ(read.status, fileio::ReadStatus::kOk);
  EXPECT_EQ(read.content, std::string("a\0b\r\n", 5));
}

TEST_F(FileIoWindowsTest, OnlyOldTemporaryFilesOfTheSameFileAreRemoved) {
  // Ten characters follow ".tmp-" here, as in the names a write makes; "notours" has only seven.
  // The young file has a fitting name too and is spared by its age alone.
  const fs::path stale = folder_ / L"KVR_APPL.INI.tmp-abcdefghij";
  const fs::path young = folder_ / L"KVR_APPL.INI.tmp-0123456789";
  const fs::path foreign = folder_ / L"KVR_APPL.INI.tmp-notours";
  const fs::path otherFile = folder_ / L"OTHER.INI.tmp-abcdefghij";
  for (const fs::path& file : {stale, young, foreign, otherFile}) {
    WriteBytes(file, "x");
  }
  for (const fs::path& file : {stale, foreign, otherFile}) {
    // Ten minutes are 600 seconds, well past the limit of 60 passed below, while the young file
    // keeps the time of its creation.
    fs::last_write_time(file, fs::file_time_type::clock::now() - 10min);
  }
  fileio::RemoveStaleTempsBeside(Utf8(settings_), std::chrono::seconds(60));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(young));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(fs::exists(otherFile));
}

// A link in the settings file's place is replaced, and its target neither
// read nor written: the folder is open to every local user.
TEST_F(FileIoWindowsTest, ALinkAtTheSettingsPathIsReplacedNeverFollowed) {
  const fs::path target = temporary_.Path() / L"fremd.ini";
  WriteBytes(target, "[GLOBAL]\r\nUSERNAME_INPUT=fremd\r\n");
  if (!MakeLink(settings_, target, 0)) {
    GTEST_SKIP() << "this system makes no links";
  }
  CIniFile ini;
  ini.SetFileName(Utf8(settings_));
  // The target holds this key, so the default shows that the link was not followed for reading.
  EXPECT_EQ(ini.GetString("USERNAME_INPUT", "(missing)"), "(missing)");
  ASSERT_TRUE(ini.WriteString("TIMEOUT", "250"));
  EXPECT_EQ(ReadBytes(target), "[GLOBAL]\r\nUSERNAME_INPUT=fremd\r\n");
  // The attributes are those of the entry itself, so a link would still show the reparse bit. If
  // the file were missing, the call would return a value with all bits set, and the check would
  // fail as well.
  EXPECT_EQ(GetFileAttributesW(settings_.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(ini.GetString("TIMEOUT"), "250");
}

TEST_F(FileIoWindowsTest, ALinkInTheLockFilesPlaceIsRefused) {
  const fs::path target = temporary_.Path() / L"fremd.lock";
  WriteBytes(target, "");
  // No lock has been taken in this folder yet, so the name is free for the link.
  if (!MakeLink(folder_ / L"KVR_APPL.INI.lock", target, 0)) {
    GTEST_SKIP() << "this system makes no links";
  }
  EXPECT_FALSE(fileio::FolderLock(folder_).Held());
}

TEST_F(FileIoWindowsTest, ALinkInTheFoldersPlaceIsRefused) {
  const std::optional<fs::path> shared = SharedFolderWithLinkedCompany(temporary_.Path());
  if (!shared) {
    GTEST_SKIP() << "this system makes no folder links";
  }
  const fileio::FolderLock lock(*shared / L"veldmark");
  EXPECT_FALSE(lock.Held());
  // The code is checked as well, because a folder that is simply missing would also refuse the
  // lock, but with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(lock.Error(), static_cast<int>(ERROR_CANT_ACCESS_FILE));
}

}  // namespace
