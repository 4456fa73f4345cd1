#include <RegisteredComPortWindows.h>
#include <SystemComPorts.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

bool Holds(const std::vector<std::int32_t>& ports, std::int32_t port) {
  return std::find(ports.begin(), ports.end(), port) != ports.end();
}

// A laptop with a USB serial adapter and a paired phone: the device-setup
// registry tells the phone's Bluetooth port by its hardware id.
TEST(SystemComPortsWindowsTest, BluetoothPortsAreToldByTheirHardwareId) {
  RegisteredComPort adapter(L"COM4", L"FTDIBUS\\VID_0403+PID_6001+A1B2C3D4A\\0000");
  RegisteredComPort phone(L"COM7", L"BTHENUM\\{00001101-0000-1000-8000-00805f9b34fb}_LOCALMFG&0002");
  ASSERT_TRUE(adapter.Registered() && phone.Registered());

  const std::vector<std::int32_t> ports = EnumerateSystemComPorts();
  const std::vector<std::int32_t> bluetooth = BluetoothSystemComPorts();

  EXPECT_TRUE(Holds(ports, 4) && Holds(ports, 7));
  EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
  EXPECT_TRUE(Holds(bluetooth, 7));
  EXPECT_FALSE(Holds(bluetooth, 4));
  EXPECT_TRUE(adapter.Remove() && phone.Remove());
  EXPECT_FALSE(Holds(EnumerateSystemComPorts(), 7));
}

}  // namespace
