#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <tuple>

// Runs body in a child process of its own; the exit status is body's result.
inline pid_t StartChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

// The child's exit status, or -1 when it did not exit normally.
inline int ExitStatusOf(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A signal from one process to another, made before the fork. A generous
// bound lets a broken run fail instead of hanging.
class ProcessSignal {
 public:
  ProcessSignal() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ProcessSignal(const ProcessSignal&) = delete;
  ProcessSignal& operator=(const ProcessSignal&) = delete;
  ~ProcessSignal() {
    for (const int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }

  void Give() {
    const char given = 1;
    std::ignore = ::write(fds_[1], &given, 1);
  }
  bool Wait() {
    pollfd readable{fds_[0], POLLIN, 0};
    char given = 0;
    return ::poll(&readable, 1, 20000) == 1 && ::read(fds_[0], &given, 1) == 1;
  }

 private:
  int fds_[2] = {-1, -1};
};
