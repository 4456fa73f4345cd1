// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include <climits>
#include <memory>

#include "ProtectedPassword.h"

namespace {

// The data protection calls allocate their output with LocalAlloc, so it must go back through
// LocalFree, not delete.
struct LocalRelease {
  void operator()(BYTE* memory) const { LocalFree(memory); }
};
using LocalBytes = std::unique_ptr<BYTE, LocalRelease>;

// The clear password is wiped before its memory goes back to the system.
struct WipeAndRelease {
  // The deleter carries the size because a bare pointer does not tell how many bytes to wipe.
  DWORD size = 0;
  void operator()(BYTE* memory) const {
    SecureZeroMemory(memory, size);
    LocalFree(memory);
  }
};
using SecretBytes = std::unique_ptr<BYTE, WipeAndRelease>;

// DATA_BLOB has no const form. The cast is for input blobs, which the calls only read; callers
// check first that the size fits a DWORD.
DATA_BLOB BlobOf(const void* data, std::size_t size) {
  return DATA_BLOB{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

}  // namespace

// An empty path is right here: Seal and Open below do not use keyFile_.
std::filesystem::path PasswordProtector::DefaultKeyFile() { return {}; }

// The current user's scope: only this account on this machine opens it.
std::optional<std::vector<unsigned char>> PasswordProtector::Seal(const std::string& clearText) const {
  if (clearText.size() > UINT_MAX) return std::nullopt;
  DATA_BLOB clear = BlobOf(clearText.data(), clearText.size());
  DATA_BLOB sealed{};
  // UI_FORBIDDEN makes the call fail rather than show a prompt.
  if (!CryptProtectData(&clear, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed)) {
    return std::nullopt;
  }
  const LocalBytes owned(sealed.pbData);
  return std::vector<unsigned char>(sealed.pbData, sealed.pbData + sealed.cbData);
}

std::optional<std::string> PasswordProtector::Open(const std::vector<unsigned char>& sealedBytes) const {
  // Rejects sizes that BlobOf would cut short, and empty input, which cannot be a sealed value.
  if (sealedBytes.empty() || sealedBytes.size() > UINT_MAX) return std::nullopt;
  DATA_BLOB sealed = BlobOf(sealedBytes.data(), sealedBytes.size());
  DATA_BLOB clear{};
  if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &clear)) {
    return std::nullopt;
  }
  // Takes ownership before the string is built, so the buffer is wiped and released even if that
  // allocation throws.
  const SecretBytes owned(clear.pbData, WipeAndRelease{clear.cbData});
  return std::string(reinterpret_cast<const char*>(clear.pbData), clear.cbData);
}
