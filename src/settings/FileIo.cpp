/*
 * Reads, replaces and locks files through POSIX calls, with UniqueFd closing descriptors on early
 * returns. A replacement runs from CreateTempBeside through WriteAll to a rename, so the old file
 * stays until the new one is complete. RemoveStaleTempsBeside later clears what an interrupted
 * replacement left, recognising it by name through IsTempNameOf.
 */
#include "FileIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>

namespace fileio {
namespace {

// CreateTempBeside builds names from these three values and IsTempNameOf checks against them;
// after a change, leftovers named the old way are no longer recognised.
constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::string_view kTempAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempRandomLength = 10;

// For "a.ini" the name must be "a.ini.tmp-" and exactly ten characters of the alphabet;
// "a.ini.tmp-abc" is too short and doesn't match.
bool IsTempNameOf(std::string_view name, std::string_view fileName) {
  if (!name.starts_with(fileName)) return false;
  name.remove_prefix(fileName.size());
  if (!name.starts_with(kTempInfix)) return false;
  name.remove_prefix(kTempInfix.size());
  return name.size() == kTempRandomLength && name.find_first_not_of(kTempAlphabet) == std::string_view::npos;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or it would leak; the self-assignment test keeps
    // it from being closed and then kept.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

ReadResult ReadRegularFile(const std::string& path) {
  ReadResult result;
  // O_NONBLOCK keeps a FIFO planted at the path from blocking the open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (!fd.Valid()) {
    // ELOOP is what O_NOFOLLOW gives for a link at the path, which therefore counts as missing.
    const bool missing = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    result.status = missing ? ReadStatus::kMissing : ReadStatus::kFailed;
    return result;
  }
  // The status starts as kFailed, so returning early reports a failure without setting it.
  if (::fstat(fd.Get(), &result.info) != 0 || !S_ISREG(result.info.st_mode)) return result;

  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Drops what was read so far, so that a failed result doesn't carry part of a file.
      result.content.clear();
      return result;
    }
    result.content.append(buffer, static_cast<std::size_t>(n));
  }
  result.status = ReadStatus::kOk;
  return result;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked: if 4 of 10 went out, the next round sends the
    // remaining 6.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

UniqueFd CreateTempBeside(const std::string& path, mode_t mode, std::string& tempPath) {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kTempAlphabet.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = path + std::string(kTempInfix);
    for (std::size_t i = 0; i < kTempRandomLength; ++i) candidate += kTempAlphabet[pick(random)];
    UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (fd.Valid()) {
      tempPath = std::move(candidate);
      return fd;
    }
    // Only a name already in use is worth another try; other errors would most likely meet the
    // next name too.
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
    // lstat looks at the entry itself, so a link with a matching name is skipped.
    if (::lstat(entry->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const auto written = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    // A file stamped in the future has a negative age and stays.
    if (now - written > minimumAge) ::unlink(entry->path().c_str());
  }
}

// The mode is set before the first byte goes in, and the data is synced before the rename, so the
// name doesn't come to stand for content that has yet to reach the disk.
bool ReplacePrivateFile(const std::string& path, std::string_view content) {
  constexpr mode_t kPrivateMode = 0600;
  std::string tempPath;
  UniqueFd fd = CreateTempBeside(path, kPrivateMode, tempPath);
  if (!fd.Valid()) return false;
  // A default ACL of the folder could otherwise open the file to others.
  const bool written = ::fchmod(fd.Get(), kPrivateMode) == 0 &&
                       WriteAll(fd.Get(), content.data(), content.size()) && ::fsync(fd.Get()) == 0;
  // Release gives up ownership, so the destructor won't close the same number again. The result
  // counts because some file systems report a write error only on close.
  const bool closed = ::close(fd.Release()) == 0;
  if (!written || !closed || std::rename(tempPath.c_str(), path.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return false;
  }
  return true;
}

// The lock lasts as long as the returned descriptor stays open. The lock file itself is left in
// place: deleting it could let two processes lock different files under one name.
UniqueFd LockBeside(const std::string& path, mode_t mode) {
  const std::string lockPath = path + ".lock";
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | kFlags, mode));
  // Another account's lock file may be read-only to this one; a read-only
  // descriptor locks all the same.
  if (!fd.Valid() && errno == EACCES) fd = UniqueFd(::open(lockPath.c_str(), O_RDONLY | kFlags));
  if (!fd.Valid()) return fd;
  // Waits without a time limit until the holder lets go; a signal only restarts the wait.
  // O_NONBLOCK above affects the open, not flock.
  while (::flock(fd.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return UniqueFd();
  }
  return fd;
}

}  // namespace fileio
