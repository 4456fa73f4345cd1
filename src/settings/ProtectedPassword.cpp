/*
 * Joins the system's sealing with the stored text form: Protect runs Seal and then Encode,
 * TryUnprotect runs Decode and then Open. Seal and Open are defined once per system.
 */
#include "ProtectedPassword.h"

#include "StoredPassword.h"

PasswordProtector::PasswordProtector(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

bool PasswordProtector::IsProtected(const std::string& stored) {
  return stored_password::IsProtected(stored);
}

std::string PasswordProtector::Protect(const std::string& clearText) {
  const std::optional<std::vector<unsigned char>> sealed = Seal(clearText);
  return sealed ? stored_password::Encode(*sealed) : std::string();
}

std::string PasswordProtector::Unprotect(const std::string& stored) {
  // Callers that must tell an empty password from one that does not open need TryUnprotect.
  return TryUnprotect(stored).value_or(std::string());
}

std::optional<std::string> PasswordProtector::TryUnprotect(const std::string& stored) {
  if (!IsProtected(stored)) return stored;
  const std::optional<std::vector<unsigned char>> sealed = stored_password::Decode(stored);
  if (!sealed) return std::nullopt;
  return Open(*sealed);
}
