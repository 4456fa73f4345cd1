/*
 * Starts built programs for the tests, reads their output through pipes and makes sure that they
 * are ended and reaped. Spawn() launches the program, a pidfd serves for waiting and signalling,
 * and Reap() collects the exit code. A ScannerSimProcess keeps a simulator running from the moment
 * it prints its link until Stop() or the destructor; RunBuiltProgram() instead runs a program to
 * its end or its deadline and returns what it printed. A child can be reaped just once, so its
 * exit code is kept and checked before any further wait.
 */
#include "ScannerSimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kProgram = KVR_BIN_DIR "/kvr-scanner-sim";

// Reads errno, so it has to be called before another call can change it.
std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// For poll(): rounded up, so 0.4 ms left becomes 1 and not an early time-out, and never negative,
// which poll() would take as waiting forever.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Debian 12's <sys/pidfd.h> declares these without C linkage for C++.
int PidFdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

void PidFdSignal(int pidFd, int signal) { ::syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0); }

// Follows the shell's convention for a process ended by a signal: SIGKILL, number 9, gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Owns both ends of a pipe; -1 marks an end that is closed or handed over, so closing twice does
// no harm.
struct Pipe {
  int read = -1;
  int write = -1;

  Pipe() {
    // Close-on-exec keeps these descriptors out of the started program. The copies made by dup2
    // for its stdout and stderr do not inherit the flag.
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
      throw SystemError("pipe2");
    }
    read = ends[0];
    write = ends[1];
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  // Hands the read end to the caller, who must close it; the destructor then skips it.
  int TakeRead() { return std::exchange(read, -1); }
  void CloseRead() {
    if (read >= 0) {
      ::close(std::exchange(read, -1));
    }
  }
  void CloseWrite() {
    if (write >= 0) {
      ::close(std::exchange(write, -1));
    }
  }
};

// Starts a built program with stdout (and stderr when given) going to pipes.
pid_t Spawn(const std::string& path, const std::vector<std::string>& arguments, char* const* environment,
            int standardOutput, int standardError) {
  // Holds the strings that argv points into, so it must not change once the pointers are taken.
  // The path comes first, as argv[0].
  std::vector<std::string> argvStrings{path};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argvStrings) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
  // With -1 the program keeps the stderr of the test.
  if (standardError >= 0) {
    posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO);
  }
  pid_t pid = -1;
  const int result = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    // posix_spawn returns the error number, while SystemError() looks in errno.
    errno = result;
    throw SystemError("cannot start " + path);
  }
  return pid;
}

// Takes a child that has not been reaped yet, so its process id cannot have been given to another
// process. On failure the child is killed and reaped before the exception leaves.
int OpenPidFd(pid_t pid) {
  const int fd = PidFdOpen(pid);
  if (fd < 0) {
    // Built first, because kill and waitpid may overwrite errno.
    const std::runtime_error error = SystemError("pidfd_open");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    throw error;
  }
  return fd;
}

// The exit code once the process ended within the time-out; it is reaped then.
std::optional<int> Reap(pid_t pid, int pidFd, std::chrono::milliseconds timeout) {
  // The pidfd becomes readable when the process ends. Whether it did is decided by waitpid below,
  // which with WNOHANG returns 0 for a process still running.
  pollfd entry{pidFd, POLLIN, 0};
  while (poll(&entry, 1, static_cast<int>(timeout.count())) < 0 && errno == EINTR) {
  }
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) != pid) {
    return std::nullopt;
  }
  return ExitCodeOf(status);
}

}  // namespace

ScannerSimProcess::ScannerSimProcess(std::filesystem::path link, std::filesystem::path memory,
                                     std::vector<std::string> options, std::chrono::milliseconds readyTimeout)
    : link_(std::move(link)) {
  std::vector<std::string> arguments{"--link", link_.string(), "--memory", memory.string(),
                                     "--exit-with-parent"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  Pipe output;
  pid_ = Spawn(kProgram, arguments, environ, output.write, -1);
  // While this process held a write end, a simulator that died early would not show up as the end
  // of its output.
  output.CloseWrite();
  pidFd_ = OpenPidFd(pid_);
  stdout_ = output.TakeRead();

  const Clock::time_point deadline = Clock::now() + readyTimeout;
  std::string line;
  for (;;) {
    pollfd entry{stdout_, POLLIN, 0};
    const int ready = poll(&entry, 1, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    char byte = 0;
    // One byte at a time, so nothing beyond the first line is consumed. A passed deadline counts
    // as 0 bytes and, like the end of output or a different line, leads to the failure below.
    const ssize_t received = ready > 0 ? ::read(stdout_, &byte, 1) : 0;
    if (received == 1 && byte != '\n') {
      line.push_back(byte);
      continue;
    }
    if (received == 1 && line == link_.string()) {
      return;
    }
    // The destructor does not run when a constructor throws, so the process has to be stopped
    // here.
    const int code = Stop();
    throw std::runtime_error("kvr-scanner-sim did not become ready (read '" + line + "', exit code " +
                             std::to_string(code) + ")");
  }
}

ScannerSimProcess::~ScannerSimProcess() { Stop(); }

std::optional<int> ScannerSimProcess::WaitForExit(std::chrono::milliseconds timeout) {
  // A process already reaped is not waited for again; its stored code is returned. Empty means
  // that it is still running, and nothing is done to it.
  if (!exitCode_ && pidFd_ >= 0) {
    exitCode_ = Reap(pid_, pidFd_, timeout);
  }
  return exitCode_;
}

// May be called repeatedly: once the exit code is known it just closes what is still open. SIGTERM
// comes first so that the simulator can remove its link; SIGKILL follows if it has not ended in
// time.
int ScannerSimProcess::Stop() {
  if (!exitCode_) {
    // Signalling through the pidfd cannot hit a recycled process id.
    PidFdSignal(pidFd_, SIGTERM);
    exitCode_ = Reap(pid_, pidFd_, kDefaultReadyTimeout);
    if (!exitCode_) {
      PidFdSignal(pidFd_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      exitCode_ = ExitCodeOf(status);
      // Killed before it could unplug itself.
      std::error_code ignored;
      // The overload with an error code does not throw, which matters because the destructor calls
      // Stop().
      std::filesystem::remove(link_, ignored);
    }
  }
  for (int* fd : {&pidFd_, &stdout_}) {
    if (*fd >= 0) {
      ::close(std::exchange(*fd, -1));
    }
  }
  return *exitCode_;
}

BuiltProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment,
                                std::chrono::milliseconds timeout) {
  // The program gets exactly these variables and inherits none; the copy provides the writable
  // strings that envp points to.
  std::vector<std::string> variables = environment;
  std::vector<char*> envp;
  for (std::string& entry : variables) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  Pipe output;
  Pipe errors;
  const pid_t pid =
      Spawn(std::string(KVR_BIN_DIR "/") + program, arguments, envp.data(), output.write, errors.write);
  output.CloseWrite();
  errors.CloseWrite();
  const int pidFd = OpenPidFd(pid);

  BuiltProgramRun run;
  const Clock::time_point deadline = Clock::now() + timeout;
  // Both pipes are watched together; reading one to its end first could leave the program blocked
  // on the other when that is full.
  std::array<pollfd, 2> entries{pollfd{output.read, POLLIN, 0}, pollfd{errors.read, POLLIN, 0}};
  std::array<std::string*, 2> texts{&run.standardOutput, &run.standardError};
  int open = 2;
  while (open > 0) {
    const int ready = poll(entries.data(), entries.size(), MillisecondsUntil(deadline));
    if (ready == 0) {
      break;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].fd < 0 || entries[i].revents == 0) {
        continue;
      }
      std::array<char, 1024> chunk{};
      const ssize_t received = ::read(entries[i].fd, chunk.data(), chunk.size());
      if (received > 0) {
        texts[i]->append(chunk.data(), static_cast<std::size_t>(received));
      } else if (received == 0 || errno != EINTR) {
        // End of output or a real error. poll() skips a descriptor of -1, and the loop ends when
        // both are done.
        entries[i].fd = -1;
        --open;
      }
    }
  }
  // A program that has closed its outputs gets the rest of the time to end. After the deadline
  // this is 0, which still collects one that has already ended; otherwise it is killed and
  // exitCode stays empty.
  run.exitCode = Reap(pid, pidFd, std::chrono::milliseconds(MillisecondsUntil(deadline)));
  if (!run.exitCode) {
    PidFdSignal(pidFd, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(pidFd);
  return run;
}

ScannerSimRun RunScannerSim(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout) {
  // Copies this process's environment, since RunBuiltProgram() passes on nothing by itself.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  return RunBuiltProgram("kvr-scanner-sim", arguments, environment, timeout);
}
