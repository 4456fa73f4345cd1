#include <string>

#include "PortDevice.h"

namespace vtx5 {

// The device namespace prefix reaches COM10 and above too, which the plain
// name does not.
std::filesystem::path DeviceOfPort(std::int32_t port) {
  if (port < 1) {
    return {};
  }
  return std::filesystem::path(L"\\\\.\\COM" + std::to_wstring(port));
}

}  // namespace vtx5
