/*
 * Asks Windows for the executable's path and cuts it at the last separator; failure gives an empty
 * string.
 */
#include <windows.h>

#include <string>

#include "ProgramFolder.h"
#include "WideText.h"

std::string ProgramFolder() {
  // A path may be longer than MAX_PATH; the buffer grows until it fits.
  std::wstring executable(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
    if (length == 0) {
      return {};
    }
    // A length equal to the buffer size means a truncated path, so the buffer doubles, from 260 to
    // 520 at first.
    if (length < executable.size()) {
      executable.resize(length);
      break;
    }
    executable.resize(executable.size() * 2);
  }
  const std::size_t lastSeparator = executable.find_last_of(L"\\/");
  if (lastSeparator == std::wstring::npos) {
    return {};
  }
  return widetext::Narrow(std::wstring_view(executable).substr(0, lastSeparator));
}
