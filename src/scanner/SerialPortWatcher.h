#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

#include "ScannerControls.h"

// Stands in for the system's device-change notification: watches the serial
// folder and reports each COM port that appears or vanishes from it.
class SerialPortWatcher final : public QObject {
  Q_OBJECT

 public:
  explicit SerialPortWatcher(QObject* parent = nullptr);

 signals:
  // portName is "COM<n>".
  void PortChanged(PortEvent event, const QString& portName);

 private:
  void Rescan();

  QFileSystemWatcher watcher_;
  std::vector<std::int32_t> ports_;
};
