// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>
// clang-format on

#include <WideText.h>

#include <memory>
#include <string>

#include "SettingsFolder.h"
#include "SettingsLocation.h"
#include "UsersAccessList.h"

namespace {

struct HandleClose {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleClose>;

Handle OwnHandle(HANDLE handle) { return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

// A junction or link in a folder's place must not redirect the settings of
// every account to where it points.
bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The folder's access list plus full access for all local users, inherited
// by its sub-folders and files. Nothing else of its security changes.
void OpenToAllUsers(HANDLE folder) {
  PACL oldList = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldList, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return;
  }
  const LocalMemory security(descriptor);
  const AccessList newList = AccessListOpenToAllUsers(oldList);
  if (newList) {
    SetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, newList.get(),
                    nullptr);
  }
}

bool CreateForAllUsers(const std::wstring& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    return false;
  }
  // The folder itself, never what a link swapped in meanwhile would reach.
  const Handle folder =
      OwnHandle(CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder) {
    return false;
  }
  OpenToAllUsers(folder.get());
  return true;
}

}  // namespace

bool EnsureFolderForAllUsers(const std::string& path) {
  const std::wstring folder = widetext::Widen(path);
  return !folder.empty() && (IsFolder(folder) || CreateForAllUsers(folder));
}

std::string SharedDataFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    return {};
  }
  return widetext::Narrow(folder);
}
