// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <array>
#include <memory>

#include "FileDigest.h"

namespace {

struct HandleClose {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleClose>;

// CreateFileW reports failure as INVALID_HANDLE_VALUE, not null. Mapping it to null lets a plain
// test of the pointer detect the failure, and unique_ptr doesn't run its deleter on null.
FileHandle OwnHandle(HANDLE handle) { return FileHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

struct AlgorithmClose {
  void operator()(BCRYPT_ALG_HANDLE algorithm) const { BCryptCloseAlgorithmProvider(algorithm, 0); }
};

std::optional<std::string> Sha256Hex(const std::string& content) {
  BCRYPT_ALG_HANDLE opened = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return std::nullopt;
  }
  // Ownership starts only after the open succeeded; from here the provider is closed on every
  // return.
  const std::unique_ptr<void, AlgorithmClose> algorithm(opened);
  std::array<UCHAR, 32> digest{};
  if (!BCRYPT_SUCCESS(
          BCryptHash(algorithm.get(), nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(content.data())),
                     static_cast<ULONG>(content.size()), digest.data(), static_cast<ULONG>(digest.size())))) {
    return std::nullopt;
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const UCHAR byte : digest) {
    // The high half of the byte comes first: 0xa7 adds "a", then "7".
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0f];
  }
  return hex;
}

}  // namespace

// Sharing is limited to reading, so the open fails while another program has the file open for
// writing, and none can start writing until the handle closes. The hash is taken from the content
// in memory, not from a second read.
std::optional<HashedFile> ReadHashedFile(const std::filesystem::path& file) {
  // A link is followed: this is a file the user chose.
  const FileHandle handle = OwnHandle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Pipes and devices are refused here; a folder already fails in CreateFileW, which opens one
  // only with a backup flag.
  if (!handle || GetFileType(handle.get()) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  HashedFile hashed;
  std::array<char, 16384> buffer{};
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return std::nullopt;
    }
    // At the end of the file ReadFile succeeds with zero bytes, which tells it apart from an
    // error.
    if (got == 0) break;
    hashed.content.append(buffer.data(), got);
  }
  std::optional<std::string> sha256 = Sha256Hex(hashed.content);
  if (!sha256) return std::nullopt;
  hashed.sha256 = std::move(*sha256);
  return hashed;
}
