#include <WideText.h>
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include "CommandLine.h"

// The wide command line: the narrow one holds a file name with characters
// outside the ANSI code page only as question marks.
std::vector<std::string> ProgramArguments(int, char*[]) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    arguments.push_back(widetext::Narrow(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}

void ShowCommandLineAnswer(const CommandLineAnswer& answer) {
  const UINT icon = answer.refused ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(nullptr, widetext::Widen(answer.text).c_str(), L"KVR Companion",
              MB_OK | icon | MB_SETFOREGROUND);
}

std::string_view UsageOfTheSystem() {
  return R"(Einstellungen:
  %ProgramData%\veldmark\KVR Companion Application\KVR_APPL.INI
  Proxy-Server: die Proxy-Einstellungen von Windows für dieses Benutzerkonto
)";
}
