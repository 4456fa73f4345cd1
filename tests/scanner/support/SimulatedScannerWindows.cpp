#include <QFile>

#include "SimulatedScanner.h"

struct SimulatedScanner::Process {};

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
}

SimulatedScanner::~SimulatedScanner() = default;

QString SimulatedScanner::CrashEnding() { return QStringLiteral("Ausnahme 0xC0000005, Zugriffsverletzung"); }
