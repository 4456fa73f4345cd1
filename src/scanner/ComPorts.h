#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The COM port numbers of the serial device nodes present in folder,
// ascending. A ttyS node whose UART the kernel reports as unknown (type 0 in
// the sysfs entry of its device number below sysRoot) stands for no port; a
// node without such an entry counts as present. No node is opened. Dangling
// links and non-device files are passed over.
std::vector<std::int32_t> PresentComPorts(const std::filesystem::path& folder,
                                          const std::filesystem::path& sysRoot = "/sys");

// The present ports of folder (as PresentComPorts) whose device node this
// process may not open for reading and writing, ascending: the node's group
// (dialout) does not include the user.
std::vector<std::int32_t> DeniedComPorts(const std::filesystem::path& folder,
                                         const std::filesystem::path& sysRoot = "/sys");

// The decimal number at the start of digits; reading stops at the first
// non-digit, no digits give 0, a number beyond 32 bits gives 0.
std::int32_t LeadingPortNumber(std::u16string_view digits);

// The port number of a notified port name that begins with "COM" exactly
// (letter case significant); nullopt for any other name.
std::optional<std::int32_t> NotifiedComPort(const QString& portName);

QString ComPortName(std::int32_t port);
