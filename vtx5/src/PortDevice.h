#pragma once

#include <cstdint>
#include <filesystem>

namespace vtx5 {

// The device the library opens for a COM port number; empty when no device
// stands for that number.
std::filesystem::path DeviceOfPort(std::int32_t port);

}  // namespace vtx5
