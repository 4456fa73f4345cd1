#include "FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace fileio {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

ReadResult ReadRegularFile(const std::string& path) {
  ReadResult result;
  // O_NONBLOCK keeps a FIFO planted at the path from blocking the open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) {
    result.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kFailed;
    return result;
  }
  if (::fstat(fd.Get(), &result.info) != 0 || !S_ISREG(result.info.st_mode)) return result;

  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.content.clear();
      return result;
    }
    result.content.append(buffer, static_cast<std::size_t>(n));
  }
  result.status = ReadStatus::kOk;
  return result;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

UniqueFd CreateTempBeside(const std::string& path, mode_t mode, std::string& tempPath) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = path + ".tmp-";
    for (int i = 0; i < 10; ++i) candidate += kAlphabet[pick(random)];
    UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (fd.Valid()) {
      tempPath = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  return UniqueFd();
}

}  // namespace fileio
