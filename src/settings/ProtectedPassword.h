#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Per-user protection of the stored password: the system's data protection
// for the current user on Windows; on Linux a secret box under a random key
// that only the user's own account can read. Protected values carry a
// prefix; a value without it is the clear text of an earlier version.
class PasswordProtector {
 public:
  // keyFile: where the key lies on Linux; Windows keeps the user's key itself.
  explicit PasswordProtector(std::filesystem::path keyFile);

  // user.key in UserDataFolder() on Linux; empty on Windows and when there is
  // no such folder.
  static std::filesystem::path DefaultKeyFile();

  // The prefix and base64 of the protected bytes; an empty clear text is
  // protected too. Empty only when the protection fails (on Linux: the key
  // cannot be made or read): the clear text is never handed back for storing.
  std::string Protect(const std::string& clearText);
  // A value without the prefix comes back unchanged; one with the prefix
  // that does not open under this user's key (another account's, or
  // damaged) gives nullopt.
  std::optional<std::string> TryUnprotect(const std::string& stored);
  // TryUnprotect, with empty text for a value that does not open.
  std::string Unprotect(const std::string& stored);

  static bool IsProtected(const std::string& stored);

 private:
  std::optional<std::vector<unsigned char>> Seal(const std::string& clearText) const;
  // nullopt when the bytes do not open for this user.
  std::optional<std::string> Open(const std::vector<unsigned char>& sealed) const;

  std::filesystem::path keyFile_;
};
