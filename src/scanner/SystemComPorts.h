#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The numbers of the COM ports the system has, ascending.
std::vector<std::int32_t> EnumerateSystemComPorts();

// Those of them that belong to paired Bluetooth devices (a laptop's phones):
// each may take many seconds to answer a probe. Ascending.
std::vector<std::int32_t> BluetoothSystemComPorts();

struct DeniedComPort {
  std::int32_t port = 0;
  // Where the system keeps the port, for the user's administrator.
  QString device;
};

// The present ports that this account may not open, ascending.
std::vector<DeniedComPort> DeniedSystemComPorts();

// What lets this account open them, for the box that names them.
QString DeniedComPortAdvice();
