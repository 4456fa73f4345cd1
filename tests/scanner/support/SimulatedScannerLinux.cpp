/*
 * Runs the simulator as a child process on a device path inside the test's folder and points
 * KVR_SERIAL_DIR at that folder for as long as the object lives. The variable is process-wide, so
 * two such objects at once would overwrite each other's setting.
 */
#include <ScannerSimProcess.h>

#include <QDir>
#include <QFile>

#include "SimulatedScanner.h"

struct SimulatedScanner::Process {
  std::unique_ptr<ScannerSimProcess> simulator;
};

// ttyACM0 in the serial folder.
SimulatedScanner::SimulatedScanner(const QString& folder) : process_(std::make_unique<Process>()) {
  const QString serialFolder = QDir(folder).filePath(QStringLiteral("dev"));
  QDir().mkpath(serialFolder);
  qputenv("KVR_SERIAL_DIR", QFile::encodeName(serialFolder));
  memoryFile_ = QDir(folder).filePath(QStringLiteral("memory.txt"));
  // Creates the memory file empty before the simulator is started with its path.
  SetMemory({});
  port_ = 201;
  process_->simulator = std::make_unique<ScannerSimProcess>(
      QFile::encodeName(QDir(serialFolder).filePath(QStringLiteral("ttyACM0"))).toStdString(),
      QFile::encodeName(memoryFile_).toStdString(), std::vector<std::string>{"--serial", "000A1B2C"});
}

SimulatedScanner::~SimulatedScanner() {
  process_.reset();
  qunsetenv("KVR_SERIAL_DIR");
}

QString SimulatedScanner::CrashEnding() { return QStringLiteral("Signal 11, SIGSEGV"); }
