#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "ScannerControls.h"

class QWidget;

// Reports each COM port that appears or vanishes, from the event loop: the
// system's device-change notification to window on Windows; on Linux a
// watch on the serial folder stands in for it.
class SerialPortWatcher final : public QObject {
  Q_OBJECT

 public:
  // window: the top-level window that receives the notifications, and the
  // watcher's parent.
  explicit SerialPortWatcher(QWidget* window);
  ~SerialPortWatcher() override;

 signals:
  // portName is the name the system gives, "COM<n>" for a serial port.
  void PortChanged(PortEvent event, const QString& portName);

 private:
  class Source;
  std::unique_ptr<Source> source_;
};
