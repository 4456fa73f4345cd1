#include "CIniFile.h"

#include <sys/acl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <tuple>

#include "FileIo.h"
#include "IniText.h"

namespace {

constexpr const char* kSection = "GLOBAL";

// Shared by all accounts of the machine: group users may write it, unless
// the umask or the folder's default ACL says otherwise.
constexpr mode_t kNewFileMode = 0664;

// Far longer than any write takes: a temporary file this old belongs to a
// write that was killed before its rename.
constexpr std::chrono::seconds kStaleTempAge{60};

std::optional<std::string> ReadKey(const std::string& path, const char* key) {
  const auto file = fileio::ReadRegularFile(path);
  if (file.status != fileio::ReadStatus::kOk) return std::nullopt;
  return ini::ReadValue(file.content, kSection, key);
}

// The replacement takes over owner group, mode and access ACL of the file it
// replaces, so that a write by one account keeps the file open to the others.
// Each step may fail (keeping the group needs root or membership in it, ACLs
// need a file system that has them); what succeeds still applies.
void CopyAccess(int fd, const std::string& oldPath, const struct stat& old) {
  std::ignore = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  std::ignore = ::fchmod(fd, old.st_mode & 07777);
  if (acl_t acl = acl_get_file(oldPath.c_str(), ACL_TYPE_ACCESS)) {
    std::ignore = acl_set_fd(fd, acl);
    acl_free(acl);
  }
}

bool ReplaceFile(const std::string& path, const std::string& content, const struct stat* old,
                 const fileio::SyncFile& sync) {
  std::string tempPath;
  fileio::UniqueFd fd = fileio::CreateTempBeside(path, kNewFileMode, tempPath);
  if (!fd.Valid()) return false;
  if (old) CopyAccess(fd.Get(), path, *old);
  // A rename that reaches the disk before the content would leave an empty
  // settings file after a power cut.
  const bool written = fileio::WriteAll(fd.Get(), content.data(), content.size()) && sync(fd.Get()) == 0;
  const bool closed = ::close(fd.Release()) == 0;
  if (!written || !closed || std::rename(tempPath.c_str(), path.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return false;
  }
  return true;
}

}  // namespace

void CIniFile::SetFileName(const std::string& path) { path_ = path; }

std::string CIniFile::GetString(const char* key, const char* defaultValue) const {
  const std::string fallback = defaultValue ? defaultValue : "";
  if (!key) return fallback;
  return ReadKey(path_, key).value_or(fallback);
}

std::int32_t CIniFile::GetInt(const char* key, std::int32_t defaultValue) const {
  const std::string text = GetString(key);
  return text.empty() ? defaultValue : ini::ParseProfileInt(text);
}

bool CIniFile::GetBool(const char* key) const {
  const std::string text = GetString(key);
  return !text.empty() && ini::ParseProfileBool(text);
}

bool CIniFile::WriteString(const char* key, const std::string& value) const {
  if (!key || path_.empty()) return false;
  // Another copy of the program, perhaps of another account, must not read
  // the file between this read and this rename: its replacement would undo
  // this write.
  const fileio::FolderLock lock(std::filesystem::path(path_).parent_path());
  if (!lock.Held()) return false;
  fileio::RemoveStaleTempsBeside(path_, kStaleTempAge);
  const auto file = fileio::ReadRegularFile(path_);
  // A file that exists but cannot be read must not be replaced by one that
  // holds only this key.
  if (file.status == fileio::ReadStatus::kFailed) return false;
  const auto edited = ini::WithValue(file.content, kSection, key, value);
  if (!edited) return false;
  if (file.status == fileio::ReadStatus::kOk && *edited == file.content) return true;
  return ReplaceFile(path_, *edited, file.status == fileio::ReadStatus::kOk ? &file.info : nullptr, sync_);
}

bool CIniFile::WriteInt(const char* key, std::int32_t value) const {
  if (!key) return false;
  return WriteString(key, std::to_string(value));
}
