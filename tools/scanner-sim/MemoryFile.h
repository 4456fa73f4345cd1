#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <filesystem>
#include <optional>

#include "ScannerMemory.h"

namespace scannersim {

// The memory file, read again only when it may have changed: when the
// kernel reports a change of that name in its folder (inotify), or when what
// stat tells of it (device, inode, size, modification and change times)
// differs from the last read. The kernel queues the report before the
// writer's write returns, so a request sent after a change sees it, however
// coarse the file system's timestamps; the stat comparison covers a memory
// file reached through a link from elsewhere. Without inotify the file is
// read at every request.
class MemoryFile {
 public:
  explicit MemoryFile(std::filesystem::path file);
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

  // The barcodes the file holds now; nullptr when it exists but cannot be
  // read. Valid until the next call.
  const ScannerMemory* Current();
  // Empties the file in place (a missing file is already empty).
  bool Clear();
  // How often the file was read.
  std::size_t Reads() const { return reads_; }

 private:
  struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Identity& other) const;
  };

  static Identity IdentityOf(const std::filesystem::path& file);
  // True when a report since the last call may concern the file.
  bool ChangeReported();

  std::filesystem::path file_;
  int watch_ = -1;
  std::optional<ScannerMemory> memory_;
  Identity identity_;
  bool valid_ = false;
  std::size_t reads_ = 0;
};

}  // namespace scannersim
