/*
 * Finds the account's data folder from the environment, or from the user database when HOME is
 * unset or empty, and creates folders level by level. UserDataFolder only composes the path;
 * nothing exists on disk until MakeUserDataFolder is called with it.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "UserDataFolder.h"

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // ERANGE means the entry did not fit, so the buffer grows fourfold from 4096 bytes up to 1 MiB,
  // five tries in all.
  for (std::size_t size = 4096; size <= (1u << 20); size *= 4) {
    std::vector<char> buffer(size);
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) continue;
    if (error != 0 || !found || !found->pw_dir) break;
    // pw_dir points into buffer; the returned path copies the text before the buffer goes.
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::filesystem::path UserDataFolder() {
  std::filesystem::path dataHome;
  // Relative values are to be ignored, as the XDG base directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    dataHome = xdg;
  } else {
    const auto home = HomeFolder();
    if (home.empty()) return {};
    dataHome = home / ".local/share";
  }
  return dataHome / "veldmark" / "KVR Companion Application";
}

bool MakeUserDataFolder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    struct stat info {};
    if (::stat(partial.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return false;
      continue;
    }
    // EEXIST is accepted because another process may make the folder after the stat above.
    if (::mkdir(partial.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
  }
  return true;
}
