#include "ComPorts.h"

#include <SerialPortNames.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace {

// /dev holds ttyS nodes for every UART the driver could have; only those
// with a detected UART are ports.
bool UartReportedUnknown(const std::filesystem::path& node) {
  const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  serial_struct info{};
  const bool unknown = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
  ::close(fd);
  return unknown;
}

bool IsCharacterDevice(const std::filesystem::path& node) {
  struct stat status {};
  return ::stat(node.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

}  // namespace

std::vector<std::int32_t> PresentComPorts(const std::filesystem::path& folder) {
  std::vector<std::int32_t> ports;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const std::optional<std::int32_t> port = serialports::PortNumberOfNode(name);
    if (!port || !IsCharacterDevice(entry->path())) {
      continue;
    }
    if (name.starts_with("ttyS") && UartReportedUnknown(entry->path())) {
      continue;
    }
    ports.push_back(*port);
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

std::int32_t LeadingPortNumber(std::u16string_view digits) {
  std::int64_t number = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') {
      break;
    }
    number = number * 10 + (c - u'0');
    if (number > INT32_MAX) {
      return 0;
    }
  }
  return static_cast<std::int32_t>(number);
}

std::optional<std::int32_t> NotifiedComPort(const QString& portName) {
  if (!portName.startsWith(QStringLiteral("COM"), Qt::CaseSensitive)) {
    return std::nullopt;
  }
  const QStringView rest = QStringView(portName).mid(3);
  return LeadingPortNumber(std::u16string_view(rest.utf16(), static_cast<std::size_t>(rest.size())));
}

QString ComPortName(std::int32_t port) { return QStringLiteral("COM%1").arg(port); }
