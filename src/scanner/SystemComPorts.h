#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The numbers of the COM ports the system has, ascending.
std::vector<std::int32_t> EnumerateSystemComPorts();

struct DeniedComPort {
  std::int32_t port = 0;
  // Where the system keeps the port, for the user's administrator.
  QString device;
};

// The present ports that this account may not open, ascending.
std::vector<DeniedComPort> DeniedSystemComPorts();

// What lets this account open them, for the box that names them.
QString DeniedComPortAdvice();
