// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <winspool.h>
// clang-format on

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ComPortNames.h"
#include "SystemComPorts.h"

namespace {

using OpenDevRegKeyFunction = HKEY(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, DWORD, DWORD, REGSAM);
using ClassGuidsFromNameFunction = BOOL(WINAPI*)(PCWSTR, LPGUID, DWORD, PDWORD);
using GetClassDevsFunction = HDEVINFO(WINAPI*)(const GUID*, PCWSTR, HWND, DWORD);
using GetDeviceRegistryPropertyFunction = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE,
                                                        DWORD, PDWORD);
using DestroyDeviceInfoListFunction = BOOL(WINAPI*)(HDEVINFO);
using EnumDeviceInfoFunction = BOOL(WINAPI*)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);

// "PortName" is read into room for this many characters.
constexpr DWORD kPortNameRoom = 20;

// An HMODULE is given back with FreeLibrary; the default deleter of unique_ptr would call delete
// on it.
struct ModuleRelease {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleRelease>;

// Looks up an exported function by name. When the module lacks it, function becomes null and the
// result is false.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function& function) {
  const FARPROC address = GetProcAddress(module, name);
  // void (*)() is the one function type that converts to every other without a warning.
  function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
  return function != nullptr;
}

// The pointers are valid only while module is loaded, so they travel together with it.
struct DeviceSetup {
  Module module;
  OpenDevRegKeyFunction openDevRegKey = nullptr;
  ClassGuidsFromNameFunction classGuidsFromName = nullptr;
  GetClassDevsFunction getClassDevs = nullptr;
  GetDeviceRegistryPropertyFunction getDeviceRegistryProperty = nullptr;
  DestroyDeviceInfoListFunction destroyDeviceInfoList = nullptr;
  EnumDeviceInfoFunction enumDeviceInfo = nullptr;
};

// The device-setup functions are looked up at run time: a system without
// them still has the spooler's list.
std::optional<DeviceSetup> LoadDeviceSetup() {
  DeviceSetup setup;
  // Only the system folder is searched, so a file of the same name beside the program is not
  // loaded.
  setup.module.reset(LoadLibraryExW(L"SETUPAPI.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!setup.module) {
    return std::nullopt;
  }
  const HMODULE module = setup.module.get();
  // One missing function makes the whole set unusable; the module is then released with setup on
  // return.
  if (!Resolve(module, "SetupDiOpenDevRegKey", setup.openDevRegKey) ||
      !Resolve(module, "SetupDiClassGuidsFromNameW", setup.classGuidsFromName) ||
      !Resolve(module, "SetupDiGetClassDevsW", setup.getClassDevs) ||
      !Resolve(module, "SetupDiGetDeviceRegistryPropertyW", setup.getDeviceRegistryProperty) ||
      !Resolve(module, "SetupDiDestroyDeviceInfoList", setup.destroyDeviceInfoList) ||
      !Resolve(module, "SetupDiEnumDeviceInfo", setup.enumDeviceInfo)) {
    return std::nullopt;
  }
  return setup;
}

// Owns a device information set and destroys it once, hence no copies. The handle must be valid,
// and setup must outlive the list, because the destructor calls through it.
class DeviceList {
 public:
  DeviceList(const DeviceSetup& setup, HDEVINFO devices) : setup_(setup), devices_(devices) {}
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  ~DeviceList() { setup_.destroyDeviceInfoList(devices_); }
  HDEVINFO Get() const { return devices_; }

 private:
  const DeviceSetup& setup_;
  HDEVINFO devices_;
};

// Closes the key on every way out of the scope; the key must have been opened successfully.
class RegistryKey {
 public:
  explicit RegistryKey(HKEY key) : key_(key) {}
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() { RegCloseKey(key_); }
  HKEY Get() const { return key_; }

 private:
  HKEY key_;
};

// wchar_t has 16 bits on Windows, so the units are copied one to one.
std::u16string U16(const wchar_t* text, std::size_t length) { return std::u16string(text, text + length); }

struct RegisteredPort {
  std::int32_t port = 0;
  bool bluetooth = false;
};

// The device's first hardware id, as in "BTHENUM\{00001101-...}_LOCALMFG&0002".
std::u16string FirstHardwareId(const DeviceSetup& setup, HDEVINFO devices, SP_DEVINFO_DATA& device) {
  // Zeroed, and the last character is held back from the size passed below: of 512 characters 511
  // can be written, so wcslen finds a NUL in any case.
  wchar_t ids[512] = {};
  DWORD type = 0;
  if (!setup.getDeviceRegistryProperty(devices, &device, SPDRP_HARDWAREID, &type,
                                       reinterpret_cast<BYTE*>(ids), sizeof ids - sizeof(wchar_t), nullptr) ||
      type != REG_MULTI_SZ) {
    return {};
  }
  // The value is a row of strings, each ended by a NUL, so wcslen measures just the first.
  return U16(ids, wcslen(ids));
}

// The port number from the device's "PortName" value; nullopt when the key does not open or the
// value is missing, not a string or too long for the buffer.
std::optional<std::int32_t> PortOfDevice(const DeviceSetup& setup, HDEVINFO devices,
                                         SP_DEVINFO_DATA& device) {
  const HKEY key = setup.openDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == nullptr || key == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  const RegistryKey opened(key);
  wchar_t name[kPortNameRoom] = {};
  DWORD type = 0;
  // In bytes, both as the room offered and as the size that comes back.
  DWORD size = sizeof name;
  if (RegQueryValueExW(opened.Get(), L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  // The value need not end with a NUL within its size.
  const std::size_t stored = size / sizeof(wchar_t);
  // "COM7" stored with its NUL comes back as 10 bytes: stored is 5 and length 4. Without the NUL
  // it is 8 bytes, and both are 4.
  const std::size_t length = std::find(name, name + stored, L'\0') - name;
  return RegisteredComPort(U16(name, length));
}

// The device-setup registry: the "PortName" of every present device of the
// "Ports" class. nullopt when it cannot be asked.
std::optional<std::vector<RegisteredPort>> DeviceSetupPorts() {
  const std::optional<DeviceSetup> setup = LoadDeviceSetup();
  if (!setup) {
    return std::nullopt;
  }
  DWORD classCount = 0;
  // Asks only for the number of classes. With no room given the call cannot succeed, so classCount
  // is tested instead of the result.
  setup->classGuidsFromName(L"Ports", nullptr, 0, &classCount);
  if (classCount == 0) {
    return std::nullopt;
  }
  std::vector<GUID> classes(classCount + 1);
  if (!setup->classGuidsFromName(L"Ports", classes.data(), static_cast<DWORD>(classes.size()), &classCount)) {
    return std::nullopt;
  }
  // Only the first class found for the name is used, and only devices that are present now.
  const HDEVINFO devices = setup->getClassDevs(&classes.front(), nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  // Declared after setup and so destroyed before it, while the library is still loaded.
  const DeviceList list(*setup, devices);
  std::vector<RegisteredPort> ports;
  SP_DEVINFO_DATA device{};
  // The function checks this size and fails when it is not set.
  device.cbSize = sizeof device;
  // Runs until the call fails, as it does past the last device. A device without a usable port
  // name is left out.
  for (DWORD index = 0; setup->enumDeviceInfo(list.Get(), index, &device); ++index) {
    if (const std::optional<std::int32_t> port = PortOfDevice(*setup, list.Get(), device)) {
      ports.push_back({*port, IsBluetoothHardwareId(FirstHardwareId(*setup, list.Get(), device))});
    }
  }
  return ports;
}

// Only the success of the call matters; the configuration itself is dropped.
bool HasDefaultSerialConfiguration(const std::u16string& device) {
  const std::wstring name(device.begin(), device.end());
  COMMCONFIG configuration{};
  DWORD size = sizeof configuration;
  return GetDefaultCommConfigW(name.c_str(), &configuration, &size) != 0;
}

// The spooler's port list, its COM ports confirmed by their default serial
// configuration.
std::vector<std::int32_t> SpoolerPorts() {
  DWORD needed = 0;
  DWORD count = 0;
  // Called without a buffer, this only reports in needed how many bytes the list takes; 0 means
  // that there is nothing to fetch.
  EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count);
  if (needed == 0) {
    return {};
  }
  std::vector<BYTE> buffer(needed);
  // Fails when the list has outgrown the buffer since the first call; the result is then empty.
  if (!EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &count)) {
    return {};
  }
  // The pName pointers lead into buffer as well, so it must live as long as the entries are read.
  const auto* entries = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
  std::vector<std::int32_t> ports;
  for (DWORD i = 0; i < count; ++i) {
    const wchar_t* name = entries[i].pName;
    if (name == nullptr) {
      continue;
    }
    const std::optional<SpoolerComPort> port = SpoolerComPortOfName(U16(name, wcslen(name)));
    if (port && HasDefaultSerialConfiguration(port->device)) {
      ports.push_back(port->port);
    }
  }
  return ports;
}

}  // namespace

std::vector<std::int32_t> EnumerateSystemComPorts() {
  std::vector<std::int32_t> ports;
  // An empty list from the device setup is an answer and stands. The spooler is asked only on
  // nullopt, when the device setup could not be asked.
  if (const std::optional<std::vector<RegisteredPort>> registered = DeviceSetupPorts()) {
    for (const RegisteredPort& found : *registered) {
      ports.push_back(found.port);
    }
  } else {
    ports = SpoolerPorts();
  }
  // Devices and spooler entries come in no numeric order, while the header promises ascending
  // numbers: 7, 3 becomes 3, 7.
  std::sort(ports.begin(), ports.end());
  return ports;
}

// The spooler's list tells no Bluetooth port from another.
std::vector<std::int32_t> BluetoothSystemComPorts() {
  std::vector<std::int32_t> ports;
  // value_or returns a vector of its own, which the loop keeps alive; without the device setup it
  // is empty and no port counts as Bluetooth.
  for (const RegisteredPort& found : DeviceSetupPorts().value_or(std::vector<RegisteredPort>())) {
    if (found.bluetooth) {
      ports.push_back(found.port);
    }
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

// COM ports carry no per-account permission: an account may open any port
// that no other program holds.
std::vector<DeniedComPort> DeniedSystemComPorts() { return {}; }

// DeniedSystemComPorts names no port here, and this text names no particular remedy.
QString DeniedComPortAdvice() { return QStringLiteral("Bitte wenden Sie sich an Ihren Administrator."); }
