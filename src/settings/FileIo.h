#pragma once

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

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

// Replaces the file at path whole with content, readable and writable by
// this account alone: written beside it, synced and renamed over it, so that
// a reader finds the old content or the new one. A link at the path is
// replaced, never followed.
bool ReplacePrivateFile(const std::string& path, std::string_view content);

// Waits for and holds an exclusive advisory lock on "<path>.lock", made with
// mode when missing, for as long as the descriptor stays open. Invalid when
// the lock file cannot be had.
UniqueFd LockBeside(const std::string& path, mode_t mode);

}  // namespace fileio
