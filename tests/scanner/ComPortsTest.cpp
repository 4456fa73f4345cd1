#include <ComPorts.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "QStringPrinter.h"

namespace {

namespace fs = std::filesystem;

// A pseudo-terminal whose slave stands in for a serial device node.
class PseudoTerminal {
 public:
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

class PresentComPortsTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvr-serial-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(PresentComPortsTest, DeviceNodesInPortOrder) {
  PseudoTerminal first;
  PseudoTerminal second;
  ASSERT_FALSE(first.Path().empty());
  fs::create_symlink(first.Path(), folder_ / "ttyS9");
  fs::create_symlink(second.Path(), folder_ / "ttyS1");
  fs::create_symlink(first.Path(), folder_ / "ttyACM3");
  fs::create_symlink("/dev/null", folder_ / "ttyUSB0");
  fs::create_symlink(folder_ / "gone", folder_ / "ttyS7");
  std::ofstream(folder_ / "ttyS5") << "not a device";
  for (const char* name : {"ttyS", "ttyS01", "ttyUSB1.lock", "console", "tty1"}) {
    fs::create_symlink("/dev/null", folder_ / name);
  }

  EXPECT_EQ(PresentComPorts(folder_), std::vector<std::int32_t>({2, 10, 101, 204}));
}

TEST_F(PresentComPortsTest, MissingFolderHasNoPorts) {
  EXPECT_TRUE(PresentComPorts(folder_ / "absent").empty());
}

TEST(LeadingPortNumber, ReadsDecimalDigitsUpToTheFirstOther) {
  EXPECT_EQ(LeadingPortNumber(u"12"), 12);
  EXPECT_EQ(LeadingPortNumber(u"4:"), 4);
  EXPECT_EQ(LeadingPortNumber(u"007"), 7);
  EXPECT_EQ(LeadingPortNumber(u""), 0);
  EXPECT_EQ(LeadingPortNumber(u"x5"), 0);
  EXPECT_EQ(LeadingPortNumber(u"2147483647"), 2147483647);
  EXPECT_EQ(LeadingPortNumber(u"2147483648"), 0);
  EXPECT_EQ(LeadingPortNumber(u"99999999999999999999"), 0);
}

TEST(NotifiedComPort, OnlyUpperCaseComNames) {
  EXPECT_EQ(NotifiedComPort("COM5"), std::optional<std::int32_t>(5));
  EXPECT_EQ(NotifiedComPort("COM10"), std::optional<std::int32_t>(10));
  EXPECT_EQ(NotifiedComPort("COM"), std::optional<std::int32_t>(0));
  EXPECT_EQ(NotifiedComPort("com5"), std::nullopt);
  EXPECT_EQ(NotifiedComPort("Com5"), std::nullopt);
  EXPECT_EQ(NotifiedComPort("LPT1"), std::nullopt);
  EXPECT_EQ(NotifiedComPort(""), std::nullopt);
}

}  // namespace
