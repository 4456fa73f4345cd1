// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <system_error>

#include "UserDataFolder.h"

// %LOCALAPPDATA%\veldmark\KVR Companion Application: the account's own
// folder, which no other account may open.
std::filesystem::path UserDataFolder() {
  PWSTR localAppData = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &localAppData) != S_OK) {
    CoTaskMemFree(localAppData);
    return {};
  }
  std::filesystem::path folder(localAppData);
  CoTaskMemFree(localAppData);
  return folder / L"veldmark" / L"KVR Companion Application";
}

// The folders inherit the private access list of the account's profile.
bool MakeUserDataFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return !error && std::filesystem::is_directory(folder, error);
}
