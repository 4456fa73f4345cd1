/*
 * Answers the questions about COM ports on Linux from the nodes in the serial folder, through the
 * helpers of ComPorts.h.
 */
#include <SerialPortNames.h>

#include "ComPorts.h"
#include "SystemComPorts.h"

std::vector<std::int32_t> EnumerateSystemComPorts() { return PresentComPorts(serialports::SerialFolder()); }

// Bluetooth serial ports (rfcomm) have no COM number here.
std::vector<std::int32_t> BluetoothSystemComPorts() { return {}; }

// device is the full path of the port's node, folder and node name joined.
std::vector<DeniedComPort> DeniedSystemComPorts() {
  const std::filesystem::path folder = serialports::SerialFolder();
  std::vector<DeniedComPort> denied;
  for (const std::int32_t port : DeniedComPorts(folder)) {
    const std::filesystem::path node = folder / serialports::NodeNameOfPort(port);
    denied.push_back({port, QString::fromStdString(node.string())});
  }
  return denied;
}

// A new group membership takes effect only at the next login, hence the second half of the
// sentence.
QString DeniedComPortAdvice() {
  return QStringLiteral(
      "Bitte lassen Sie einen Administrator das Benutzerkonto in die Gruppe \"dialout\" aufnehmen und "
      "melden Sie sich danach neu an.");
}
