#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <tuple>

#include "FileIo.h"

namespace fileio {
namespace {

int Descriptor(NativeHandle fd) { return static_cast<int>(fd); }

mode_t ModeOf(NewFileAccess access) { return access == NewFileAccess::kOwnerOnly ? 0600 : 0664; }

// Each step may fail (keeping the group needs root or membership in it, ACLs
// need a file system that has them); what succeeds still applies. Under the
// folder lock the file at oldPath is still the one that was read.
void CopyAccess(int fd, const std::string& oldPath) {
  struct stat old {};
  if (::lstat(oldPath.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  std::ignore = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  std::ignore = ::fchmod(fd, old.st_mode & 07777);
  if (acl_t acl = acl_get_file(oldPath.c_str(), ACL_TYPE_ACCESS)) {
    std::ignore = acl_set_fd(fd, acl);
    acl_free(acl);
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(Descriptor(fd_));
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(Descriptor(fd_));
}

NativeHandle UniqueFd::Release() {
  const NativeHandle fd = fd_;
  fd_ = kNoHandle;
  return fd;
}

ReadResult ReadRegularFile(const std::string& path) {
  ReadResult result;
  // O_NONBLOCK keeps a FIFO planted at the path from blocking the open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (!fd.Valid()) {
    const bool missing = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    result.status = missing ? ReadStatus::kMissing : ReadStatus::kFailed;
    return result;
  }
  struct stat info {};
  if (::fstat(Descriptor(fd.Get()), &info) != 0 || !S_ISREG(info.st_mode)) return result;

  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(Descriptor(fd.Get()), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.content.clear();
      return result;
    }
    result.content.append(buffer, static_cast<std::size_t>(n));
  }
  result.status = ReadStatus::kOk;
  return result;
}

bool WriteAll(NativeHandle fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(Descriptor(fd), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

UniqueFd CreateTempBeside(const std::string& path, NewFileAccess access, std::string& tempPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = RandomTempName(path);
    UniqueFd fd(
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, ModeOf(access)));
    if (fd.Valid()) {
      tempPath = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  return UniqueFd();
}

void RemoveStaleTempsBeside(const std::string& path, std::chrono::seconds minimumAge) {
  const std::filesystem::path file(path);
  const std::string fileName = file.filename().string();
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const auto now = std::chrono::system_clock::now();
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!IsTempNameOf(entry->path().filename().string(), fileName)) continue;
    struct stat info {};
    if (::lstat(entry->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const auto written = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    if (now - written > minimumAge) ::unlink(entry->path().c_str());
  }
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool ReplaceFileContent(const std::string& path, const std::string& content, const ReadResult& old,
                        NewFileAccess newFileAccess, const SyncFile& sync) {
  std::string tempPath;
  UniqueFd fd = CreateTempBeside(path, newFileAccess, tempPath);
  if (!fd.Valid()) return false;
  if (old.status == ReadStatus::kOk) CopyAccess(Descriptor(fd.Get()), path);
  // A rename that reaches the disk before the content would leave an empty
  // file after a power cut.
  const bool written = WriteAll(fd.Get(), content.data(), content.size()) && sync(fd.Get()) == 0;
  const bool closed = ::close(Descriptor(fd.Release())) == 0;
  if (!written || !closed || !RenameOver(tempPath, path)) {
    ::unlink(tempPath.c_str());
    return false;
  }
  return true;
}

int SyncToDisk(NativeHandle fd) { return ::fsync(Descriptor(fd)) == 0 ? 0 : errno; }

bool ReplacePrivateFile(const std::string& path, std::string_view content) {
  std::string tempPath;
  UniqueFd fd = CreateTempBeside(path, NewFileAccess::kOwnerOnly, tempPath);
  if (!fd.Valid()) return false;
  // A default ACL of the folder could otherwise open the file to others.
  const bool written = ::fchmod(Descriptor(fd.Get()), ModeOf(NewFileAccess::kOwnerOnly)) == 0 &&
                       WriteAll(fd.Get(), content.data(), content.size()) && SyncToDisk(fd.Get()) == 0;
  const bool closed = ::close(Descriptor(fd.Release())) == 0;
  if (!written || !closed || !RenameOver(tempPath, path)) {
    ::unlink(tempPath.c_str());
    return false;
  }
  return true;
}

namespace {

constexpr char kLockFileName[] = "KVR_APPL.INI.lock";
// Only the accounts that may write the shared files may take their lock:
// this account and the group users, through the folder's default ACL.
constexpr mode_t kLockFileMode = 0660;

// The lock file in the folder, opened for writing, which an account the
// folder's access does not let write cannot do. A link in its place is
// replaced, never followed, and so is a file another account replaced meanwhile.
UniqueFd OpenLockFile(int folder, int& error) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  UniqueFd fd(::openat(folder, kLockFileName, kFlags, kLockFileMode));
  struct stat link {};
  if (!fd.Valid() && errno == ELOOP && ::fstatat(folder, kLockFileName, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(link.st_mode) && ::unlinkat(folder, kLockFileName, 0) == 0) {
    fd = UniqueFd(::openat(folder, kLockFileName, kFlags, kLockFileMode));
  }
  struct stat info {};
  if (!fd.Valid() || ::fstat(Descriptor(fd.Get()), &info) != 0) {
    error = errno;
    return UniqueFd();
  }
  if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
    return UniqueFd();
  }
  // A umask or a folder without ACLs may have narrowed the mode, and an
  // earlier version made the file readable by all.
  if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != kLockFileMode) {
    std::ignore = ::fchmod(Descriptor(fd.Get()), kLockFileMode);
  }
  return fd;
}

// Whether the lock is on the file the folder names now: one that was
// replaced while this process waited locks nobody out.
bool StillNamed(int folder, int fd) {
  struct stat locked {};
  struct stat named {};
  return ::fstat(fd, &locked) == 0 && ::fstatat(folder, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
  const std::filesystem::path named = folder.empty() ? std::filesystem::path(".") : folder;
  const UniqueFd directory(::open(named.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.Valid()) {
    error_ = errno;
    return;
  }
  const int folderFd = Descriptor(directory.Get());
  constexpr auto kRetryPause = std::chrono::milliseconds(10);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    UniqueFd fd = OpenLockFile(folderFd, error_);
    if (!fd.Valid()) {
      return;
    }
    int locked = 0;
    while ((locked = ::flock(Descriptor(fd.Get()), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0 && StillNamed(folderFd, Descriptor(fd.Get()))) {
      error_ = 0;
      handle_ = fd.Release();
      return;
    }
    if (locked != 0 && errno != EWOULDBLOCK) {
      error_ = errno;
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error_ = EWOULDBLOCK;
      return;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

bool KeptByAnother(int error) { return error == EWOULDBLOCK; }

FolderLock::~FolderLock() {
  if (handle_ >= 0) ::close(Descriptor(handle_));
}

}  // namespace fileio
