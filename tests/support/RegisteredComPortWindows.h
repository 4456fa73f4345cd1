#pragma once

// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <string>

// A COM port made a present device of the "Ports" class in the device-setup
// registry, as a plugged-in adapter is on Windows, with the hardware id its
// driver would give it ("BTHENUM\..." for a paired phone's Bluetooth port).
// Wine lists COM ports in the spooler's list only.
class RegisteredComPort {
 public:
  RegisteredComPort(const std::wstring& portName, const std::wstring& hardwareId) {
    GUID ports{};
    DWORD count = 0;
    if (!SetupDiClassGuidsFromNameW(L"Ports", &ports, 1, &count) || count == 0) return;
    devices_ = SetupDiCreateDeviceInfoList(&ports, nullptr);
    if (devices_ == INVALID_HANDLE_VALUE) return;
    device_.cbSize = sizeof device_;
    const std::wstring instance = L"ROOT\\PORTS\\" + portName;
    // Two NULs end the list of ids.
    const std::wstring ids = hardwareId + L'\0' + L'\0';
    registered_ =
        SetupDiCreateDeviceInfoW(devices_, instance.c_str(), &ports, nullptr, nullptr, 0, &device_) &&
        SetupDiSetDeviceRegistryPropertyW(devices_, &device_, SPDRP_HARDWAREID,
                                          reinterpret_cast<const BYTE*>(ids.c_str()),
                                          static_cast<DWORD>(ids.size() * sizeof(wchar_t))) &&
        SetupDiRegisterDeviceInfo(devices_, &device_, 0, nullptr, nullptr, nullptr);
    const HKEY key = registered_ ? SetupDiCreateDevRegKeyW(devices_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                                           nullptr, nullptr)
                                 : static_cast<HKEY>(INVALID_HANDLE_VALUE);
    named_ = key != INVALID_HANDLE_VALUE &&
             RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName.c_str()),
                            static_cast<DWORD>((portName.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    if (key != INVALID_HANDLE_VALUE) RegCloseKey(key);
  }
  RegisteredComPort(const RegisteredComPort&) = delete;
  RegisteredComPort& operator=(const RegisteredComPort&) = delete;
  ~RegisteredComPort() {
    if (devices_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(devices_);
  }

  bool Registered() const { return named_; }
  // Takes the device out of the registry again.
  bool Remove() { return registered_ && SetupDiRemoveDevice(devices_, &device_); }

 private:
  HDEVINFO devices_ = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA device_{};
  bool registered_ = false;
  bool named_ = false;
};
