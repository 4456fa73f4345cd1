/*
 * Lists the serial ports of a device folder by number and picks out those this process may not
 * use. Each directory entry passes from its name to a port number, then to its device number, and
 * for ttyS nodes on to sysfs. The denied list starts from the present one and tests permissions
 * only, so neither opens a node.
 */
#include "ComPorts.h"

#include <SerialPortNames.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace {

// /dev holds ttyS nodes for every UART the driver could have; only those
// with a detected UART are ports. Opening a node to ask would toggle the
// modem lines of a real port, so the kernel's sysfs entry is read instead.
bool UartReportedUnknown(const std::filesystem::path& sysRoot, dev_t device) {
  const std::filesystem::path typeFile =
      sysRoot / "dev/char" / (std::to_string(major(device)) + ":" + std::to_string(minor(device))) / "type";
  std::ifstream in(typeFile);
  int type = -1;
  // A failed parse can store 0 in type, so the stream is tested before the value.
  return in >> type && type == 0;
}

std::optional<dev_t> CharacterDevice(const std::filesystem::path& node) {
  struct stat status {};
  // stat follows links, so a link to a device counts as that device and a dangling one fails here.
  if (::stat(node.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) {
    return std::nullopt;
  }
  return status.st_rdev;
}

bool AccessDenied(const std::filesystem::path& node) {
  // AT_EACCESS checks the effective user, as open does. Other errors, such as a node unplugged
  // since the listing, do not count as denied.
  return ::faccessat(AT_FDCWD, node.c_str(), R_OK | W_OK, AT_EACCESS) != 0 &&
         (errno == EACCES || errno == EPERM);
}

}  // namespace

std::vector<std::int32_t> PresentComPorts(const std::filesystem::path& folder,
                                          const std::filesystem::path& sysRoot) {
  std::vector<std::int32_t> ports;
  std::error_code error;
  // With the error code a missing folder gives an empty list instead of an exception; an error
  // midway keeps the ports found so far.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const std::optional<std::int32_t> port = serialports::PortNumberOfNode(name);
    if (!port) {
      continue;
    }
    const std::optional<dev_t> device = CharacterDevice(entry->path());
    if (!device || (name.starts_with("ttyS") && UartReportedUnknown(sysRoot, *device))) {
      continue;
    }
    ports.push_back(*port);
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

std::vector<std::int32_t> DeniedComPorts(const std::filesystem::path& folder,
                                         const std::filesystem::path& sysRoot) {
  std::vector<std::int32_t> denied = PresentComPorts(folder, sysRoot);
  std::erase_if(denied, [&folder](std::int32_t port) {
    // The list holds only numbers, so the node's path is built again from the port.
    return !AccessDenied(folder / serialports::NodeNameOfPort(port));
  });
  return denied;
}
