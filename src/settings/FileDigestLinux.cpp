/*
 * Reads a regular file whole through one descriptor and hashes the bytes in memory with libsodium,
 * so the digest belongs to exactly the content returned with it.
 */
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileDigest.h"
#include "FileIo.h"

std::optional<HashedFile> ReadHashedFile(const std::filesystem::path& file) {
  // sodium_init gives 1 when the library is already set up, so only a negative result is a failure
  // and repeated calls are fine.
  if (sodium_init() < 0) return std::nullopt;
  // O_NONBLOCK keeps a FIFO planted at the path from blocking the open.
  fileio::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  HashedFile hashed;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    hashed.content.append(buffer, static_cast<std::size_t>(n));
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(hashed.content.data()),
                     hashed.content.size());
  // Two digits for each of the 32 bytes plus the closing null: 65 characters.
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  hashed.sha256 = hex;
  return hashed;
}
