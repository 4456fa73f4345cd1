/*
 * Checks how COM port names from three sources are read, each by its own rule, and also the
 * leading-number reader, the Bluetooth id check and the probing order. One table row holds a name
 * and what each of the three readers must make of it, so the differences between the rules stand
 * side by side.
 */
#include <ComPortNames.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// An empty optional means the name is no port for that source. This differs from a notified 0,
// which stands for a name that begins with "COM" but has no usable number.
struct NameRules {
  std::u16string name;
  // What the device-setup registry's "PortName" gives.
  std::optional<std::int32_t> registered;
  // What the spooler's list gives: the port and the name its default
  // configuration is asked for.
  std::optional<std::int32_t> spoolerPort;
  // The name without its last character, whatever that is: "COM4:" gives "COM4", but "COM4" gives
  // "COM". It is compared only in rows that have a spooler port.
  std::u16string spoolerDevice;
  // What a device-change notification gives.
  std::optional<std::int32_t> notified;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of NameRules. It makes
// failures show the name as readable text.
void PrintTo(const NameRules& rules, std::ostream* out) {
  *out << QString::fromStdU16String(rules.name).toStdString();
}

class ComPortNameRulesTest : public testing::TestWithParam<NameRules> {};

TEST_P(ComPortNameRulesTest, EachSourceReadsTheNameByItsOwnRule) {
  const NameRules& rules = GetParam();
  EXPECT_EQ(RegisteredComPort(rules.name), rules.registered);

  const std::optional<SpoolerComPort> spooler = SpoolerComPortOfName(rules.name);
  // Stops the test on a mismatch, so that below a present result also means a present expected
  // port to dereference.
  ASSERT_EQ(spooler.has_value(), rules.spoolerPort.has_value());
  if (spooler) {
    EXPECT_EQ(spooler->port, *rules.spoolerPort);
    EXPECT_EQ(spooler->device, rules.spoolerDevice);
  }

  EXPECT_EQ(NotifiedComPort(QString::fromStdU16String(rules.name)), rules.notified);
}

constexpr std::nullopt_t kNone = std::nullopt;

// "com5" shows the split: registry and spooler ignore case and give 5, the notification does not
// accept it. "COM0" is no port for the first two but 0 for the third. The prefix must open the
// name, so a leading space or a device path rules it out for all three.
INSTANTIATE_TEST_SUITE_P(
    Names, ComPortNameRulesTest,
    testing::Values(NameRules{u"COM4", 4, 4, u"COM", 4}, NameRules{u"COM4:", 4, 4, u"COM4", 4},
                    NameRules{u"COM10:", 10, 10, u"COM10", 10}, NameRules{u"com5", 5, 5, u"com", kNone},
                    NameRules{u"Com12:", 12, 12, u"Com12", kNone}, NameRules{u"cOM3:", 3, 3, u"cOM3", kNone},
                    NameRules{u"COM7x", 7, 7, u"COM7", 7}, NameRules{u"COM007:", 7, 7, u"COM007", 7},
                    NameRules{u"COM0", kNone, kNone, u"", 0}, NameRules{u"COM0:", kNone, kNone, u"", 0},
                    NameRules{u"COM", kNone, kNone, u"", 0}, NameRules{u"COM:", kNone, kNone, u"", 0},
                    NameRules{u"COMx1:", kNone, kNone, u"", 0},
                    NameRules{u"COM2147483648:", kNone, kNone, u"", 0},
                    NameRules{u"COM2147483647:", 2147483647, 2147483647, u"COM2147483647", 2147483647},
                    NameRules{u"LPT1:", kNone, kNone, u"", kNone}, NameRules{u"CO", kNone, kNone, u"", kNone},
                    NameRules{u"", kNone, kNone, u"", kNone},
                    NameRules{u"\\\\.\\COM3", kNone, kNone, u"", kNone},
                    NameRules{u" COM3:", kNone, kNone, u"", kNone}));

// 2147483647 is the largest value that fits. One more gives 0, the same result as no digits at
// all, so a caller can't tell the two apart.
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

// Case is ignored, but the backslash after the word counts: "BTHENUMERATOR\X" begins with the same
// letters and is still refused.
TEST(IsBluetoothHardwareId, OnlyIdsUnderBthenum) {
  EXPECT_TRUE(IsBluetoothHardwareId(u"BTHENUM\\{00001101-0000-1000-8000-00805f9b34fb}_LOCALMFG&0002"));
  EXPECT_TRUE(IsBluetoothHardwareId(u"bthenum\\{00001101-0000-1000-8000-00805f9b34fb}"));
  EXPECT_FALSE(IsBluetoothHardwareId(u"USB\\VID_0403&PID_6001"));
  EXPECT_FALSE(IsBluetoothHardwareId(u"ACPI\\PNP0501"));
  EXPECT_FALSE(IsBluetoothHardwareId(u"BTHENUMERATOR\\X"));
  EXPECT_FALSE(IsBluetoothHardwareId(u""));
}

// Both groups are sorted on their own: 1 and 7 first, then the slow 3 and 10. The slow list only
// moves ports and adds none, so 9 doesn't appear in the third case.
TEST(ProbeOrder, AscendingWithTheSlowPortsLast) {
  EXPECT_EQ(ProbeOrder({10, 3, 7, 1}, {3, 10}), (std::vector<std::int32_t>{1, 7, 3, 10}));
  EXPECT_EQ(ProbeOrder({4, 2}, {}), (std::vector<std::int32_t>{2, 4}));
  EXPECT_EQ(ProbeOrder({4, 2}, {2, 4, 9}), (std::vector<std::int32_t>{2, 4}));
  EXPECT_EQ(ProbeOrder({}, {1}), std::vector<std::int32_t>{});
}

}  // namespace
