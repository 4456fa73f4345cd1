#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// kvr-scanner-sim run by a test: a KVR-7100 on a pseudo-terminal whose slave
// is reachable at `link`, with its stored barcodes in `memory`.
//
//   ScannerSimProcess scanner(serialDir / "ttyACM0", memoryFile, {"--trailer-mode", "1"});
//   ... the scanner answers at serialDir/ttyACM0 (port 201 with KVR_SERIAL_DIR=serialDir) ...
//   scanner.Stop();  // or let the destructor do it: the link is gone afterwards
//
// The memory file holds one barcode per line (escapes \t \0 \r \n \\ \xHH);
// it is read again whenever it changes, so a test may append scans or check that a
// clearing emptied it while the simulator runs.
class ScannerSimProcess {
 public:
  static constexpr std::chrono::milliseconds kDefaultReadyTimeout{10'000};

  // Starts KVR_BIN_DIR/kvr-scanner-sim --link link --memory memory
  // --exit-with-parent options... and waits at most readyTimeout for its
  // ready line. The simulator ends (and unlinks) when the thread that started
  // it ends, so start it from the test's main thread. Throws
  // std::runtime_error when the simulator ends or stays silent instead (its
  // own message goes to the test's standard error).
  ScannerSimProcess(std::filesystem::path link, std::filesystem::path memory,
                    std::vector<std::string> options = {},
                    std::chrono::milliseconds readyTimeout = kDefaultReadyTimeout);
  ScannerSimProcess(const ScannerSimProcess&) = delete;
  ScannerSimProcess& operator=(const ScannerSimProcess&) = delete;
  // Stop().
  ~ScannerSimProcess();

  // Sends SIGTERM unless the simulator ended already (as after a hang-up) and
  // waits for it to end, so that its link is removed. Returns the exit code,
  // or 128 + the signal number when a signal ended it. Further calls return
  // the same value.
  int Stop();

  // Waits at most `timeout` for the simulator to end on its own; its exit
  // code (as Stop) once it ended, nullopt while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

  const std::filesystem::path& link() const { return link_; }
  pid_t pid() const { return pid_; }

 private:
  std::filesystem::path link_;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  int stdout_ = -1;
  std::optional<int> exitCode_;
};

// A finished run of one of the built programs.
struct BuiltProgramRun {
  // As ScannerSimProcess::Stop; nullopt when it was still running after the
  // time-out (it is killed then).
  std::optional<int> exitCode;
  std::string standardOutput;
  std::string standardError;
};
using ScannerSimRun = BuiltProgramRun;

// Runs KVR_BIN_DIR/program with exactly `arguments` in `environment`
// ("NAME=value" entries) and waits at most `timeout` for it to end, both
// output streams read as they come.
BuiltProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment,
                                std::chrono::milliseconds timeout = ScannerSimProcess::kDefaultReadyTimeout);

// Runs KVR_BIN_DIR/kvr-scanner-sim with exactly `arguments` and waits at most
// `timeout` for it to end.
ScannerSimRun RunScannerSim(const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout = ScannerSimProcess::kDefaultReadyTimeout);
