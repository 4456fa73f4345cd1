/*
 * Keeps a decoded-on-demand copy of the barcode file and decides at each request whether it is
 * still good. Current first drains the inotify queue, then compares the file's stat data with
 * those of the last read, and reads again if either points to a change. Clear drops the copy's
 * validity before emptying the file.
 */
#include "MemoryFile.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

namespace scannersim {
namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// Two missing files compare equal, as both hold the defaults, so a file that stays missing is not
// read again on this account.
bool MemoryFile::Identity::operator==(const Identity& other) const {
  return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

MemoryFile::MemoryFile(std::filesystem::path file) : file_(std::move(file)) {
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The folder is watched, not the file: a watch on the file would be tied to its inode and miss a
  // file created later or renamed into place.
  const std::filesystem::path folder = file_.has_parent_path() ? file_.parent_path() : ".";
  constexpr std::uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                     IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
  if (watch_ >= 0 && inotify_add_watch(watch_, folder.c_str(), kChanges) < 0) {
    ::close(watch_);
    watch_ = -1;
  }
}

MemoryFile::~MemoryFile() {
  if (watch_ >= 0) {
    ::close(watch_);
  }
}

MemoryFile::Identity MemoryFile::IdentityOf(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    return {};
  }
  return {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool MemoryFile::ChangeReported() {
  if (watch_ < 0) {
    return true;
  }
  const std::string name = file_.filename().string();
  bool reported = false;
  bool watchLost = false;
  // read delivers whole events of varying length, a header followed by len bytes of name, hence
  // the alignment and the step by both sizes.
  alignas(inotify_event) std::array<char, 4096> buffer{};
  ssize_t received = 0;
  while ((received = ::read(watch_, buffer.data(), buffer.size())) > 0) {
    for (ssize_t offset = 0; offset < received;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
      // The folder gone or moved: its reports no longer cover the file.
      watchLost = watchLost || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
      // A lost report may have been about the file.
      reported = reported || (event->mask & IN_Q_OVERFLOW) != 0 || (event->len > 0 && name == event->name);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  // EAGAIN only means that the queue is empty. After a real loss watch_ stays -1 for good, and
  // each later call reports a change.
  if (watchLost || (received < 0 && errno != EAGAIN && errno != EINTR)) {
    ::close(watch_);
    watch_ = -1;
    return true;
  }
  return reported;
}

const ScannerMemory* MemoryFile::Current() {
  // The queue is drained before stat: a change that comes in between is queued for the next call.
  const bool reported = ChangeReported();
  const Identity now = IdentityOf(file_);
  if (!valid_ || reported || !(now == identity_)) {
    // The identity goes before the content: a change while reading makes the
    // next call read again rather than keep a torn copy.
    identity_ = now;
    memory_ = ReadMemory(file_);
    valid_ = true;
    ++reads_;
  }
  return memory_ ? &*memory_ : nullptr;
}

bool MemoryFile::Clear() {
  valid_ = false;
  return ClearMemory(file_);
}

}  // namespace scannersim
