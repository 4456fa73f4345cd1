#include <WideText.h>
#include <windows.h>

#include <algorithm>
#include <thread>

#include "FileIo.h"
#include "Utf8Path.h"

namespace fileio {
namespace {

constexpr wchar_t kLockFileName[] = L"KVR_APPL.INI.lock";
constexpr std::size_t kLargestTransfer = 1 << 20;
// FILETIME counts in units of 100 ns.
constexpr long long kFileTimeUnitsPerSecond = 10'000'000;

HANDLE HandleOf(NativeHandle file) { return reinterpret_cast<HANDLE>(file); }

UniqueFd OwnHandle(HANDLE handle) {
  return UniqueFd(handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<NativeHandle>(handle));
}

// What an open handle stands for, read from the handle itself: a name
// swapped meanwhile cannot change the answer.
std::optional<BY_HANDLE_FILE_INFORMATION> FactsOf(const UniqueFd& file) {
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!GetFileInformationByHandle(HandleOf(file.Get()), &facts)) return std::nullopt;
  return facts;
}

bool IsLinkOrFolder(const BY_HANDLE_FILE_INFORMATION& facts) {
  return (facts.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

long long UnitsOf(const FILETIME& time) {
  return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ != kNoHandle) CloseHandle(HandleOf(fd_));
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ != kNoHandle) CloseHandle(HandleOf(fd_));
}

NativeHandle UniqueFd::Release() {
  const NativeHandle fd = fd_;
  fd_ = kNoHandle;
  return fd;
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, never its target.
ReadResult ReadRegularFile(const std::string& path) {
  ReadResult result;
  const std::wstring name = widetext::Widen(path);
  const UniqueFd file = OwnHandle(CreateFileW(name.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) {
    const DWORD error = GetLastError();
    const bool missing = name.empty() || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    result.status = missing ? ReadStatus::kMissing : ReadStatus::kFailed;
    return result;
  }
  const std::optional<BY_HANDLE_FILE_INFORMATION> facts = FactsOf(file);
  if (!facts) return result;
  if ((facts->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    result.status = ReadStatus::kMissing;
    return result;
  }
  if (IsLinkOrFolder(*facts) || GetFileType(HandleOf(file.Get())) != FILE_TYPE_DISK) return result;

  char buffer[16384];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(HandleOf(file.Get()), buffer, sizeof buffer, &n, nullptr)) {
      result.content.clear();
      return result;
    }
    if (n == 0) break;
    result.content.append(buffer, n);
  }
  result.status = ReadStatus::kOk;
  return result;
}

bool WriteAll(NativeHandle fd, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min(size, kLargestTransfer));
    if (!WriteFile(HandleOf(fd), data, chunk, &n, nullptr)) return false;
    if (n == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// The new file takes the access list its folder passes on.
UniqueFd CreateTempBeside(const std::string& path, NewFileAccess, std::string& tempPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = RandomTempName(path);
    UniqueFd file = OwnHandle(CreateFileW(widetext::Widen(candidate).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) {
      tempPath = std::move(candidate);
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return UniqueFd();
}

void RemoveStaleTempsBeside(const std::string& path, std::chrono::seconds minimumAge) {
  const std::filesystem::path file = PathOfUtf8(path);
  const std::string fileName = Utf8OfPath(file.filename());
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const std::wstring pattern = (folder / (file.filename().wstring() + L".tmp-*")).wstring();
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const long long oldest = UnitsOf(now) - minimumAge.count() * kFileTimeUnitsPerSecond;
  do {
    const bool regular =
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (regular && IsTempNameOf(widetext::Narrow(found.cFileName), fileName) &&
        UnitsOf(found.ftLastWriteTime) < oldest) {
      DeleteFileW((folder / found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

namespace {

// A virus scanner or a backup program that has the file open without
// letting others delete it makes a rename over it fail with one of these,
// until it lets go.
bool HeldByAnotherProgram(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  constexpr auto kRetryPause = std::chrono::milliseconds(50);
  const auto deadline = std::chrono::steady_clock::now() + kReplacePatience;
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    if (!HeldByAnotherProgram(GetLastError()) || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

// Renaming over the old file replaces a link at the path, never its target.
// The access list comes from the folder, so old and newFileAccess are not
// needed.
bool ReplaceFileContent(const std::string& path, const std::string& content, const ReadResult&,
                        NewFileAccess newFileAccess, const SyncFile& sync) {
  std::string tempPath;
  UniqueFd file = CreateTempBeside(path, newFileAccess, tempPath);
  if (!file.Valid()) return false;
  // A rename that reaches the disk before the content would leave an empty
  // file after a power cut.
  const bool written = WriteAll(file.Get(), content.data(), content.size()) && sync(file.Get()) == 0;
  const bool closed = CloseHandle(HandleOf(file.Release())) != 0;
  if (!written || !closed || !RenameOver(PathOfUtf8(tempPath), PathOfUtf8(path))) {
    DeleteFileW(widetext::Widen(tempPath).c_str());
    return false;
  }
  return true;
}

// The account's own folder is private already; the file inherits its list.
bool ReplacePrivateFile(const std::string& path, std::string_view content) {
  return ReplaceFileContent(path, std::string(content), ReadResult{}, NewFileAccess::kOwnerOnly, SyncToDisk);
}

int SyncToDisk(NativeHandle fd) {
  return FlushFileBuffers(HandleOf(fd)) ? 0 : static_cast<int>(GetLastError());
}

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
  const std::filesystem::path named = folder.empty() ? std::filesystem::path(L".") : folder;
  const DWORD attributes = GetFileAttributesW(named.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error_ = static_cast<int>(GetLastError());
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error_ = ERROR_CANT_ACCESS_FILE;
    return;
  }
  const std::wstring lockFile = (named / kLockFileName).wstring();
  constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  // Opened for writing: only the accounts the folder's inherited access list
  // lets write the shared files may take their lock.
  UniqueFd file = OwnHandle(
      CreateFileW(lockFile.c_str(), GENERIC_WRITE, kSharing, nullptr, OPEN_ALWAYS, kFlags, nullptr));
  if (!file.Valid()) {
    error_ = static_cast<int>(GetLastError());
    return;
  }
  const std::optional<BY_HANDLE_FILE_INFORMATION> facts = FactsOf(file);
  if (!facts || IsLinkOrFolder(*facts)) {
    error_ = ERROR_CANT_ACCESS_FILE;
    return;
  }
  constexpr auto kRetryPause = std::chrono::milliseconds(10);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    OVERLAPPED firstByte{};
    if (LockFileEx(HandleOf(file.Get()), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &firstByte)) {
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      error_ = static_cast<int>(error);
      return;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  handle_ = file.Release();
}

bool KeptByAnother(int error) { return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION; }

// Unlocked before the handle closes: a closed handle's lock may linger for
// a moment on Windows.
FolderLock::~FolderLock() {
  if (handle_ == kNoHandle) return;
  OVERLAPPED firstByte{};
  UnlockFileEx(HandleOf(handle_), 0, 1, 0, &firstByte);
  CloseHandle(HandleOf(handle_));
}

}  // namespace fileio
