/*
 * Hands the port number on unchanged; the serialports lookup picks the device.
 */
#include "PortDevice.h"
#include "SerialPortNames.h"

namespace vtx5 {

std::filesystem::path DeviceOfPort(std::int32_t port) { return serialports::DevicePathOfPort(port); }

}  // namespace vtx5
