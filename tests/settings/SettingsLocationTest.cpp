/*
 * Checks where ResolveSettingsPath puts the settings file on Linux. It normally lies two folders
 * below the shared data folder, and those are created with an access list that lets the group
 * "users" write. If they cannot be had as real folders, the path falls back to the program folder.
 * The fixture builds both places in a temporary folder, and the tests compare the returned path,
 * the modes and the access lists left on disk.
 */
#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "CIniFile.h"
#include "SettingsLocation.h"
#include "SettingsTestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kAppFolders = "veldmark/KVR Companion Application";

// Gives the access list as one comma-separated line, so a whole list can be compared at once. A
// folder without a default list yields an empty string, while "(none)" means that the list could
// not be read.
std::string AclText(const std::string& path, acl_type_t type) {
  acl_t acl = acl_get_file(path.c_str(), type);
  if (!acl) return "(none)";
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  std::string result = text ? text : "(unprintable)";
  acl_free(text);
  acl_free(acl);
  return result;
}

class SettingsLocationTest : public testing::Test {
 protected:
  // The body runs after all members below are initialised, so both paths are already set here.
  SettingsLocationTest() {
    fs::create_directory(program_);
    fs::create_directory(shared_);
  }

  TempFolder folder_;
  std::string program_ = folder_ / "program";
  std::string shared_ = folder_ / "shared";
  std::string fallback_ = program_ + "/KVR_APPL.INI";
};

TEST_F(SettingsLocationTest, FirstStartCreatesBothFoldersOpenToGroupUsers) {
  ScopedUmask umask(077);  // the first user's umask must not lock out the others
  const std::string path = ResolveSettingsPath(program_, shared_);
  EXPECT_EQ(path, shared_ + "/" + kAppFolders + "/KVR_APPL.INI");

  // The named entry group:users does the work, and the mask must allow rwx or it would be cut
  // down.
  const std::string openToUsers = "user::rwx,group::rwx,group:users:rwx,mask::rwx,other::r-x";
  for (const std::string& folder : {shared_ + "/veldmark", shared_ + "/" + kAppFolders}) {
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    // With an access list the group digit of the mode shows the mask: rwx, rwx and r-x give 0775.
    EXPECT_EQ(ModeOf(folder), 0775u) << folder;
    EXPECT_EQ(AclText(folder, ACL_TYPE_ACCESS), openToUsers) << folder;
    // The access list rules the folder itself; the default list is what new files and folders
    // inside receive.
    EXPECT_EQ(AclText(folder, ACL_TYPE_DEFAULT), openToUsers) << folder;
  }

  // The settings file made inside inherits the group's access.
  CIniFile ini;
  ini.SetFileName(path);
  ASSERT_TRUE(ini.WriteString("USERNAME_INPUT", "anna"));
  // A new file takes the default list, limited by the mode it is created with. For 0666 the mask
  // becomes rw- and other r-x shrinks to r--. The group entries still read rwx, but the mask holds
  // them to rw-.
  EXPECT_EQ(AclText(path, ACL_TYPE_ACCESS), "user::rw-,group::rwx,group:users:rwx,mask::rw-,other::r--");

  // A second start finds the folders in place and must return the same path, with the value still
  // readable.
  EXPECT_EQ(ResolveSettingsPath(program_, shared_), path);
  EXPECT_EQ(ini.GetString("USERNAME_INPUT"), "anna");
}

TEST_F(SettingsLocationTest, ExistingFoldersAreUsedAsTheyAre) {
  fs::create_directories(shared_ + "/" + kAppFolders);
  // A mode the resolver would not choose itself, so any change it made to an existing folder would
  // show.
  fs::permissions(shared_ + "/veldmark", fs::perms::owner_all);
  EXPECT_EQ(ResolveSettingsPath(program_, shared_), shared_ + "/" + kAppFolders + "/KVR_APPL.INI");
  EXPECT_EQ(ModeOf(shared_ + "/veldmark"), 0700u);
  // Empty means that no default list was added.
  EXPECT_EQ(AclText(shared_ + "/veldmark", ACL_TYPE_DEFAULT), "");
}

struct FallbackCase {
  const char* name;
  // Prepares the folder below the temp folder and returns the shared data folder to use.
  std::function<std::string(const TempFolder&)> prepare;
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class SettingsFallbackTest : public SettingsLocationTest, public testing::WithParamInterface<FallbackCase> {};

// Each row spoils the shared folder in another way; the result must be the program folder each
// time.
TEST_P(SettingsFallbackTest, SettingsFileLiesInTheProgramFolder) {
  const std::string shared = GetParam().prepare(folder_);
  EXPECT_EQ(ResolveSettingsPath(program_, shared), fallback_);
  // Matters for the symlink row: nothing may have been created behind the link. In the other rows
  // "elsewhere" does not exist.
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere/KVR Companion Application"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFallbackTest,
    testing::Values(FallbackCase{"NoSharedFolder", [](const TempFolder&) { return std::string(); }},
                    FallbackCase{"VeldmarkIsAFile",
                                 [](const TempFolder& f) {
                                   WriteBytes(f / "shared/veldmark", "x");
                                   return f / "shared";
                                 }},
                    FallbackCase{"ApplicationFolderIsAFile",
                                 [](const TempFolder& f) {
                                   fs::create_directory(f / "shared/veldmark");
                                   WriteBytes(f / "shared/veldmark/KVR Companion Application", "x");
                                   return f / "shared";
                                 }},
                    FallbackCase{"VeldmarkIsASymlink",
                                 [](const TempFolder& f) {
                                   fs::create_directory(f / "elsewhere");
                                   // The link leads to a real, writable folder, so only a check
                                   // for links can turn it down.
                                   fs::create_directory_symlink(f / "elsewhere", f / "shared/veldmark");
                                   return f / "shared";
                                 }},
                    FallbackCase{"SharedFolderBelowAFile",
                                 [](const TempFolder& f) {
                                   WriteBytes(f / "plain", "x");
                                   return f / "plain/data";
                                 }},
                    FallbackCase{"SharedFolderMissing",
                                 [](const TempFolder& f) { return f / "missing/data"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsLocationTest, SharedDataFolderComesFromProgramData) {
  {
    ScopedEnv env("PROGRAMDATA", shared_.c_str());
    EXPECT_EQ(SharedDataFolder(), shared_);
    EXPECT_EQ(ResolveSettingsPath(program_), shared_ + "/" + kAppFolders + "/KVR_APPL.INI");
  }
  // An empty PROGRAMDATA counts as unset, and both lead to the usual Linux place.
  for (const char* unset : {"", static_cast<const char*>(nullptr)}) {
    ScopedEnv env("PROGRAMDATA", unset);
    EXPECT_EQ(SharedDataFolder(), "/var/lib");
  }
}

}  // namespace
