/*
 * Implements the barcode text file on a POSIX descriptor. Opening takes an exclusive lock without
 * waiting and moves to the end; each line is then written whole or cut off again.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <utility>

#include "BarcodeTextFile.h"

std::optional<BarcodeTextFile> BarcodeTextFile::OpenForAppend(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty()) {
    return std::nullopt;
  }
  // O_CREAT without O_TRUNC keeps the lines that earlier listings wrote.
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

// Closing the descriptor also releases its flock lock; the -1 turns a second call into a no-op.
void BarcodeTextFile::Close() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
    handle_ = -1;
  }
}

bool BarcodeTextFile::AppendLine(const QString& text) {
  const int fd = static_cast<int>(handle_);
  QByteArray line = text.toLatin1();
  line.append("\r\n");
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  const char* data = line.constData();
  qsizetype left = line.size();
  // write may accept only part: of 15 bytes it may take 10, and the loop goes on with the last 5.
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      // Part of a line would run into the next one written.
      if (start >= 0 && ::ftruncate(fd, start) == 0) {
        ::lseek(fd, start, SEEK_SET);
      }
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}
