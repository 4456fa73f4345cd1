/*
 * Watches the serial folder on Linux and turns its changes into the PortChanged signals of the
 * owning SerialPortWatcher. Source keeps the last known ports and emits through its owner,
 * removals before arrivals.
 */
#include <SerialPortNames.h>

#include <QFileSystemWatcher>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <vector>

#include "ComPortNames.h"
#include "ComPorts.h"
#include "SerialPortWatcher.h"

// Diffs the serial folder's ports against the last set at every change of
// the folder.
class SerialPortWatcher::Source {
 public:
  // The ports present at the start are not reported. One that appears before the watch is set is
  // missing from ports_, so the next change of the folder brings it up.
  explicit Source(SerialPortWatcher& owner) : owner_(owner) {
    const std::filesystem::path folder = serialports::SerialFolder();
    ports_ = PresentComPorts(folder);
    watcher_.addPath(QString::fromStdString(folder.string()));
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &owner_, [this] { Rescan(); });
  }

 private:
  void Rescan() {
    std::vector<std::int32_t> present = PresentComPorts(serialports::SerialFolder());
    std::vector<std::int32_t> vanished;
    std::vector<std::int32_t> appeared;
    // set_difference needs both ranges in ascending order, which PresentComPorts has to deliver.
    std::set_difference(ports_.begin(), ports_.end(), present.begin(), present.end(),
                        std::back_inserter(vanished));
    std::set_difference(present.begin(), present.end(), ports_.begin(), ports_.end(),
                        std::back_inserter(appeared));
    // Replaced before the signals go out, so that a Rescan started from within a handler compares
    // with the new set.
    ports_ = std::move(present);
    for (const std::int32_t port : vanished) {
      emit owner_.PortChanged(PortEvent::Removal, ComPortName(port));
    }
    for (const std::int32_t port : appeared) {
      emit owner_.PortChanged(PortEvent::Arrival, ComPortName(port));
    }
  }

  SerialPortWatcher& owner_;
  QFileSystemWatcher watcher_;
  std::vector<std::int32_t> ports_;
};

SerialPortWatcher::SerialPortWatcher(QWidget* window)
    : QObject(window), source_(std::make_unique<Source>(*this)) {}

// Defined here because unique_ptr can delete Source only where it is a complete type.
SerialPortWatcher::~SerialPortWatcher() = default;
