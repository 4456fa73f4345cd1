/*
 * Seals the password in a libsodium secret box under a random key kept in a file. Seal loads the
 * key and creates it when the file is missing; Open only loads it, since a new key could not open
 * an old box. Sealed bytes are the nonce followed by the box, which holds the MAC and the
 * ciphertext. Key and SecretBuffer wipe their bytes when they go out of scope.
 */
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "FileIo.h"
#include "ProtectedPassword.h"
#include "UserDataFolder.h"

namespace {

// Key bytes that are wiped when they go out of scope.
struct Key {
  unsigned char bytes[crypto_secretbox_KEYBYTES];
  Key() = default;
  // A copy would be one more place holding the secret.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// A buffer of secret bytes, wiped on release.
class SecretBuffer {
 public:
  // The size is fixed here for good: a vector that grew would leave unwiped bytes in its old
  // memory.
  explicit SecretBuffer(std::size_t size) : bytes_(size) {}
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  ~SecretBuffer() { sodium_memzero(bytes_.data(), bytes_.size()); }
  unsigned char* Data() { return bytes_.data(); }

 private:
  std::vector<unsigned char> bytes_;
};

enum class KeyStatus { kLoaded, kMissing, kFailed };

KeyStatus LoadKey(const std::filesystem::path& path, Key& key) {
  // O_NOFOLLOW refuses a symlink as the key file, and O_NONBLOCK keeps the open from hanging on a
  // FIFO before fstat can reject it.
  fileio::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  // Only ENOENT counts as missing, because that is the one answer that lets LoadOrCreateKey make a
  // new key.
  if (!fd.Valid()) return errno == ENOENT ? KeyStatus::kMissing : KeyStatus::kFailed;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size != static_cast<off_t>(sizeof key.bytes)) {
    return KeyStatus::kFailed;
  }
  std::size_t got = 0;
  while (got < sizeof key.bytes) {
    const ssize_t n = ::read(fd.Get(), key.bytes + got, sizeof key.bytes - got);
    // A signal may interrupt the read, and a read may return fewer bytes than asked, so the loop
    // goes on until the key is full. End of file before that is a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return KeyStatus::kFailed;
    got += static_cast<std::size_t>(n);
  }
  return KeyStatus::kLoaded;
}

// The key appears under its name only when complete: written to a temporary
// file and linked into place, so a second copy of the program starting at the
// same moment either sees no key or the whole one, and the first link wins.
bool CreateKey(const std::filesystem::path& path) {
  if (!MakeUserDataFolder(path.parent_path())) return false;
  std::string tempPath;
  fileio::UniqueFd fd = fileio::CreateTempBeside(path.string(), fileio::NewFileAccess::kOwnerOnly, tempPath);
  if (!fd.Valid()) return false;
  bool written = false;
  {
    Key key;
    randombytes_buf(key.bytes, sizeof key.bytes);
    // The fsync comes before the link, so the key's name is not given to contents that have not
    // reached the disk.
    written = fileio::WriteAll(fd.Get(), reinterpret_cast<const char*>(key.bytes), sizeof key.bytes) &&
              ::fsync(fd.Get()) == 0;
  }
  // Closed by hand because UniqueFd's destructor could not report a failed close.
  const bool closed = ::close(fd.Release()) == 0;
  // link, unlike rename, never replaces an existing key. EEXIST counts as success: another copy
  // was first, and its key is the one to use.
  const bool linked = written && closed && (::link(tempPath.c_str(), path.c_str()) == 0 || errno == EEXIST);
  ::unlink(tempPath.c_str());
  return linked;
}

bool LoadOrCreateKey(const std::filesystem::path& path, Key& key) {
  switch (LoadKey(path, key)) {
    case KeyStatus::kLoaded:
      return true;
    case KeyStatus::kMissing:
      // Loads from the file instead of keeping the generated bytes, since the key in place may be
      // another copy's.
      return CreateKey(path) && LoadKey(path, key) == KeyStatus::kLoaded;
    // A key file that exists but cannot be used is left alone; no new key takes its place.
    case KeyStatus::kFailed:
      break;
  }
  return false;
}

}  // namespace

std::filesystem::path PasswordProtector::DefaultKeyFile() {
  const std::filesystem::path folder = UserDataFolder();
  return folder.empty() ? folder : folder / "user.key";
}

std::optional<std::vector<unsigned char>> PasswordProtector::Seal(const std::string& clearText) const {
  if (keyFile_.empty() || sodium_init() < 0) return std::nullopt;
  Key key;
  if (!LoadOrCreateKey(keyFile_, key)) return std::nullopt;

  // With a 24-byte nonce and a 16-byte MAC, an 8-character ASCII password gives 48 bytes.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                    clearText.size());
  unsigned char* nonce = sealed.data();
  // A nonce must not repeat under the same key, so each call draws a new one. It is no secret and
  // is stored in front of the box.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                            reinterpret_cast<const unsigned char*>(clearText.data()), clearText.size(), nonce,
                            key.bytes) != 0) {
    return std::nullopt;
  }
  return sealed;
}

std::optional<std::string> PasswordProtector::Open(const std::vector<unsigned char>& sealed) const {
  if (keyFile_.empty() || sodium_init() < 0) return std::nullopt;
  // Without this check the size subtractions below would wrap around.
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;

  Key key;
  if (LoadKey(keyFile_, key) != KeyStatus::kLoaded) return std::nullopt;
  const unsigned char* nonce = sealed.data();
  const std::size_t boxSize = sealed.size() - crypto_secretbox_NONCEBYTES;
  const std::size_t clearSize = boxSize - crypto_secretbox_MACBYTES;
  SecretBuffer clear(clearSize + 1);  // never a null buffer, also for an empty password
  // Fails when the MAC does not match, so damaged bytes or another key give nullopt, not garbled
  // text.
  if (crypto_secretbox_open_easy(clear.Data(), nonce + crypto_secretbox_NONCEBYTES, boxSize, nonce,
                                 key.bytes) != 0) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(clear.Data()), clearSize);
}
