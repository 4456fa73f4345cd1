// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

#include "SystemDesktop.h"

// No verb: the default action for the address, which for a web address is
// the user's default browser. Its outcome is not the program's concern.
void SystemDesktop::OpenUrl(const QString& address) {
  const std::wstring file = address.toStdWString();
  ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
