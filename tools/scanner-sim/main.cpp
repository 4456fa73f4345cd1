// kvr-scanner-sim: a KVR-7100 on a pseudo-terminal. Prints the link path once
// it answers, serves until SIGINT or SIGTERM, then removes the link.
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "Frame.h"
#include "KvrVersion.h"
#include "LinePace.h"
#include "PseudoTerminal.h"
#include "SimOptions.h"
#include "SimulatedScanner.h"

namespace {

// For unusable arguments and a link path that is already taken; failures later on return 1.
constexpr int kExitBadArguments = 2;

// Makes SIGINT and SIGTERM readable on a descriptor, so that one poll can wait for them and the
// terminal together. It owns the descriptor, hence no copies.
class SignalWatch {
 public:
  SignalWatch() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked signals stay pending for the descriptor. Unblocked, their default action would end
    // the process before any destructor ran.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    fd_ = signalfd(-1, &signals, SFD_CLOEXEC);
    if (fd_ < 0) {
      throw std::system_error(errno, std::generic_category(), "signalfd");
    }
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  ~SignalWatch() { ::close(fd_); }

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class Wait { kReady, kStop };

// Waits for `events` on the terminal, or for a stop signal.
Wait WaitFor(int terminal, short events, const SignalWatch& signals) {
  for (;;) {
    std::array<pollfd, 2> entries{pollfd{terminal, events, 0}, pollfd{signals.fd(), POLLIN, 0}};
    if (poll(entries.data(), entries.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    // Checked first, so a stop wins over a ready terminal. The signal is never read from the
    // descriptor, so every later wait reports the stop too.
    if (entries[1].revents != 0) {
      return Wait::kStop;
    }
    // A hang-up that comes along with the wanted event still counts as ready, so that data left in
    // the terminal can be read.
    if ((entries[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (entries[0].revents & events) == 0) {
      throw std::runtime_error("the pseudo-terminal failed");
    }
    if (entries[0].revents != 0) {
      return Wait::kReady;
    }
  }
}

// Waits until due; false when a stop signal came first.
bool SleepUntil(scannersim::LinePace::Clock::time_point due, const SignalWatch& signals) {
  for (;;) {
    // Worked out anew from the fixed due time on each turn, so an interrupted sleep does not start
    // over.
    const auto left = due - scannersim::LinePace::Clock::now();
    if (left <= std::chrono::nanoseconds::zero()) {
      return true;
    }
    // A timespec takes less than a second in its nanosecond part: 2.5 s becomes 2 and 500,000,000.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    pollfd entry{signals.fd(), POLLIN, 0};
    const int ready = ppoll(&entry, 1, &timeout, nullptr);
    if (ready > 0) {
      return false;
    }
    if (ready < 0 && errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "ppoll");
    }
  }
}

// False when a stop signal came first.
bool WriteAll(int terminal, std::span<const std::uint8_t> bytes, const SignalWatch& signals) {
  // An empty answer, as from a silent scanner, skips the loop and counts as written.
  while (!bytes.empty()) {
    if (WaitFor(terminal, POLLOUT, signals) == Wait::kStop) {
      return false;
    }
    const ssize_t written = ::write(terminal, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      throw std::system_error(errno, std::generic_category(), "write");
    }
    // A write may take only part: if 4 of 10 bytes went out, the next turn offers the other 6.
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// Each byte goes out when it would have arrived on the line, so a reader
// sees the answer trickle in as from a real scanner.
bool WritePaced(int terminal, std::span<const std::uint8_t> answer, scannersim::LinePace& pace,
                scannersim::LinePace::Clock::time_point receivedAt, std::size_t requestBytes,
                const SignalWatch& signals) {
  const auto start = pace.BookAnswer(receivedAt, requestBytes, answer.size());
  std::size_t sent = 0;
  while (sent < answer.size()) {
    // LineTime gets the number of bytes sent since the start, not a gap between two bytes, so late
    // wake-ups do not add up.
    if (!SleepUntil(start + pace.LineTime(sent + 1), signals)) {
      return false;
    }
    std::size_t due = sent + 1;
    const auto now = scannersim::LinePace::Clock::now();
    // After a late wake-up several bytes may be due and go out in one write. With 3 sent and the
    // times of bytes 4 to 6 past, due rises from 4 to 6 and the bytes at index 3 to 5 follow
    // together.
    while (due < answer.size() && start + pace.LineTime(due + 1) <= now) {
      ++due;
    }
    if (!WriteAll(terminal, answer.subspan(sent, due - sent), signals)) {
      return false;
    }
    sent = due;
  }
  return true;
}

// Reads requests and answers them in order until a stop signal or the hang-up. The decoder and
// requestBytes outlive a chunk, since one read may bring half a request or several.
void Serve(scannersim::PseudoTerminal& terminal, scannersim::SimulatedScanner& scanner,
           std::optional<scannersim::LinePace> pace, const SignalWatch& signals) {
  vtx5::FrameDecoder decoder;
  std::array<std::uint8_t, 4096> chunk{};
  // Every byte since the last complete request, garbage included, took its time on the line.
  std::size_t requestBytes = 0;
  for (;;) {
    if (WaitFor(terminal.master(), POLLIN, signals) == Wait::kStop) {
      return;
    }
    const ssize_t received = ::read(terminal.master(), chunk.data(), chunk.size());
    if (received < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      throw std::system_error(errno, std::generic_category(), "read");
    }
    // Taken once per read, before any answer is written, so all requests in this chunk share one
    // arrival time.
    const auto receivedAt = scannersim::LinePace::Clock::now();
    for (std::size_t i = 0; i < static_cast<std::size_t>(received); ++i) {
      ++requestBytes;
      // Garbage and damaged requests get no answer, as on a real line.
      if (decoder.Feed(chunk[i]) != vtx5::FrameDecoder::Result::kComplete) {
        continue;
      }
      // Asked before Answer: with a limit of 2, two records are delivered and the next complete
      // request, whatever its command, ends the connection.
      if (scanner.HangUpDue()) {
        terminal.Unplug();
        return;
      }
      const std::vector<std::uint8_t> answer = scanner.Answer(decoder.frame());
      const bool written =
          pace ? WritePaced(terminal.master(), answer, *pace, receivedAt, requestBytes, signals)
               : WriteAll(terminal.master(), answer, signals);
      // Reset only now, because WritePaced needs the length of the request it answers.
      requestBytes = 0;
      if (!written) {
        return;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const scannersim::ParsedOptions parsed = scannersim::ParseSimOptions(args);
  if (parsed.help) {
    std::fputs(scannersim::kUsage, stdout);
    std::fputs(scannersim::kOptionsExplained, stdout);
    return 0;
  }
  if (parsed.version) {
    std::printf("kvr-scanner-sim %s\n", kKvrVersion);
    return 0;
  }
  if (!parsed.options) {
    std::fprintf(stderr, "kvr-scanner-sim: %s\n%s", parsed.error.c_str(), scannersim::kUsage);
    return kExitBadArguments;
  }
  const scannersim::SimOptions& options = *parsed.options;
  std::error_code error;
  // symlink_status looks at the link itself, so even a link pointing nowhere counts as taken.
  if (std::filesystem::exists(std::filesystem::symlink_status(options.link, error))) {
    std::fprintf(stderr, "kvr-scanner-sim: %s already exists\n", options.link.c_str());
    return kExitBadArguments;
  }

  try {
    std::signal(SIGPIPE, SIG_IGN);
    // Comes before the terminal, so a stop signal that arrives during setup waits until Serve sees
    // it.
    const SignalWatch signals;
    if (options.exitWithParent) {
      const pid_t parent = getppid();
      // Arrives as a stop signal, so the link goes too.
      if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) {
        return 1;
      }
    }
    scannersim::PseudoTerminal terminal(options.link);
    scannersim::SimulatedScanner scanner(options);
    std::printf("%s\n", options.link.c_str());
    // Output to a pipe is buffered, so without the flush a harness waiting for the path would not
    // see it while the simulator serves.
    std::fflush(stdout);
    std::optional<scannersim::LinePace> pace;
    if (options.baud) {
      pace.emplace(*options.baud);
    }
    Serve(terminal, scanner, pace, signals);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kvr-scanner-sim: %s\n", failure.what());
    return 1;
  }
  return 0;
}
