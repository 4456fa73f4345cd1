/*
 * Exercises CIniFile on real files in a temporary folder, judging it by the bytes, mode, ACL and
 * folder entries it leaves as well as by what it returns. The common fixture supplies the folder,
 * the settings path and a CIniFile bound to it; the parameterised suites derive from it and add a
 * table of cases. A test usually lays down starting bytes, calls a read or write and then looks at
 * the disk itself. Where locks, lost updates, file size limits or accounts matter, a child process
 * plays the other party and reports through its exit status.
 */
#include <ChildProcess.h>
#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CIniFile.h"
#include "FileIo.h"
#include "ProtectedPassword.h"
#include "SettingsTestSupport.h"

namespace {

using namespace std::string_literals;

// The lock is a file beside the settings: a write renames a new file over the old one, and a lock
// on the settings file itself would stay with the replaced inode.
constexpr char kLockFile[] = "KVR_APPL.INI.lock";

// The entries of the folder but the lock file every write leaves.
std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  // Erasing a name that is not there does nothing, so this also works on a folder in which no lock
  // file has been made yet.
  names.erase(kLockFile);
  return names;
}

// Members are initialised in the order they are declared, so folder_ has to stand before path_,
// which is built from it. The constructor body runs after both, and on destruction the folder goes
// last.
class CIniFileTest : public testing::Test {
 protected:
  CIniFileTest() { ini_.SetFileName(path_); }

  TempFolder folder_;
  std::string path_ = folder_ / "KVR_APPL.INI";
  CIniFile ini_;
};

// One row gives the text stored under KEY and what the three typed reads make of it. A missing key
// and an empty value are separate cases: both give the integer default, but GetString returns the
// default only for the missing key and an empty string for the other.
struct ValueCase {
  const char* name;
  std::optional<std::string> stored;  // nullopt: the key is missing
  std::int32_t asInt;                 // read with default 1000
  bool asBool;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of a dump
// of the struct's bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class CIniFileValueTest : public CIniFileTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(CIniFileValueTest, ReadsTypedValuesFromTheFile) {
  const auto& c = GetParam();
  // The OTHER line keeps the section present and filled even when KEY is missing, so that case
  // tests the lookup of the key and not an empty file.
  WriteBytes(path_, "[GLOBAL]\r\nOTHER=1\r\n" + (c.stored ? "KEY=" + *c.stored + "\r\n" : ""s));
  EXPECT_EQ(ini_.GetInt("KEY", 1000), c.asInt);
  EXPECT_EQ(ini_.GetBool("KEY"), c.asBool);
  EXPECT_EQ(ini_.GetString("KEY", "dflt"), c.stored.value_or("dflt"));
}

// Only a missing or empty value gives the default 1000; text without a leading number gives 0, and
// "250ms" gives 250. 12345678901 does not fit 32 bits and gives -1, neither its low 32 bits
// (-539222987) nor the largest integer. As a boolean, a number other than 0 is true, and so are
// "yes" and "TRUE" although they read as 0, while "on" is false. The names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CIniFileValueTest,
    testing::Values(ValueCase{"Missing", std::nullopt, 1000, false}, ValueCase{"Empty", "", 1000, false},
                    ValueCase{"Letters", "abc", 0, false}, ValueCase{"NumberWithUnit", "250ms", 250, true},
                    ValueCase{"Negative", "-5", -5, true}, ValueCase{"Overlong", "12345678901", -1, true},
                    ValueCase{"Yes", "yes", 0, true}, ValueCase{"True", "TRUE", 0, true},
                    ValueCase{"Two", "2", 2, true}, ValueCase{"Zero", "0", 0, false},
                    ValueCase{"No", "no", 0, false}, ValueCase{"On", "on", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CIniFileTest, MissingFileFolderOrKeyGiveDefaults) {
  EXPECT_EQ(ini_.GetString("A", "d"), "d");
  EXPECT_EQ(ini_.GetString("A"), "");
  EXPECT_EQ(ini_.GetInt("A", 1000), 1000);
  EXPECT_FALSE(ini_.GetBool("A"));

  // A write creates a missing settings file but not a missing folder: it returns false and leaves
  // the folder absent.
  CIniFile inMissingFolder;
  inMissingFolder.SetFileName(folder_ / "missing/KVR_APPL.INI");
  EXPECT_EQ(inMissingFolder.GetString("A", "d"), "d");
  EXPECT_FALSE(inMissingFolder.WriteString("A", "1"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

TEST_F(CIniFileTest, NullKeyReadsTheDefaultAndWritesNothing) {
  // The line "=x" has an empty key. If a null key were treated as an empty one, the reads would
  // find "x" here and the writes would change this line.
  WriteBytes(path_, "[GLOBAL]\n=x\n");
  EXPECT_EQ(ini_.GetString(nullptr, "d"), "d");
  EXPECT_EQ(ini_.GetInt(nullptr, 3), 3);
  EXPECT_FALSE(ini_.WriteString(nullptr, "v"));
  EXPECT_FALSE(ini_.WriteInt(nullptr, 1));
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\n=x\n");
}

TEST_F(CIniFileTest, FirstWriteCreatesTheFileSharedWithTheGroup) {
  // With the umask at 0 the mode on disk is the one the class asks for, with no bits taken away by
  // the environment.
  ScopedUmask umask(0);
  ASSERT_TRUE(ini_.WriteString("USERNAME_INPUT", "anna"));
  ASSERT_TRUE(ini_.WriteInt("USED_PORT", -3));
  // A new file starts with the section header and uses CRLF line ends; the second key is added
  // below the first. The read that follows asks for the key in lower case, as lookups ignore case.
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\r\nUSERNAME_INPUT=anna\r\nUSED_PORT=-3\r\n");
  EXPECT_EQ(ModeOf(path_), 0664u);
  EXPECT_EQ(ini_.GetInt("used_port", 0), -3);
}

TEST_F(CIniFileTest, WriteKeepsEveryOtherByteModeAndAcl) {
  // The same key stands in two sections, so the write has to find [global] despite its case and
  // leave the 9 under [Other] alone. Of the line "  used_port = 4 " the part before the equals
  // sign survives, with its spaces and spelling, and all after it is replaced, which gives "
  // used_port =7". SAVEFILE is not there yet and goes to the end of the section.
  const std::string before =
      "; Settings\r\n[Other]\r\nUSED_PORT=9\r\n\r\n[global]\r\n  used_port = 4 \r\nTIMEOUT=250\r\n";
  WriteBytes(path_, before);
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  // The entry for a named group cannot be expressed in mode bits, so a replacement that copied
  // only the mode would lose it.
  acl_t acl = acl_from_text("u::rw-,g::r--,g:users:rw-,m::rw-,o::---");
  ASSERT_NE(acl, nullptr);
  ASSERT_EQ(acl_set_file(path_.c_str(), ACL_TYPE_ACCESS, acl), 0);
  acl_free(acl);

  ASSERT_TRUE(ini_.WriteInt("USED_PORT", 7));
  ASSERT_TRUE(ini_.WriteString("SAVEFILE", "1"));

  EXPECT_EQ(ReadBytes(path_),
            "; Settings\r\n[Other]\r\nUSED_PORT=9\r\n\r\n[global]\r\n  used_port "
            "=7\r\nTIMEOUT=250\r\nSAVEFILE=1\r\n");
  acl = acl_get_file(path_.c_str(), ACL_TYPE_ACCESS);
  ASSERT_NE(acl, nullptr);
  // Turning the ACL into text with a comma between entries lets one string comparison cover all of
  // them. The text is allocated by the library and has to be released with acl_free, like the ACL
  // itself.
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  EXPECT_STREQ(text, "user::rw-,group::r--,group:users:rw-,mask::rw-,other::---");
  acl_free(text);
  acl_free(acl);
  EXPECT_EQ(ModeOf(path_), 0660u);  // the group bits show the ACL mask
}

TEST_F(CIniFileTest, ReplacesAtomicallyLeavingNoTemporaryFiles) {
  WriteBytes(path_, "[GLOBAL]\nA=1\n");
  // Old and new file exist side by side until the rename, so the new one cannot have been given
  // the old inode number, and comparing the numbers is reliable.
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  ASSERT_TRUE(ini_.WriteString("A", "2"));
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one, not rewritten in place
  EXPECT_EQ(FolderEntries(folder_.Path()), (std::set<std::string>{"KVR_APPL.INI"}));
}

TEST_F(CIniFileTest, LongValuesRoundTripWhole) {
  // The lengths lie on both sides of 512 and 1024, where a fixed buffer would cut a value, and
  // 70000 is beyond 64 KiB. Each round replaces the value of the round before.
  for (const std::size_t length : {510u, 511u, 512u, 513u, 1023u, 1024u, 70000u}) {
    const std::string value(length, 'k');
    ASSERT_TRUE(ini_.WriteString("PASSWORD_INPUT", value));
    EXPECT_EQ(ini_.GetString("PASSWORD_INPUT"), value) << length;
  }
}

TEST_F(CIniFileTest, ValueWithLineBreakIsRefusedAndFileKept) {
  WriteBytes(path_, "[GLOBAL]\nUSERNAME_INPUT=a\n");
  // Written as it is, this value would become two lines, the second of them setting the key AUTO.
  // The whole write is refused instead of storing the part before the break, and the last check
  // shows that no such key appeared.
  EXPECT_FALSE(ini_.WriteString("USERNAME_INPUT", "b\nAUTO=1"));
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\nUSERNAME_INPUT=a\n");
  EXPECT_FALSE(ini_.GetBool("AUTO"));
}

TEST_F(CIniFileTest, GarbageFileReadsAsDefaultsAndStillTakesWrites) {
  // The fixed seed repeats the same bytes in each run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) c = static_cast<char>(byte(random));
  garbage += std::string(300000, 'x');  // one huge line without a line end
  WriteBytes(path_, garbage);

  EXPECT_EQ(ini_.GetInt("TIMEOUT", 1000), 1000);
  EXPECT_EQ(ini_.GetString("USERNAME_INPUT", "d"), "d");
  EXPECT_FALSE(ini_.GetBool("AUTO"));

  ASSERT_TRUE(ini_.WriteString("USERNAME_INPUT", "anna"));
  EXPECT_EQ(ini_.GetString("USERNAME_INPUT"), "anna");
  // The garbage is 1048576 random bytes and 300000 letters, and the write may only add after them.
  // What separates the old bytes from the new section is not compared here; the read above proves
  // that the entry is found behind a last line that had no line end.
  EXPECT_EQ(ReadBytes(path_).substr(0, garbage.size()), garbage);
}

TEST_F(CIniFileTest, NonRegularFileAtThePathIsNeitherReadNorReplaced) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0664), 0);  // a read would block forever
  EXPECT_EQ(ini_.GetString("A", "d"), "d");
  // A rename over a FIFO would succeed, so the write has to look at the type of what stands at the
  // path and refuse before it replaces anything.
  EXPECT_FALSE(ini_.WriteString("A", "1"));
  EXPECT_EQ(std::filesystem::status(path_).type(), std::filesystem::file_type::fifo);

  // The FIFO has to go first, because mkdir fails on a name that is taken. The same four checks
  // then run with a folder at the path.
  ASSERT_EQ(::unlink(path_.c_str()), 0);
  ASSERT_EQ(::mkdir(path_.c_str(), 0775), 0);
  EXPECT_EQ(ini_.GetString("A", "d"), "d");
  EXPECT_FALSE(ini_.WriteString("A", "1"));
  EXPECT_TRUE(std::filesystem::is_directory(path_));
}

TEST_F(CIniFileTest, WriteReplacesASymlinkInsteadOfWritingThroughIt) {
  const std::string target = folder_ / "elsewhere.txt";
  WriteBytes(target, "[GLOBAL]\nA=1\n");
  // Now path_ and the target are two names for one content. After the write they must differ: the
  // target still says 1 and path_ is a plain file that says 2.
  std::filesystem::create_symlink(target, path_);
  ASSERT_TRUE(ini_.WriteString("A", "2"));
  EXPECT_EQ(ReadBytes(target), "[GLOBAL]\nA=1\n");
  EXPECT_FALSE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(ini_.GetString("A"), "2");
}

// What a link points to. The rows serve two suites: one puts the link at the settings path, the
// other at the lock file.
struct LinkTargetCase {
  const char* name;
  std::function<void(const std::string& target)> make;  // nothing: a dangling link
};

void PrintTo(const LinkTargetCase& c, std::ostream* os) { *os << c.name; }

class CIniFileSymlinkTest : public CIniFileTest, public testing::WithParamInterface<LinkTargetCase> {};

TEST_P(CIniFileSymlinkTest, ALinkReadsAsMissingAndIsReplacedWithoutReadingItsTarget) {
  const std::string target = folder_ / "elsewhere";
  if (GetParam().make) GetParam().make(target);
  // symlink_status does not follow links and reports a missing entry as a type of its own, so the
  // comparison afterwards also covers the dangling case: a target created through the link would
  // turn up as a regular file.
  const auto targetType = std::filesystem::symlink_status(target).type();
  std::filesystem::create_symlink(target, path_);

  // The regular target does hold USERNAME_INPUT, so getting the default proves that the link was
  // not followed. With the FIFO as target, following it could block the test.
  EXPECT_EQ(ini_.GetString("USERNAME_INPUT", "d"), "d");
  ASSERT_TRUE(ini_.WriteString("A", "2"));

  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path_)));
  // Nothing of the target's content may be carried over: the result is the same as a first write
  // into an empty folder.
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\r\nA=2\r\n");
  EXPECT_EQ(std::filesystem::symlink_status(target).type(), targetType);
  // Only a regular target has content to compare; opening the FIFO for reading here would wait for
  // a writer.
  if (targetType == std::filesystem::file_type::regular) {
    EXPECT_EQ(ReadBytes(target), "[GLOBAL]\nUSERNAME_INPUT=secret\n");
  }
}

// GoogleTest's ASSERT macros return from the function they stand in, so they need these lambdas to
// return nothing. A failed mkfifo or mkdir marks the test as failed but ends only the lambda. An
// empty function in the last row means that no target is made.
const LinkTargetCase kLinkTargets[] = {
    LinkTargetCase{"RegularFile",
                   [](const std::string& t) { WriteBytes(t, "[GLOBAL]\nUSERNAME_INPUT=secret\n"); }},
    LinkTargetCase{"Fifo", [](const std::string& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0664), 0); }},
    LinkTargetCase{"Folder", [](const std::string& t) { ASSERT_EQ(::mkdir(t.c_str(), 0775), 0); }},
    LinkTargetCase{"Dangling", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, CIniFileSymlinkTest, testing::ValuesIn(kLinkTargets),
                         [](const auto& info) { return std::string(info.param.name); });

class CIniFileLockLinkTest : public CIniFileTest, public testing::WithParamInterface<LinkTargetCase> {};

// Every account that may write the settings may replace the lock file by a
// link: the link is replaced, never followed.
TEST_P(CIniFileLockLinkTest, ALinkWhereTheLockFileIsBreaksNoWrite) {
  const std::string target = folder_ / "elsewhere";
  if (GetParam().make) GetParam().make(target);
  const auto targetType = std::filesystem::symlink_status(target).type();
  // There has been no write yet, so the lock file's name is free for the link.
  std::filesystem::create_symlink(target, folder_ / kLockFile);

  ASSERT_TRUE(ini_.WriteString("A", "2"));

  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\r\nA=2\r\n");
  // The write must have put a lock file of its own in place of the link, as a lock taken on the
  // target would not exclude a writer that uses another file.
  EXPECT_EQ(std::filesystem::symlink_status(folder_ / kLockFile).type(), std::filesystem::file_type::regular);
  EXPECT_EQ(std::filesystem::symlink_status(target).type(), targetType);
  if (targetType == std::filesystem::file_type::regular) {
    EXPECT_EQ(ReadBytes(target), "[GLOBAL]\nUSERNAME_INPUT=secret\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CIniFileLockLinkTest, testing::ValuesIn(kLinkTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock file is opened below the folder itself, which a link in its place
// cannot give.
TEST_F(CIniFileTest, AWriteThroughALinkInTheFoldersPlaceIsRefused) {
  std::filesystem::create_directory(folder_ / "real");
  std::filesystem::create_directory_symlink(folder_ / "real", folder_ / "linked");
  // Only the last part of the folder's path is a link, and the real folder behind it exists and
  // can be written, so the refusal is due to the link alone.
  CIniFile ini;
  ini.SetFileName(folder_ / "linked/KVR_APPL.INI");

  EXPECT_FALSE(ini.WriteString("A", "1"));

  EXPECT_TRUE(FolderEntries(folder_ / "real").empty());
}

// Moves a file's access and modification time back from now by the given age; 24h, for instance,
// takes 86400 seconds off. It uses the realtime clock because file times are kept in it. It
// returns nothing so that the ASSERT macros can be used.
void SetAge(const std::string& path, std::chrono::seconds age) {
  timespec times[2];
  ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[0]), 0);
  times[0].tv_sec -= age.count();
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(CIniFileTest, TheNextWriteRemovesStaleTemporariesOfKilledWrites) {
  using namespace std::chrono_literals;
  struct Leftover {
    std::string name;
    std::chrono::seconds age;
    bool removed;
  };
  // To be removed, an entry needs the settings file's own name, then ".tmp-", then exactly ten
  // digits or lower-case letters, and enough age. The rows place the age limit somewhere between
  // 10 and 61 seconds; the others are old enough but miss the name by one detail each.
  const Leftover leftovers[] = {
      {"KVR_APPL.INI.tmp-a1b2c3d4e5", 61s, true},   {"KVR_APPL.INI.tmp-zzzzzzzzzz", 24h, true},
      {"KVR_APPL.INI.tmp-0123456789", 10s, false},   // a write that may still be running
      {"KVR_APPL.INI.tmp-A1B2C3D4E5", 24h, false},   // not a name the program makes
      {"KVR_APPL.INI.tmp-a1b2c3d4e", 24h, false},    // one character short
      {"KVR_APPL.INI.tmp-a1b2c3d4e5f", 24h, false},  // one character over
      {"KVR_APPL.INI.tmp-a1b2c3d4e_", 24h, false},  {"OTHER.INI.tmp-a1b2c3d4e5", 24h, false},
      {"user.key.tmp-a1b2c3d4e5", 24h, false},      {"KVR_APPL.INI.bak", 24h, false},
  };
  WriteBytes(path_, "[GLOBAL]\nA=1\n");
  for (const Leftover& leftover : leftovers) {
    WriteBytes(folder_ / leftover.name, "[GLOBAL]\nA=");
    SetAge(folder_ / leftover.name, leftover.age);
  }
  // The name fits and the age is 24 hours, but it is a folder, and the clean-up takes only files.
  // The age is set after the folder is made, since making it sets the time to now.
  ASSERT_EQ(::mkdir((folder_ / "KVR_APPL.INI.tmp-f0f0f0f0f0").c_str(), 0775), 0);
  SetAge(folder_ / "KVR_APPL.INI.tmp-f0f0f0f0f0", 24h);

  ASSERT_TRUE(ini_.WriteString("A", "2"));

  std::set<std::string> expected{"KVR_APPL.INI", "KVR_APPL.INI.tmp-f0f0f0f0f0"};
  for (const Leftover& leftover : leftovers) {
    if (!leftover.removed) expected.insert(leftover.name);
  }
  EXPECT_EQ(FolderEntries(folder_.Path()), expected);
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\nA=2\n");
}

TEST_F(CIniFileTest, TwoProcessesWritingDifferentKeysLoseNoWrite) {
  constexpr int kWrites = 150;
  WriteBytes(path_, "[GLOBAL]\r\nTIMEOUT=250\r\n");
  // Each writer checks before every write that its previous one is still
  // there: a replacement made from a copy read before that write undoes it.
  const auto writer = [this](const char* key) {
    // The inner lambda copies the key pointer, because it is called after the outer call has
    // returned. The pointer stays valid as both keys are string literals.
    return [this, key] {
      CIniFile ini;
      ini.SetFileName(path_);
      for (int i = 1; i <= kWrites; ++i) {
        // Before round 1 the key is missing and reads as empty; before round 5 it must read "4".
        // If the other process had put back an older copy of the file, it would read "3" or less
        // and the child would end with status 2.
        if (ini.GetString(key) != (i == 1 ? "" : std::to_string(i - 1))) return 2;
        if (!ini.WriteInt(key, i)) return 3;
      }
      return 0;
    };
  };
  const pid_t first = StartChild(writer("USERNAME_INPUT"));
  const pid_t second = StartChild(writer("USED_PORT"));

  EXPECT_EQ(ExitStatusOf(first), 0);
  EXPECT_EQ(ExitStatusOf(second), 0);
  EXPECT_EQ(ini_.GetInt("USERNAME_INPUT", 0), kWrites);
  EXPECT_EQ(ini_.GetInt("USED_PORT", 0), kWrites);
  EXPECT_EQ(ini_.GetInt("TIMEOUT", 0), 250);
}

struct SyncCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no file yet
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class CIniFileSyncTest : public CIniFileTest, public testing::WithParamInterface<SyncCase> {};

// A power cut right after the rename leaves the whole new file only when it
// reached the disk before.
TEST_P(CIniFileSyncTest, TheNewFileIsSyncedBeforeItTakesThePlaceOfTheOld) {
  const SyncCase& row = GetParam();
  if (row.before) WriteBytes(path_, *row.before);
  // Taken at the moment of a sync: the content of the file being synced, and what the settings
  // path held then, with nullopt for no file.
  struct Sync {
    std::string synced;
    std::optional<std::string> atPath;
  };
  std::vector<Sync> syncs;
  // The hook stands in for the sync step of a write and gets only a descriptor, so it finds the
  // file's path through /proc. It passes the call on to the real sync, whose result decides
  // whether the write continues.
  CIniFile ini([this, &syncs](int fd) {
    const auto file = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
    syncs.push_back(
        {ReadBytes(file), std::filesystem::exists(path_) ? std::optional(ReadBytes(path_)) : std::nullopt});
    return fileio::SyncToDisk(fd);
  });
  ini.SetFileName(path_);

  ASSERT_TRUE(ini.WriteString("USERNAME_INPUT", "anna"));

  const std::string after = ReadBytes(path_);
  // One sync must have seen the final content in the new file while the path still held the old
  // state. For a first write both sides of the second comparison are nullopt. Further syncs do no
  // harm.
  EXPECT_TRUE(std::any_of(syncs.begin(), syncs.end(), [&](const Sync& sync) {
    return sync.synced == after && sync.atPath == row.before;
  }));
}

INSTANTIATE_TEST_SUITE_P(Cases, CIniFileSyncTest,
                         testing::Values(SyncCase{"FirstWrite", std::nullopt},
                                         SyncCase{"Replacement", "[GLOBAL]\nUSERNAME_INPUT=bert\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeldLockCase {
  const char* name;
  int operation;  // of flock
  // How long the other process holds the lock; nullopt: until the write has
  // returned.
  std::optional<std::chrono::milliseconds> hold;
  bool written;
};

void PrintTo(const HeldLockCase& c, std::ostream* os) { *os << c.name; }

class CIniFileLockTest : public CIniFileTest, public testing::WithParamInterface<HeldLockCase> {};

// Another copy of the program, perhaps of another account, holds the lock of
// the settings folder: a write waits for it a while, never for good, and
// one that cannot get it is refused.
TEST_P(CIniFileLockTest, AWriteWaitsForAnotherProcessesLockAWhileOnly) {
  const HeldLockCase& row = GetParam();
  const std::string before = "[GLOBAL]\nUSERNAME_INPUT=bert\n";
  WriteBytes(path_, before);
  // Two signals fix the order between the processes: the write starts only after the holder has
  // the lock, and in the open-ended cases the holder lets go only after the write has returned.
  ProcessSignal locked;
  ProcessSignal released;
  const pid_t holder = StartChild([&] {
    // No write has run yet, so the holder may have to create the lock file itself.
    const int fd = ::open((folder_ / kLockFile).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0660);
    if (fd < 0 || ::flock(fd, row.operation) != 0) return 2;
    locked.Give();
    if (row.hold) {
      std::this_thread::sleep_for(*row.hold);
    } else if (!released.Wait()) {
      return 3;
    }
    // Ending the process closes the descriptor, and that gives up the flock.
    return 0;
  });
  ASSERT_TRUE(locked.Wait());

  const bool written = ini_.WriteString("USERNAME_INPUT", "anna");
  // Given before the first expectation, so the holder can end whatever the result was; otherwise
  // collecting its exit status below would wait on it.
  released.Give();

  EXPECT_EQ(ExitStatusOf(holder), 0);
  EXPECT_EQ(written, row.written);
  EXPECT_EQ(ReadBytes(path_), row.written ? "[GLOBAL]\nUSERNAME_INPUT=anna\n" : before);
}

// A hold of 300 ms is shorter than the time a write waits, so that write succeeds. A shared lock
// is enough to keep a write out, because the write asks for an exclusive one.
INSTANTIATE_TEST_SUITE_P(Cases, CIniFileLockTest,
                         testing::Values(HeldLockCase{"ReleasedDuringTheWait", LOCK_EX,
                                                      std::chrono::milliseconds(300), true},
                                         HeldLockCase{"KeptExclusive", LOCK_EX, std::nullopt, false},
                                         HeldLockCase{"KeptShared", LOCK_SH, std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock is the lock file, opened for writing: an account that may not
// write the shared files, such as one outside group users, cannot take it
// and so cannot keep the others from the settings.
TEST_F(CIniFileTest, AnAccountThatMayNotWriteTheSettingsCannotTakeTheirLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another account needs root";
  const ScopedUmask openMask(022);
  ASSERT_TRUE(ini_.WriteString("A", "1"));
  // Others may enter and list the folder, so the outsider gets as far as the lock file, and the
  // EACCES it expects comes from that file's mode 0660.
  ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
  constexpr uid_t kNobody = 65534;
  const pid_t outsider = StartChild([this] {
    // The group has to change first: once the process has given up root, it may no longer set its
    // group.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 2;
    const fileio::FolderLock lock(folder_.Path(), std::chrono::milliseconds(0));
    return !lock.Held() && lock.Error() == EACCES ? 0 : 1;
  });

  EXPECT_EQ(ExitStatusOf(outsider), 0);
  EXPECT_EQ(ModeOf(folder_ / kLockFile), 0660u);
}

// However narrow the umask of the account that made it, the lock file lets
// the other accounts of the program in.
TEST_F(CIniFileTest, TheLockFileIsOpenToTheGroupWhateverTheUmask) {
  // A umask of 077 would cut 0660 down to 0600 when the file is created, so the mode has to be set
  // separately after that.
  const ScopedUmask narrow(077);
  ASSERT_TRUE(ini_.WriteString("A", "1"));
  EXPECT_EQ(ModeOf(folder_ / kLockFile), 0660u);
}

TEST_F(CIniFileTest, SeveralValuesGoInAtOnceAndAKeptLockIsBusy) {
  WriteBytes(path_, "[GLOBAL]\nTIMEOUT=250\n");
  // The entry whose key holds a line break is left out, while the other two are written and the
  // result is still Written. TIMEOUT changes in its place; USERNAME_INPUT is new and goes to the
  // end.
  EXPECT_EQ(ini_.WriteValues({{"USERNAME_INPUT", "anna"}, {"BAD\nKEY", "x"}, {"TIMEOUT", "300"}}),
            IniWrite::Written);
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\nTIMEOUT=300\nUSERNAME_INPUT=anna\n");

  const fileio::FolderLock held(folder_.Path());
  ASSERT_TRUE(held.Held());
  const pid_t other = StartChild([this] {
    CIniFile ini;
    ini.SetFileName(path_);
    // The lock is held until the test ends, so the child's 50 ms run out. Busy tells this apart
    // from other failures, and the file stays as it was.
    return ini.WriteValues({{"TIMEOUT", "1"}}, std::chrono::milliseconds(50)) == IniWrite::Busy ? 0 : 1;
  });
  EXPECT_EQ(ExitStatusOf(other), 0);
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\nTIMEOUT=300\nUSERNAME_INPUT=anna\n");
}

struct FailingWriteCase {
  const char* name;
  std::function<bool(const std::string& iniPath, const std::filesystem::path& folder)> write;
};

void PrintTo(const FailingWriteCase& c, std::ostream* os) { *os << c.name; }

class CIniFileFailingWriteTest : public CIniFileTest, public testing::WithParamInterface<FailingWriteCase> {};

// A full disk or a quota, as the file size limit makes it: the write stops
// part way through the new file.
TEST_P(CIniFileFailingWriteTest, AWriteThatCannotCompleteKeepsTheOldFileAndSaysSo) {
  const std::string before = "[GLOBAL]\r\nUSERNAME_INPUT=anna\r\nPASSWORD_INPUT=\r\nTIMEOUT=250\r\n";
  WriteBytes(path_, before);
  // The limit is set in a child because it applies to a whole process, and a lowered hard limit
  // cannot be raised again without privileges.
  const pid_t child = StartChild([this] {
    constexpr rlim_t kLimit = 4096;
    const rlimit limit{kLimit, kLimit};
    // By default this signal would kill the process at the limit; ignored, it lets the write call
    // fail with an error that the code can report.
    std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return GetParam().write(path_, folder_.Path()) ? 0 : 1;
  });

  // Status 1 means that the write reported failure, 0 that it claimed success, and 2 that the
  // limit could not be set.
  EXPECT_EQ(ExitStatusOf(child), 1);
  EXPECT_EQ(ReadBytes(path_), before);
  std::set<std::string> names = FolderEntries(folder_.Path());
  // The password case keeps its key in a folder of this name; in the other cases there is nothing
  // to erase. What remains must be the settings file alone, so the partly written new file was
  // removed.
  names.erase("key");
  EXPECT_EQ(names, (std::set<std::string>{"KVR_APPL.INI"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CIniFileFailingWriteTest,
    testing::Values(FailingWriteCase{"WriteString",
                                     [](const std::string& iniPath, const std::filesystem::path&) {
                                       // A value of 8000 bytes cannot fit under the limit of 4096,
                                       // while the old file is far below it.
                                       CIniFile ini;
                                       ini.SetFileName(iniPath);
                                       return ini.WriteString("USERNAME_INPUT", std::string(8000, 'b'));
                                     }},
                    // The background writer's: the fields' keys in one replacement.
                    FailingWriteCase{"FieldsAtOnce",
                                     [](const std::string& iniPath, const std::filesystem::path&) {
                                       CIniFile ini;
                                       ini.SetFileName(iniPath);
                                       return ini.WriteValues({{"USERNAME_INPUT", std::string(8000, 'b')},
                                                               {"TIMEOUT", "300"}}) == IniWrite::Written;
                                     }},
                    FailingWriteCase{"PasswordField",
                                     [](const std::string& iniPath, const std::filesystem::path& folder) {
                                       PasswordProtector protector(folder / "key/user.key");
                                       CIniFile ini;
                                       ini.SetFileName(iniPath);
                                       return ini.WriteValues(
                                                  {{"PASSWORD_INPUT", protector.Protect(std::string(
                                                                          6000, 'p'))}}) == IniWrite::Written;
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
