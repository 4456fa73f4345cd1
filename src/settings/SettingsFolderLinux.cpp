#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <tuple>
#include <vector>

#include "FileIo.h"
#include "SettingsFolder.h"
#include "SettingsLocation.h"

namespace {

constexpr mode_t kFolderMode = 0775;

// lstat, not stat: a symlink planted in a folder's place must not redirect
// the settings of every account to where it points.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<gid_t> UsersGroup() {
  for (std::size_t size = 4096; size <= (1u << 24); size *= 4) {
    std::vector<char> buffer(size);
    group entry{};
    group* found = nullptr;
    const int error = ::getgrnam_r("users", &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) continue;  // a group with many members
    if (error != 0 || !found) break;
    return found->gr_gid;
  }
  return std::nullopt;
}

// Gives the group rwx in acl, updating its entry when one exists already
// (inherited from the parent's default ACL).
bool GrantGroup(acl_t* acl, gid_t gid) {
  acl_entry_t entry = nullptr;
  bool found = false;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(*acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
    acl_tag_t tag{};
    if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP) continue;
    auto* qualifier = static_cast<gid_t*>(acl_get_qualifier(entry));
    if (!qualifier) continue;
    found = *qualifier == gid;
    acl_free(qualifier);
    if (found) break;
  }
  if (!found) {
    if (acl_create_entry(acl, &entry) != 0 || acl_set_tag_type(entry, ACL_GROUP) != 0 ||
        acl_set_qualifier(entry, &gid) != 0) {
      return false;
    }
  }
  acl_permset_t permissions = nullptr;
  if (acl_get_permset(entry, &permissions) != 0) return false;
  acl_clear_perms(permissions);
  acl_add_perm(permissions, ACL_READ);
  acl_add_perm(permissions, ACL_WRITE);
  acl_add_perm(permissions, ACL_EXECUTE);
  return acl_set_permset(entry, permissions) == 0 && acl_calc_mask(acl) == 0 && acl_valid(*acl) == 0;
}

// Opens the folder to all local users: group users gets rwx on it, and
// through the default ACL on everything made inside it later.
void OpenToAllUsers(int fd) {
  const auto gid = UsersGroup();
  if (!gid) return;
  acl_t acl = acl_get_fd(fd);
  if (!acl) return;
  if (GrantGroup(&acl, *gid)) {
    std::ignore = acl_set_fd(fd, acl);
    // There is no descriptor call for the default ACL; the descriptor's proc
    // entry names this very folder even if its path was swapped meanwhile.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::ignore = acl_set_file(self.c_str(), ACL_TYPE_DEFAULT, acl);
  }
  acl_free(acl);
}

bool CreateForAllUsers(const std::string& path) {
  if (::mkdir(path.c_str(), kFolderMode) != 0) return false;
  fileio::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid()) return false;
  // The umask of whoever starts the program first must not lock out the rest.
  std::ignore = ::fchmod(fd.Get(), kFolderMode);
  OpenToAllUsers(fd.Get());
  return true;
}

}  // namespace

bool EnsureFolderForAllUsers(const std::string& path) { return IsFolder(path) || CreateForAllUsers(path); }

std::string SharedDataFolder() {
  const char* programData = std::getenv("PROGRAMDATA");
  return (programData && *programData) ? programData : "/var/lib";
}
