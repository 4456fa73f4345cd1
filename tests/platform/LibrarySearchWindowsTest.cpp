#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "LibrarySearch.h"
#include "WindowsTempFolder.h"

namespace {

namespace fs = std::filesystem;

struct ModuleRelease {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleRelease>;

// 0 when the library loads by its bare name, else Windows' error.
DWORD LoadError(const wchar_t* name) {
  const Module module(LoadLibraryW(name));
  return module ? 0 : GetLastError();
}

fs::path ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

}  // namespace

// One test, because the restriction holds for the rest of the process: each
// library name is first shown to load by the plain search order, which
// reaches the current folder and PATH, then shown not to.
TEST(LibrarySearch, TakesLibrariesFromTheProgramFolderAndTheSystemOnly) {
  // libcurl.dll lies in the program folder, and nothing of this test loads it.
  const fs::path library = ProgramFolder() / L"libcurl.dll";
  ASSERT_TRUE(fs::exists(library)) << library;
  WindowsTempFolder folder;
  const fs::path current = folder.Path() / L"current";
  const fs::path onPath = folder.Path() / L"on-path";
  fs::create_directory(current);
  fs::create_directory(onPath);
  fs::copy_file(library, current / L"kvr-current-folder-probe.dll");
  fs::copy_file(library, onPath / L"kvr-path-probe.dll");

  wchar_t oldCurrent[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, oldCurrent);
  ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
  const DWORD pathSize = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring oldPath(pathSize, L'\0');
  GetEnvironmentVariableW(L"PATH", oldPath.data(), pathSize);
  oldPath.resize(pathSize > 0 ? pathSize - 1 : 0);
  ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", (onPath.wstring() + L";" + oldPath).c_str()));

  const DWORD loaded = 0;
  const DWORD notFound = ERROR_MOD_NOT_FOUND;
  EXPECT_EQ(LoadError(L"kvr-current-folder-probe.dll"), loaded)
      << "the plain order reaches the current folder";
  EXPECT_EQ(LoadError(L"kvr-path-probe.dll"), loaded) << "the plain order reaches PATH";

  RestrictLibrarySearch();

  EXPECT_EQ(LoadError(L"kvr-current-folder-probe.dll"), notFound);
  EXPECT_EQ(LoadError(L"kvr-path-probe.dll"), notFound);
  EXPECT_EQ(LoadError(L"libcurl.dll"), loaded) << "the program folder";
  EXPECT_EQ(LoadError(L"version.dll"), loaded) << "the system folder";

  SetCurrentDirectoryW(oldCurrent);
  SetEnvironmentVariableW(L"PATH", oldPath.c_str());
}
