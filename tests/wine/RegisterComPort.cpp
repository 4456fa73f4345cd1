// Makes a serial port a present device of the "Ports" class in a Wine prefix,
// as a plugged-in adapter is on Windows: Wine lists its COM ports in the
// spooler's list only, and a program finds them in the device-setup registry
// first.
//
//   kvr-wine-com-port.exe COMn
#include <RegisteredComPortWindows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2 || std::wcsncmp(argv[1], L"COM", 3) != 0) {
    std::fputs("usage: kvr-wine-com-port.exe COMn\n", stderr);
    return 2;
  }
  // The hardware id of a USB serial adapter.
  const RegisteredComPort port(argv[1], L"USB\\VID_0403&PID_6001");
  return port.Registered() ? 0 : 1;
}
