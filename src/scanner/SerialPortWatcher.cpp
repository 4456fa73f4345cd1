/*
 * Reports COM ports that come or go by comparing the serial folder with the last known set in
 * ports_. The constructor takes the first set without a signal; after that each change of the
 * folder runs Rescan.
 */
#include "SerialPortWatcher.h"

#include <SerialPortNames.h>

#include <algorithm>
#include <iterator>

#include "ComPorts.h"

SerialPortWatcher::SerialPortWatcher(QObject* parent) : QObject(parent) {
  const std::filesystem::path folder = serialports::SerialFolder();
  ports_ = PresentComPorts(folder);
  watcher_.addPath(QString::fromStdString(folder.string()));
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SerialPortWatcher::Rescan);
}

void SerialPortWatcher::Rescan() {
  std::vector<std::int32_t> present = PresentComPorts(serialports::SerialFolder());
  std::vector<std::int32_t> vanished;
  std::vector<std::int32_t> appeared;
  // From {3, 4} to {4, 7}, port 3 has vanished and port 7 has appeared.
  std::set_difference(ports_.begin(), ports_.end(), present.begin(), present.end(),
                      std::back_inserter(vanished));
  std::set_difference(present.begin(), present.end(), ports_.begin(), ports_.end(),
                      std::back_inserter(appeared));
  ports_ = std::move(present);
  for (const std::int32_t port : vanished) {
    emit PortChanged(PortEvent::Removal, ComPortName(port));
  }
  for (const std::int32_t port : appeared) {
    emit PortChanged(PortEvent::Arrival, ComPortName(port));
  }
}
