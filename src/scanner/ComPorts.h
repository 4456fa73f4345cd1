#pragma once

#include <cstdint>
#include <filesystem>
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
