#include "CIniFile.h"

#include <chrono>
#include <optional>

#include "FileIo.h"
#include "IniText.h"
#include "ProfileText.h"
#include "Utf8Path.h"

namespace {

constexpr const char* kSection = "GLOBAL";

// Far longer than any write takes: a temporary file this old belongs to a
// write that was killed before its rename.
constexpr std::chrono::seconds kStaleTempAge{60};

std::optional<std::string> ReadKey(const std::string& path, const char* key) {
  const auto file = fileio::ReadRegularFile(path);
  if (file.status != fileio::ReadStatus::kOk) return std::nullopt;
  const std::optional<std::string> stored = ini::ReadValue(file.content, kSection, key);
  if (!stored) return std::nullopt;
  return profile_text::FromFile(*stored);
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
  const fileio::FolderLock lock(PathOfUtf8(path_).parent_path());
  if (!lock.Held()) return false;
  fileio::RemoveStaleTempsBeside(path_, kStaleTempAge);
  const auto file = fileio::ReadRegularFile(path_);
  // A file that exists but cannot be read must not be replaced by one that
  // holds only this key.
  if (file.status == fileio::ReadStatus::kFailed) return false;
  const auto edited = ini::WithValue(file.content, kSection, key, profile_text::ForFile(value));
  if (!edited) return false;
  if (file.status == fileio::ReadStatus::kOk && *edited == file.content) return true;
  // Shared by all accounts of the machine.
  return fileio::ReplaceFileContent(path_, *edited, file, fileio::NewFileAccess::kSharedWithUsers, sync_);
}

bool CIniFile::WriteInt(const char* key, std::int32_t value) const {
  if (!key) return false;
  return WriteString(key, std::to_string(value));
}
