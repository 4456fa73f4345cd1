#include <RegisteredComPortWindows.h>

#include <QFile>
#include <memory>

#include "SimulatedScanner.h"

// The simulator's port as a present USB adapter of the "Ports" class, so that
// a search for scanners at start-up finds it as on Windows; gone with the scanner.
struct SimulatedScanner::Process {
  explicit Process(std::int32_t port) : device(L"COM" + std::to_wstring(port), L"USB\\VID_0403&PID_6001") {}
  ~Process() { device.Remove(); }
  RegisteredComPort device;
};

// The simulator outlives the test; each test starts from an empty memory.
SimulatedScanner::SimulatedScanner(const QString&) {
  memoryFile_ = qEnvironmentVariable("KVR_TEST_SCANNER_MEMORY");
  port_ = qEnvironmentVariableIntValue("KVR_TEST_SCANNER_PORT");
  if (memoryFile_.isEmpty() || port_ == 0) {
    missing_ =
        QStringLiteral("no simulated scanner: KVR_TEST_SCANNER_PORT and KVR_TEST_SCANNER_MEMORY are unset");
    return;
  }
  SetMemory({});
  process_ = std::make_unique<Process>(port_);
}

SimulatedScanner::~SimulatedScanner() = default;

QString SimulatedScanner::CrashEnding() { return QStringLiteral("Ausnahme 0xC0000005, Zugriffsverletzung"); }
