// Makes a serial port a present device of the "Ports" class in a Wine prefix,
// as a plugged-in adapter is on Windows: Wine lists its COM ports in the
// spooler's list only, and a program finds them in the device-setup registry
// first.
//
//   kvr-wine-com-port.exe COMn
// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2 || std::wcsncmp(argv[1], L"COM", 3) != 0) {
    std::fputs("usage: kvr-wine-com-port.exe COMn\n", stderr);
    return 2;
  }
  GUID ports{};
  DWORD count = 0;
  if (!SetupDiClassGuidsFromNameW(L"Ports", &ports, 1, &count) || count == 0) return 1;
  const HDEVINFO devices = SetupDiCreateDeviceInfoList(&ports, nullptr);
  if (devices == INVALID_HANDLE_VALUE) return 1;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  wchar_t instance[64];
  std::swprintf(instance, 64, L"ROOT\\PORTS\\%ls", argv[1]);
  const bool registered = SetupDiCreateDeviceInfoW(devices, instance, &ports, nullptr, nullptr, 0, &device) &&
                          SetupDiRegisterDeviceInfo(devices, &device, 0, nullptr, nullptr, nullptr);
  HKEY key = registered
                 ? SetupDiCreateDevRegKeyW(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr)
                 : static_cast<HKEY>(INVALID_HANDLE_VALUE);
  const bool named =
      key != INVALID_HANDLE_VALUE &&
      RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(argv[1]),
                     static_cast<DWORD>((std::wcslen(argv[1]) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  if (key != INVALID_HANDLE_VALUE) RegCloseKey(key);
  SetupDiDestroyDeviceInfoList(devices);
  return named ? 0 : 1;
}
