// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <optional>

#include "SerialPortWatcher.h"

namespace {

struct PortChange {
  PortEvent event;
  QString portName;
};

// Arrival and removal of a port; every other notification is none.
std::optional<PortChange> PortChangeOfMessage(const MSG& message) {
  if (message.message != WM_DEVICECHANGE ||
      (message.wParam != DBT_DEVICEARRIVAL && message.wParam != DBT_DEVICEREMOVECOMPLETE)) {
    return std::nullopt;
  }
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(message.lParam);
  if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_PORT) {
    return std::nullopt;
  }
  const auto* port = reinterpret_cast<const DEV_BROADCAST_PORT_W*>(header);
  const std::size_t nameOffset = offsetof(DEV_BROADCAST_PORT_W, dbcp_name);
  if (port->dbcp_size <= nameOffset) {
    return std::nullopt;
  }
  // The name ends at its NUL, and never beyond the size the sender gave.
  const std::size_t room = (port->dbcp_size - nameOffset) / sizeof(wchar_t);
  std::size_t length = 0;
  while (length < room && port->dbcp_name[length] != L'\0') {
    ++length;
  }
  const PortEvent event = message.wParam == DBT_DEVICEARRIVAL ? PortEvent::Arrival : PortEvent::Removal;
  return PortChange{event, QString::fromWCharArray(port->dbcp_name, static_cast<qsizetype>(length))};
}

}  // namespace

// The system sends the notification to every top-level window of the
// program, a hidden pop-up or an open box included: only those to the
// watched window count, so that each change is reported once.
class SerialPortWatcher::Source final : public QAbstractNativeEventFilter {
 public:
  Source(SerialPortWatcher& owner, QWidget* window) : owner_(owner), window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "windows_generic_MSG" || window_.isNull()) {
      return false;
    }
    const auto& windowMessage = *static_cast<const MSG*>(message);
    if (reinterpret_cast<WId>(windowMessage.hwnd) != window_->internalWinId()) {
      return false;
    }
    const std::optional<PortChange> change = PortChangeOfMessage(windowMessage);
    if (change) {
      // Handled once the window procedure has returned: the sender waits
      // for it, and a handler may run a local event loop.
      QMetaObject::invokeMethod(
          &owner_,
          [owner = &owner_, change = *change] { emit owner->PortChanged(change.event, change.portName); },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  SerialPortWatcher& owner_;
  QPointer<QWidget> window_;
};

SerialPortWatcher::SerialPortWatcher(QWidget* window)
    : QObject(window), source_(std::make_unique<Source>(*this, window->window())) {}

SerialPortWatcher::~SerialPortWatcher() = default;
