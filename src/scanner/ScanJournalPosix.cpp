#include <FileIo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "ScanJournal.h"

namespace {

// Like the settings file: group users may append, unless the umask or the
// folder's default ACL says otherwise.
constexpr mode_t kNewFileMode = 0664;

struct OpenedJournal {
  fileio::UniqueFd fd;
  struct stat info {};
  int error = 0;
};

// O_NOFOLLOW: the folder is writable by every local user, and a link
// planted there must not carry the scans elsewhere. Such a link counts as a
// missing file and is replaced by a regular one.
OpenedJournal OpenJournal(const std::filesystem::path& path) {
  OpenedJournal opened;
  constexpr int kFlags = O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  opened.fd = fileio::UniqueFd(::open(path.c_str(), kFlags, kNewFileMode));
  struct stat link {};
  if (!opened.fd.Valid() && errno == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      ::unlink(path.c_str()) == 0) {
    opened.fd = fileio::UniqueFd(::open(path.c_str(), kFlags, kNewFileMode));
  }
  if (!opened.fd.Valid()) {
    opened.error = errno;
  } else if (::fstat(opened.fd.Get(), &opened.info) != 0) {
    opened.error = errno;
  } else if (!S_ISREG(opened.info.st_mode)) {
    opened.error = EINVAL;
  }
  return opened;
}

// The block as it goes after what the file ends in.
QByteArray AfterEndOf(int fd, off_t size, const QByteArray& block) {
  char end[2] = {};
  const off_t length = size < 2 ? size : 2;
  if (::pread(fd, end, static_cast<std::size_t>(length), size - length) == length &&
      EndsWithWholeLine(QByteArrayView(end, length))) {
    return block;
  }
  return ScanJournal::kTornEnd + block;
}

// A new file's name must reach the disk too, or the block may vanish with
// it after a power cut.
int SyncFolder(const std::filesystem::path& folder, const fileio::SyncFile& sync) {
  const fileio::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.Valid() ? sync(fd.Get()) : errno;
}

}  // namespace

// Under the lock no other process rotates, appends or cuts back, so the size
// looked at is that of the file the path names now, and a cut-back removes
// only this block.
int ScanJournal::Append(const QByteArray& block) const {
  const fileio::FolderLock lock(folder_);
  if (!lock.Held()) {
    return lock.Error();
  }
  OpenedJournal journal = OpenJournal(path_);
  // A rename that fails leaves the full file in place, and the block still
  // belongs on the disk.
  if (journal.error == 0 && static_cast<std::uint64_t>(journal.info.st_size) > rotationSize_ &&
      std::rename(path_.c_str(), rotatedPath_.c_str()) == 0) {
    journal = OpenJournal(path_);
  }
  if (journal.error != 0) {
    return journal.error;
  }
  const int fd = static_cast<int>(journal.fd.Get());
  const off_t before = journal.info.st_size;
  const QByteArray bytes = AfterEndOf(fd, before, block);
  int error =
      fileio::WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) ? sync_(fd) : errno;
  if (error == 0 && before == 0) {
    error = SyncFolder(folder_, sync_);
  }
  if (error != 0) {
    // A torn block would read as scans that were never erased.
    if (::ftruncate(fd, before) == 0) {
      sync_(fd);
    }
  }
  return error;
}
