#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

// The bridge program and the library it is to load.
struct BridgeFiles {
  std::filesystem::path program;
  std::filesystem::path library;
};

// A running kvr-scanner-bridge and the program's end of its pipe: its
// standard input and output.
class BridgeProcess {
 public:
  // nullptr, with the system's reason in failure, when it cannot be started.
  static std::unique_ptr<BridgeProcess> Start(const BridgeFiles& files, QString& failure);
  // Kills the process unless it has ended, and releases the pipe.
  ~BridgeProcess();
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  bool Write(std::span<const std::uint8_t> bytes);
  // Blocks until bytes arrive; 0 once the bridge's end is closed.
  std::size_t Read(std::uint8_t* bytes, std::size_t size);
  // Read then returns 0.
  void Kill();
  // Closes the program's writing end, which ends the bridge on its own, and
  // waits for that as Ending does.
  void Finish();
  // Waits until the process has ended (killing it after a short wait) and
  // names what ended it: "Signal 11, SIGSEGV", "Ausnahme 0xC0000005,
  // Zugriffsverletzung", "Exit-Code 3".
  QString Ending();

 private:
  struct System;
  explicit BridgeProcess(std::unique_ptr<System> system);

  std::unique_ptr<System> system_;
};
