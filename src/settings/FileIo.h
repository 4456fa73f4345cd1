#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fileio {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

enum class ReadStatus { kOk, kMissing, kFailed };

struct ReadResult {
  ReadStatus status = ReadStatus::kFailed;
  std::string content;
  struct stat info {};  // of the file read, when kOk
};

// The whole content of a regular file. A FIFO, device or folder at the path
// is a failure, never a blocking read. A symlink at the path reads as
// missing, its target unread: the folders these files live in are open to
// every local user.
ReadResult ReadRegularFile(const std::string& path);

bool WriteAll(int fd, const char* data, std::size_t size);

// Creates a new file next to path with a name no one else uses, opened for
// writing with the given creation mode (umask and a default ACL apply).
// Returns the descriptor and fills tempPath.
UniqueFd CreateTempBeside(const std::string& path, mode_t mode, std::string& tempPath);

// Removes the files CreateTempBeside made for path that were last written
// longer ago than minimumAge: what a write killed before its rename left.
void RemoveStaleTempsBeside(const std::string& path, std::chrono::seconds minimumAge);

// Makes what was written through fd reach the disk: 0, or the error number.
// The files that must survive a power cut take it as a parameter, so that a
// test can see when it happens.
using SyncFile = std::function<int(int fd)>;
int SyncToDisk(int fd);

// An exclusive lock on a folder itself, taken by every process of every
// account before it changes the shared files in it; held while the object
// lives. The folder's own descriptor is locked, not a file in it: a lock file
// in a folder every local user may write can be replaced by a link, and a
// link in the folder's place is refused. Another process's lock is waited
// for at most patience, retrying without blocking, so that a lock another
// account keeps can never freeze the program.
class FolderLock {
 public:
  static constexpr std::chrono::milliseconds kPatience{2000};

  explicit FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience = kPatience);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  bool Held() const { return error_ == 0; }
  // Why the lock is not held: EWOULDBLOCK when another process kept it
  // longer than patience, else the error of opening the folder.
  int Error() const { return error_; }

 private:
  // The system's handle of the open folder.
  std::intptr_t handle_ = -1;
  int error_ = 0;
};

}  // namespace fileio
