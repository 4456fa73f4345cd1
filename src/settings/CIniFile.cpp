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
  if (!key) return false;
  return WriteValues({{key, value}}) == IniWrite::Written;
}

IniWrite CIniFile::WriteValues(const std::vector<std::pair<std::string, std::string>>& values,
                               std::chrono::milliseconds patience) const {
  if (path_.empty()) return IniWrite::Refused;
  // Another copy of the program, perhaps of another account, must not read
  // the file between this read and this rename: its replacement would undo
  // this write.
  const fileio::FolderLock lock(PathOfUtf8(path_).parent_path(), patience);
  if (!lock.Held()) return fileio::KeptByAnother(lock.Error()) ? IniWrite::Busy : IniWrite::Refused;
  fileio::RemoveStaleTempsBeside(path_, kStaleTempAge);
  const auto file = fileio::ReadRegularFile(path_);
  // A file that exists but cannot be read must not be replaced by one that
  // holds only these keys.
  if (file.status == fileio::ReadStatus::kFailed) return IniWrite::Refused;
  // A value that cannot be written is left out; the others still go in.
  std::string edited = file.content;
  std::size_t taken = 0;
  for (const auto& [key, value] : values) {
    if (auto withValue = ini::WithValue(edited, kSection, key, profile_text::ForFile(value))) {
      edited = std::move(*withValue);
      ++taken;
    }
  }
  if (taken == 0) return IniWrite::Refused;
  if (file.status == fileio::ReadStatus::kOk && edited == file.content) return IniWrite::Written;
  // Shared by all accounts of the machine.
  return fileio::ReplaceFileContent(path_, edited, file, fileio::NewFileAccess::kSharedWithUsers, sync_)
             ? IniWrite::Written
             : IniWrite::Refused;
}

bool CIniFile::WriteInt(const char* key, std::int32_t value) const {
  if (!key) return false;
  return WriteString(key, std::to_string(value));
}
