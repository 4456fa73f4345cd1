#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

// A simulated KVR-7100 holding the barcodes of its memory file (one a line),
// on a serial port that the scanner library opens, serial number 0A1B2C.
// On Linux kvr-scanner-sim on a pseudo-terminal in a serial folder of the
// test's own (KVR_SERIAL_DIR); under Wine the simulator that the test run
// started on the Linux side for the Wine prefix (tests/wine/scanner-port.sh),
// whose port and memory file the environment names.
class SimulatedScanner {
 public:
  // folder: a temporary folder of the test's own.
  explicit SimulatedScanner(const QString& folder);
  ~SimulatedScanner();
  SimulatedScanner(const SimulatedScanner&) = delete;
  SimulatedScanner& operator=(const SimulatedScanner&) = delete;

  // Empty when the scanner is there; else why not.
  const QString& Missing() const { return missing_; }
  std::int32_t Port() const { return port_; }
  QString PortName() const { return QStringLiteral("COM%1").arg(port_); }

  void SetMemory(const QByteArray& memory);
  QByteArray Memory() const;

  // How the system names the end of a process that the stand-in's crash
  // fault ended.
  static QString CrashEnding();

 private:
  struct Process;
  std::unique_ptr<Process> process_;
  QString memoryFile_;
  std::int32_t port_ = 0;
  QString missing_;
};
