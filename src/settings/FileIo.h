#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fileio {

// The system's handle of an open file: a descriptor on Linux, a HANDLE on
// Windows. Both fit, and both mark "none" as -1.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// Owns one open file.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(NativeHandle fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  NativeHandle Get() const { return fd_; }
  bool Valid() const { return fd_ != kNoHandle; }
  NativeHandle Release();

 private:
  NativeHandle fd_ = kNoHandle;
};

enum class ReadStatus { kOk, kMissing, kFailed };

struct ReadResult {
  ReadStatus status = ReadStatus::kFailed;
  std::string content;
};

// Who may use a file the program makes. On Linux the new file's mode (0664 or
// 0600; the umask and a default ACL apply); on Windows the folder's inherited
// access list decides alone.
enum class NewFileAccess { kSharedWithUsers, kOwnerOnly };

// Paths are UTF-8 text on every system.

// The whole content of a regular file. A FIFO, device or folder at the path
// is a failure, never a blocking read. A link at the path (on Windows any
// reparse point) reads as missing, its target unread: the folders these
// files live in are open to every local user.
ReadResult ReadRegularFile(const std::string& path);

bool WriteAll(NativeHandle fd, const char* data, std::size_t size);

// Creates a new file next to path with a name no one else uses, opened for
// writing with the given access. Returns the file and fills tempPath.
UniqueFd CreateTempBeside(const std::string& path, NewFileAccess access, std::string& tempPath);

// A name for CreateTempBeside: path, ".tmp-" and random letters and digits.
std::string RandomTempName(const std::string& path);
// Whether name is one that RandomTempName gives for a file named fileName.
bool IsTempNameOf(std::string_view name, std::string_view fileName);

// Removes the files CreateTempBeside made for path that were last written
// longer ago than minimumAge: what a write killed before its rename left.
void RemoveStaleTempsBeside(const std::string& path, std::chrono::seconds minimumAge);

// Makes what was written through fd reach the disk: 0, or the error number
// (on Windows the system's error code). The files that must survive a power
// cut take it as a parameter, so that a test can see when it happens.
using SyncFile = std::function<int(NativeHandle fd)>;
int SyncToDisk(NativeHandle fd);

// Puts a new file with content in the place of the file at path in one step:
// a reader sees the old content or the new, never a part. The new file
// reaches the disk before it takes the place. old is what ReadRegularFile
// gave for path; on Linux the new file takes over the group, mode and access
// ACL of an old one that was read, so that a write by one account keeps the
// file open to the others. A link at the path is replaced, never followed.
// On Windows a virus scanner or backup program that has the old file open
// makes the replacement fail for a moment: it is tried again for up to
// kReplacePatience.
bool ReplaceFileContent(const std::string& path, const std::string& content, const ReadResult& old,
                        NewFileAccess newFileAccess, const SyncFile& sync);
inline constexpr std::chrono::milliseconds kReplacePatience{2000};

// Replaces the file at path whole with content, readable and writable by
// this account alone: written beside it, synced and renamed over it, so that
// a reader finds the old content or the new one. A link at the path is
// replaced, never followed.
bool ReplacePrivateFile(const std::string& path, std::string_view content);

// Renames the file from over the file to, replacing it; on Windows tried
// again for up to kReplacePatience while another program has it open.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// An exclusive lock on a folder's shared files, taken by every process of
// every account before it changes them; held while the object lives. It is
// a lock on the file KVR_APPL.INI.lock in the folder, opened for writing, so
// that only the accounts that may write the shared files can take it
// (Linux: this account's and group users' mode 0660; Windows: the folder's
// inherited access list). A link in the folder's place is refused; on Linux
// a link in the lock file's place is replaced, on Windows refused. Another
// process's lock is waited for at most patience, retrying without blocking.
// The program takes it off the GUI thread only: an account that keeps it
// could otherwise freeze the window.
class FolderLock {
 public:
  static constexpr std::chrono::milliseconds kPatience{2000};

  explicit FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience = kPatience);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  bool Held() const { return error_ == 0; }
  // Why the lock is not held: EWOULDBLOCK (on Windows ERROR_LOCK_VIOLATION)
  // when another process kept it longer than patience, else the error of
  // opening the folder or the lock file (on Windows the system's error code).
  int Error() const { return error_; }

 private:
  // The system's handle of the locked file.
  NativeHandle handle_ = kNoHandle;
  int error_ = 0;
};

// Whether error (of FolderLock, or the system's) means that another process
// holds the file or its lock for now: worth trying again later.
bool KeptByAnother(int error);

}  // namespace fileio
