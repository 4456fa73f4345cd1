#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FileIo.h"

// How a write of the settings file ended.
enum class IniWrite {
  Written,
  // Another process kept the file or its lock past the patience: worth
  // trying again later.
  Busy,
  // The system refused the write, or the key or value cannot be written.
  Refused,
};

// Accessor of one settings file, section GLOBAL, with the semantics of the
// Windows profile functions: section and key names match ignoring case,
// blanks around keys and values are trimmed, one pair of surrounding quotes
// is stripped on read. Nothing is cached: every call reads or writes the file.
class CIniFile {
 public:
  CIniFile() = default;
  // sync makes a new file reach the disk before it replaces the old one.
  explicit CIniFile(fileio::SyncFile sync) : sync_(std::move(sync)) {}
  CIniFile(const CIniFile&) = default;
  CIniFile& operator=(const CIniFile&) = default;
  virtual ~CIniFile() = default;

  void SetFileName(const std::string& path);

  // The key's value in UTF-8 (a stored value that is not valid UTF-8 is read
  // in the ANSI code page, as an earlier version wrote it); defaultValue when
  // the key or the file is missing (a null default gives empty text). A null
  // key gives the default unread.
  std::string GetString(const char* key, const char* defaultValue = nullptr) const;
  // The default when the value is missing or empty, else its leading number.
  std::int32_t GetInt(const char* key, std::int32_t defaultValue) const;
  bool GetBool(const char* key) const;

  // Replaces the key's line in place (or adds key, section and file, with
  // CR LF line ends); every other byte of the file stays. The value is given
  // in UTF-8 and stored as profile_text::ForFile has it. The file is replaced atomically, under the
  // lock on its folder that every writing process takes, so that no
  // process's write undoes another's; a write that cannot get the lock in
  // time is refused. A symlink at the path counts as a missing file and is
  // replaced, its target neither read nor written.
  bool WriteString(const char* key, const std::string& value) const;
  // False without writing when key is null.
  bool WriteInt(const char* key, std::int32_t value) const;
  // Every key with its value, in one replacement of the file, waiting at most
  // patience for another process's lock.
  IniWrite WriteValues(const std::vector<std::pair<std::string, std::string>>& values,
                       std::chrono::milliseconds patience = fileio::FolderLock::kPatience) const;

 private:
  std::string path_;
  fileio::SyncFile sync_ = fileio::SyncToDisk;
};
