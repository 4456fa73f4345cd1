#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Serial device nodes stand for the COM ports of the scanner's world:
// ttyS<k> is COM(1+k), ttyUSB<k> is COM(101+k), ttyACM<k> is COM(201+k).
namespace serialports {

// $KVR_SERIAL_DIR when set and not empty, else /dev.
std::filesystem::path SerialFolder();

// The COM port number of a device node name such as "ttyACM0"; nullopt for
// names that are no serial node.
std::optional<std::int32_t> PortNumberOfNode(std::string_view nodeName);

// The device node name of a COM port number ("ttyACM0" for 201); empty when
// no node stands for that number.
std::string NodeNameOfPort(std::int32_t port);

// SerialFolder() / NodeNameOfPort(port); empty when no node stands for it.
std::filesystem::path DevicePathOfPort(std::int32_t port);

}  // namespace serialports
