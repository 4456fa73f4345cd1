/*
 * Checks how device nodes in a folder become COM port numbers, using a temporary dev folder and a
 * small imitation of the sysfs tree. Links to pseudo-terminals stand in for serial nodes, and type
 * files tell which UARTs are unknown. A test lays out nodes and types first, then asks for the
 * present or denied ports. An inotify watch shows that listing opens no node, and nodes with
 * foreign owners show how permissions count.
 */
#include <ComPorts.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ForeignDeviceNode.h"

namespace {

namespace fs = std::filesystem;

// A pseudo-terminal whose slave stands in for a serial device node.
class PseudoTerminal {
 public:
  // Path() stays empty when openpty() fails. The slave's node exists only while the master is
  // open, so the object must outlive the listing.
  PseudoTerminal() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
      path_ = name;
    }
  }
  ~PseudoTerminal() {
    ::close(master_);
    ::close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  fs::path path_;
};

// Counts the opens of the files it watches.
class OpenWatch {
 public:
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() { ::close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // The watch is on the file itself, not on the name, so an open through a symbolic link to it is
  // seen too.
  bool Watch(const fs::path& path) { return ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0; }
  // Reading removes the events, so each call starts from zero. The descriptor doesn't block, and
  // read() fails once the queue is empty, which ends the loop.
  int OpensSinceLastAsked() {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      // Events vary in size: each is the fixed struct plus len bytes of name, and the next one
      // begins right after.
      for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(sizeof(inotify_event)) +
                                         reinterpret_cast<const inotify_event*>(buffer + at)->len) {
        ++opens;
      }
    }
    return opens;
  }

 private:
  int fd_;
};

class PresentComPortsTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name into this text, so it must be a writable array.
    char pattern[] = "/tmp/kvr-serial-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    sysRoot_ = folder_ / "sys";
    fs::create_directories(folder_ / "dev");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The UART type the kernel would report for the device of node.
  void SetUartType(dev_t device, const std::string& type) {
    // Follows the kernel's layout: device 1:7 has its type in dev/char/1:7/type below the root.
    const fs::path entry =
        sysRoot_ / "dev/char" / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    fs::create_directories(entry);
    std::ofstream(entry / "type") << type << "\n";
  }
  // stat() follows links, and st_rdev is the device a node stands for, not the one the file lies
  // on.
  static dev_t DeviceOf(const fs::path& node) {
    struct stat info {};
    return ::stat(node.c_str(), &info) == 0 ? info.st_rdev : 0;
  }

  fs::path folder_;
  fs::path sysRoot_;
};

TEST_F(PresentComPortsTest, DeviceNodesInPortOrder) {
  PseudoTerminal first;
  PseudoTerminal second;
  ASSERT_FALSE(first.Path().empty());
  // ttyS counts from COM1, ttyUSB from COM101 and ttyACM from COM201, so ttyS9 is 10, ttyUSB0 is
  // 101 and ttyACM3 is 204.
  fs::create_symlink(first.Path(), folder_ / "ttyS9");
  fs::create_symlink(second.Path(), folder_ / "ttyS1");
  fs::create_symlink(first.Path(), folder_ / "ttyACM3");
  fs::create_symlink("/dev/null", folder_ / "ttyUSB0");
  // Neither a dangling link nor, below, a regular file is a port, although both names fit.
  fs::create_symlink(folder_ / "gone", folder_ / "ttyS7");
  std::ofstream(folder_ / "ttyS5") << "not a device";
  // The names lack a number, have a leading zero, carry a suffix or belong to no serial family.
  for (const char* name : {"ttyS", "ttyS01", "ttyUSB1.lock", "console", "tty1"}) {
    fs::create_symlink("/dev/null", folder_ / name);
  }

  EXPECT_EQ(PresentComPorts(folder_), std::vector<std::int32_t>({2, 10, 101, 204}));
}

TEST_F(PresentComPortsTest, ATtySNodeWhoseUartIsUnknownIsNoPortAndNoNodeIsOpened) {
  PseudoTerminal unknown;
  PseudoTerminal detected;
  PseudoTerminal unlisted;
  const fs::path dev = folder_ / "dev";
  fs::create_symlink(unknown.Path(), dev / "ttyS1");
  fs::create_symlink(detected.Path(), dev / "ttyS2");
  fs::create_symlink(unlisted.Path(), dev / "ttyS3");
  fs::create_symlink(unknown.Path(), dev / "ttyUSB0");  // only ttyS nodes stand for possible UARTs
  SetUartType(DeviceOf(unknown.Path()), "0");
  SetUartType(DeviceOf(detected.Path()), "4");
  // Watching starts after the nodes are laid out, so only the listing can cause events.
  OpenWatch opens;
  for (const PseudoTerminal* terminal : {&unknown, &detected, &unlisted}) {
    ASSERT_TRUE(opens.Watch(terminal->Path()));
  }

  // ttyS3 has no type file and still counts as 4; only a type of 0 rules a ttyS node out. ttyUSB0
  // leads to that same device and stays 101.
  EXPECT_EQ(PresentComPorts(dev, sysRoot_), std::vector<std::int32_t>({3, 4, 101}));
  EXPECT_EQ(opens.OpensSinceLastAsked(), 0);

  ::close(::open((dev / "ttyS1").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  EXPECT_EQ(opens.OpensSinceLastAsked(), 1) << "the watch must see an open";
}

TEST_F(PresentComPortsTest, PresentNodesThisUserMayNotOpenAreDenied) {
  PseudoTerminal terminal;
  const fs::path dev = folder_ / "dev";
  fs::create_symlink(terminal.Path(), dev / "ttyS1");
  // Device 1:3 is the null device, which can be opened, so the mode alone decides about access.
  const dev_t null = makedev(1, 3);
  const dev_t noUart = makedev(1, 7);
  if (!MakeForeignDeviceNode(dev / "ttyUSB0", 0660, null)) {
    GTEST_SKIP() << "making a device node needs root";
  }
  ASSERT_TRUE(MakeForeignDeviceNode(dev / "ttyACM0", 0666, null));
  ASSERT_TRUE(MakeForeignDeviceNode(dev / "ttyS4", 0660, noUart));
  SetUartType(noUart, "0");

  // Root passes over mode bits, so that privilege is put aside for the checks. The nodes must be
  // made before this, as making them needs it.
  const ScopedWithoutPermissionOverride unprivileged;
  // ttyACM0 is open to everyone, and ttyS4 is closed but has no UART, so only 101 is denied. A
  // denied port is still listed as present below.
  EXPECT_EQ(DeniedComPorts(dev, sysRoot_), std::vector<std::int32_t>({101}));
  EXPECT_EQ(PresentComPorts(dev, sysRoot_), std::vector<std::int32_t>({2, 101, 201}));
}

TEST_F(PresentComPortsTest, MissingFolderHasNoPorts) {
  EXPECT_TRUE(PresentComPorts(folder_ / "absent").empty());
}

}  // namespace
