#include "BarcodeTextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <utility>

QString SaveDialogFolder(const QString& path, const QString& programFolder) {
  if (path.isEmpty()) {
    return programFolder;
  }
  const QFileInfo file(path);
  return file.isDir() ? file.absoluteFilePath() : file.absolutePath();
}

std::optional<BarcodeTextFile> BarcodeTextFile::OpenForAppend(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty()) {
    return std::nullopt;
  }
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return std::nullopt;
  }
  // Without sharing: a second writer must not interleave its lines with ours.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lseek(fd, 0, SEEK_END) < 0) {
    ::close(fd);
    return std::nullopt;
  }
  return BarcodeTextFile(fd);
}

BarcodeTextFile::BarcodeTextFile(BarcodeTextFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

BarcodeTextFile& BarcodeTextFile::operator=(BarcodeTextFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

BarcodeTextFile::~BarcodeTextFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool BarcodeTextFile::AppendLine(const QString& text) {
  QByteArray line = text.toLatin1();
  line.append("\r\n");
  const off_t start = ::lseek(fd_, 0, SEEK_CUR);
  const char* data = line.constData();
  qsizetype left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, static_cast<std::size_t>(left));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      // Part of a line would run into the next one written.
      if (start >= 0 && ::ftruncate(fd_, start) == 0) {
        ::lseek(fd_, start, SEEK_SET);
      }
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}
