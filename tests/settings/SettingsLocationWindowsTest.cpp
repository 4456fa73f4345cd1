// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "LinkedFolderWindows.h"
#include "SettingsLocation.h"
#include "UsersAccessList.h"
#include "WindowsTempFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAppFolders = fs::path(L"veldmark") / L"KVR Companion Application";

// What the group of all local users may do according to one list: rights and inheritance flags are
// merged over all matching entries.
struct Grant {
  bool found = false;
  ACCESS_MASK access = 0;
  BYTE flags = 0;
};

// The explicit entries of list that allow the built-in group of all local
// users in.
Grant UsersGrantIn(const ACL* list) {
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID users = nullptr;
  // Built from numbers, not looked up by name, because Windows translates the group's name with
  // its language.
  AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0,
                           0, 0, &users);
  const std::unique_ptr<void, decltype(&FreeSid)> ownedSid(users, &FreeSid);
  Grant grant;
  // A null list has no entries to walk, so the result is a grant not found.
  for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(const_cast<ACL*>(list), i, &entry)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    // The type is checked first, since SidStart can be read this way only in an entry of that
    // type. Inherited entries are skipped: they come from the parent folder and say nothing about
    // what was set on this one.
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
        (allowed->Header.AceFlags & INHERITED_ACE) != 0 ||
        !EqualSid(const_cast<DWORD*>(&allowed->SidStart), users)) {
      continue;
    }
    // One grant may be spread over several entries, for example one for the folder and one for its
    // contents, so their bits are added up.
    grant.found = true;
    grant.access |= allowed->Mask;
    grant.flags |= allowed->Header.AceFlags;
  }
  return grant;
}

Grant UsersGrantOf(const fs::path& path) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    ADD_FAILURE() << "no access list for " << path;
    return {};
  }
  // The list points into the descriptor. Only the descriptor is owned, and it must live until the
  // entries have been read.
  const LocalMemory owned(descriptor);
  return UsersGrantIn(list);
}

// Wine, for one, takes an access list and keeps none.
bool SystemKeepsAccessLists(const fs::path& scratch) {
  fs::create_directory(scratch);
  const AccessList list = AccessListOpenToAllUsers(nullptr);
  // Success of the call is not enough, so the entry is read back from the folder.
  return list &&
         SetNamedSecurityInfoW(const_cast<wchar_t*>(scratch.c_str()), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION, nullptr, nullptr, list.get(),
                               nullptr) == ERROR_SUCCESS &&
         UsersGrantOf(scratch).found;
}

// Full access may appear as the generic right or as the file rights it maps to. Both are compared
// whole, because FILE_ALL_ACCESS has many bits and a single shared one would prove little.
bool GrantsFullAccess(ACCESS_MASK access) {
  return (access & GENERIC_ALL) == GENERIC_ALL || (access & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
}

class SettingsLocationWindowsTest : public testing::Test {
 protected:
  SettingsLocationWindowsTest() {
    fs::create_directory(program_);
    fs::create_directory(shared_);
  }

  // u8string holds char8_t, which does not convert to std::string, so the bytes are copied one by
  // one.
  std::string Utf8(const fs::path& path) const {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }

  WindowsTempFolder folder_;
  fs::path program_ = folder_.Path() / L"program";
  // Not every shared folder is plain ASCII: the paths pass as UTF-8.
  fs::path shared_ = folder_.Path() / L"Gemeinsame Daten f\u00FCr alle";
  std::string fallback_ = Utf8(program_ / L"KVR_APPL.INI");
};

// Works on lists in memory only, so it also tells something on a system that keeps no access lists
// on its files.
TEST(UsersAccessList, AddsFullInheritedAccessForAllUsersToTheOldList) {
  const Grant fromNothing = UsersGrantIn(AccessListOpenToAllUsers(nullptr).get());
  EXPECT_TRUE(fromNothing.found);
  EXPECT_TRUE(GrantsFullAccess(fromNothing.access)) << std::hex << fromNothing.access;
  // INHERIT_ONLY_ACE must be clear, or the entry would apply to the contents but not to the folder
  // itself.
  EXPECT_EQ(fromNothing.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE),
            OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);

  // The entries of an old list stay.
  BYTE system[SECURITY_MAX_SID_SIZE] = {};
  DWORD systemSize = sizeof system;
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize));
  EXPLICIT_ACCESSW systemEntry{};
  systemEntry.grfAccessPermissions = FILE_ALL_ACCESS;
  systemEntry.grfAccessMode = SET_ACCESS;
  systemEntry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  systemEntry.Trustee.TrusteeType = TRUSTEE_IS_USER;
  systemEntry.Trustee.ptstrName = reinterpret_cast<wchar_t*>(system);
  PACL oldList = nullptr;
  // Builds an old list with a single entry, for the local system account, which is no member of
  // what is added next.
  ASSERT_EQ(SetEntriesInAclW(1, &systemEntry, nullptr, &oldList), static_cast<DWORD>(ERROR_SUCCESS));
  const AccessList ownedOld(oldList);
  const AccessList newList = AccessListOpenToAllUsers(oldList);
  ASSERT_NE(newList, nullptr);
  // One entry more than before: the old one is kept and the users' entry is added.
  EXPECT_EQ(newList->AceCount, oldList->AceCount + 1);
  EXPECT_TRUE(UsersGrantIn(newList.get()).found);
}

TEST_F(SettingsLocationWindowsTest, FirstStartCreatesBothFoldersOpenToAllUsers) {
  const std::string path = ResolveSettingsPath(Utf8(program_), Utf8(shared_));
  EXPECT_EQ(path, Utf8(shared_ / kAppFolders / L"KVR_APPL.INI"));
  for (const fs::path& folder : {shared_ / L"veldmark", shared_ / kAppFolders}) {
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  }

  // The folders and the path are checked everywhere; only the rights need a system that keeps
  // them. The skip comes last so that the checks above still count.
  if (!SystemKeepsAccessLists(folder_.Path() / L"scratch")) {
    GTEST_SKIP() << "this system keeps no access lists on its files";
  }
  for (const fs::path& folder : {shared_ / L"veldmark", shared_ / kAppFolders}) {
    const Grant grant = UsersGrantOf(folder);
    ASSERT_TRUE(grant.found) << folder;
    EXPECT_TRUE(GrantsFullAccess(grant.access)) << folder << " access " << std::hex << grant.access;
    // INHERIT_ONLY_ACE is not looked at here: the flags are merged, so a separate entry for the
    // contents alone may have set it.
    EXPECT_EQ(grant.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
        << folder;
  }
}

TEST_F(SettingsLocationWindowsTest, ExistingFoldersAreUsedAsTheyAre) {
  fs::create_directories(shared_ / kAppFolders);
  EXPECT_EQ(ResolveSettingsPath(Utf8(program_), Utf8(shared_)),
            Utf8(shared_ / kAppFolders / L"KVR_APPL.INI"));
  // Only explicit entries count, so rights inherited from the temporary folder do not disturb this
  // check.
  EXPECT_FALSE(UsersGrantOf(shared_ / L"veldmark").found);
  EXPECT_FALSE(UsersGrantOf(shared_ / kAppFolders).found);
}

// The file first takes the place of the outer folder, then that of the inner one. In the second
// step the outer folder is real, so the resolver gets one level further before it falls back.
TEST_F(SettingsLocationWindowsTest, AFileInAFoldersPlaceLeavesTheSettingsInTheProgramFolder) {
  std::ofstream(shared_ / L"veldmark") << "no folder";
  EXPECT_EQ(ResolveSettingsPath(Utf8(program_), Utf8(shared_)), fallback_);

  fs::remove(shared_ / L"veldmark");
  fs::create_directory(shared_ / L"veldmark");
  std::ofstream(shared_ / kAppFolders) << "no folder";
  EXPECT_EQ(ResolveSettingsPath(Utf8(program_), Utf8(shared_)), fallback_);
}

TEST_F(SettingsLocationWindowsTest, ALinkInAFoldersPlaceLeavesTheSettingsInTheProgramFolder) {
  // No value means that the link could not be made, and then there is nothing to test.
  const std::optional<fs::path> shared = SharedFolderWithLinkedCompany(folder_.Path());
  if (!shared) {
    GTEST_SKIP() << "this system makes no folder links";
  }
  EXPECT_EQ(ResolveSettingsPath(Utf8(program_), Utf8(*shared)), fallback_);
}

// An empty path and a missing folder are treated alike; the missing shared folder is not a reason
// to create it.
TEST_F(SettingsLocationWindowsTest, WithoutASharedFolderTheSettingsLieInTheProgramFolder) {
  EXPECT_EQ(ResolveSettingsPath(Utf8(program_), ""), fallback_);
  EXPECT_EQ(ResolveSettingsPath(Utf8(program_), Utf8(folder_.Path() / L"missing")), fallback_);
}

TEST(SharedDataFolder, IsTheSystemsCommonApplicationDataFolder) {
  const std::string folder = SharedDataFolder();
  ASSERT_FALSE(folder.empty());
  // The path is built from char8_t because a path made from a plain std::string would be read in
  // the ANSI code page.
  EXPECT_TRUE(fs::is_directory(fs::path(std::u8string(folder.begin(), folder.end())))) << folder;
}

}  // namespace
