#pragma once

#include <ChildProcess.h>
#include <FileIo.h>

#include <filesystem>

// Another copy of the program, perhaps of another account, keeping the lock
// of a settings folder until told to let go (or until it ends).
class HeldFolderLock {
 public:
  explicit HeldFolderLock(const std::filesystem::path& folder) {
    pid_ = StartChild([&] {
      const fileio::FolderLock lock(folder);
      if (!lock.Held()) return 2;
      locked_.Give();
      return release_.Wait() ? 0 : 3;
    });
    held_ = locked_.Wait();
  }
  HeldFolderLock(const HeldFolderLock&) = delete;
  HeldFolderLock& operator=(const HeldFolderLock&) = delete;
  ~HeldFolderLock() { Release(); }

  bool Held() const { return held_; }
  // The holder's exit status: 0 when it held the lock until now.
  int Release() {
    if (pid_ > 0) {
      release_.Give();
      exitStatus_ = ExitStatusOf(pid_);
      pid_ = 0;
    }
    return exitStatus_;
  }

 private:
  ProcessSignal locked_;
  ProcessSignal release_;
  pid_t pid_ = 0;
  bool held_ = false;
  int exitStatus_ = -1;
};
