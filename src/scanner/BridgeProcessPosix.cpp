/*
 * Runs the bridge as a child process over a socket pair, whose one end is the child's standard
 * input and output. Start spawns it, Write and Read move bytes, and Finish or Kill brings it to
 * its end. Ending collects the exit status and keeps it in System; as long as status is empty, the
 * child has not been reaped and its pid is still its own.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "BridgeProcess.h"

extern char** environ;

namespace {

constexpr std::chrono::seconds kEndingWait{2};

}  // namespace

// One socket serves as both standard streams of the bridge: a write into it
// after the bridge has ended fails instead of raising SIGPIPE.
struct BridgeProcess::System {
  pid_t pid = -1;
  int socket = -1;
  std::optional<int> status;
};

BridgeProcess::BridgeProcess(std::unique_ptr<System> system) : system_(std::move(system)) {}

std::unique_ptr<BridgeProcess> BridgeProcess::Start(const BridgeFiles& files, QString& failure) {
  std::array<int, 2> ends{-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    failure = QString::fromLocal8Bit(std::strerror(errno));
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears the close-on-exec flag on the copies, so the child keeps the two standard streams
  // while both original ends close in it.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  const std::string program = files.program.string();
  const std::string library = files.library.string();
  std::array<char*, 3> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(library.c_str()),
                                 nullptr};
  auto system = std::make_unique<System>();
  // posix_spawn returns its error number instead of setting errno.
  const int error = posix_spawn(&system->pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies by now. Were this one kept open, recv would never report the end
  // of the bridge.
  close(ends[1]);
  if (error != 0) {
    close(ends[0]);
    failure = QString::fromLocal8Bit(std::strerror(error));
    return nullptr;
  }
  system->socket = ends[0];
  return std::unique_ptr<BridgeProcess>(new BridgeProcess(std::move(system)));
}

BridgeProcess::~BridgeProcess() {
  // Once the status has been collected the pid may belong to another process, so it must not be
  // signalled any more.
  if (!system_->status) {
    kill(system_->pid, SIGKILL);
    waitpid(system_->pid, nullptr, 0);
  }
  close(system_->socket);
}

void BridgeProcess::Finish() {
  // Shuts only the sending direction: the bridge sees the end of its input, while answers still
  // under way can be read.
  shutdown(system_->socket, SHUT_WR);
  Ending();
}

bool BridgeProcess::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // send may accept only part of the bytes; the rest goes out in the next round.
    const ssize_t sent = send(system_->socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(sent));
  }
  return true;
}

std::size_t BridgeProcess::Read(std::uint8_t* bytes, std::size_t size) {
  for (;;) {
    const ssize_t got = recv(system_->socket, bytes, size, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    return got < 0 ? 0 : static_cast<std::size_t>(got);
  }
}

// Only sends the signal; the process is reaped later by Ending or the destructor.
void BridgeProcess::Kill() {
  if (!system_->status) {
    kill(system_->pid, SIGKILL);
  }
}

QString BridgeProcess::Ending() {
  const auto giveUp = std::chrono::steady_clock::now() + kEndingWait;
  while (!system_->status) {
    int status = 0;
    const pid_t ended = waitpid(system_->pid, &status, WNOHANG);
    // An error other than EINTR also ends the loop, since asking again would bring no status.
    if (ended == system_->pid || (ended < 0 && errno != EINTR)) {
      system_->status = status;
    } else if (std::chrono::steady_clock::now() >= giveUp) {
      // After two seconds the bridge is killed; SIGKILL cannot be caught, so the blocking wait
      // that follows comes to an end.
      kill(system_->pid, SIGKILL);
      waitpid(system_->pid, &status, 0);
      system_->status = status;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  const int status = *system_->status;
  if (WIFSIGNALED(status)) {
    // sigabbrev_np gives the name without its prefix, "SEGV" for signal 11, and null for a number
    // it does not know.
    const char* name = sigabbrev_np(WTERMSIG(status));
    return QStringLiteral("Signal %1, SIG%2")
        .arg(WTERMSIG(status))
        .arg(QString::fromLatin1(name ? name : "?"));
  }
  return QStringLiteral("Exit-Code %1").arg(WEXITSTATUS(status));
}
