/*
 * Checks the resources built into the finished programs, read from the executables on disk without
 * starting them. Each test runs once per program in the list at the end, which also carries the
 * description and icon expected of it. The version test goes through the version API, the manifest
 * test through an activation context and then the raw text, and the icon test through the bytes of
 * the icon group and then the shell. The programs must lie in the same folder as the test
 * executable.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KvrVersion.h"

namespace {

namespace fs = std::filesystem;

// Resource types and the manifest a program's process starts with, by number
// (the headers' names for them are the narrow ones).
const wchar_t* const kManifestType = MAKEINTRESOURCEW(24);
const wchar_t* const kIconGroupType = MAKEINTRESOURCEW(14);
const wchar_t* const kProcessManifest = MAKEINTRESOURCEW(1);

struct Executable {
  const wchar_t* file;
  const wchar_t* description;
  bool icon;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Executable& executable) {
  return out << fs::path(executable.file).string();
}

fs::path InProgramFolder(const wchar_t* file) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / file;
}

// Goes through fs::path for the conversion, which is enough for version text of digits and dots.
std::wstring Widen(const char* text) { return fs::path(text).wstring(); }

struct ModuleRelease {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleRelease>;

struct ActivationContextRelease {
  void operator()(HANDLE context) const { ReleaseActCtx(context); }
};
using ActivationContext = std::unique_ptr<void, ActivationContextRelease>;

// Mapped as data, the file runs no code and loads none of its imports, so a program built for
// another processor architecture can be opened as well.
Module AsResources(const fs::path& path) {
  return Module(
      LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// Returns a copy, since the locked resource memory belongs to the module and goes when it is
// freed. A missing resource gives an empty string, which the icon test relies on for programs
// without an icon.
std::string ResourceBytes(HMODULE module, const wchar_t* type, const wchar_t* name) {
  HRSRC resource = FindResourceW(module, name, type);
  if (resource == nullptr) return {};
  const void* data = LockResource(LoadResource(module, resource));
  return std::string(static_cast<const char*>(data), SizeofResource(module, resource));
}

// The strings Explorer shows on the file's details page, in the language the
// version resource names first.
std::wstring VersionString(const std::vector<BYTE>& info, const wchar_t* name) {
  // Laid out like the entries of the translation table: two 16-bit words, language first.
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  UINT size = 0;
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                      &size) ||
      size < sizeof(Translation)) {
    return L"(no translation)";
  }
  wchar_t key[64] = {};
  // The string table is named by both words as four hex digits each: language 0x0407 with code
  // page 0x04b0 gives \StringFileInfo\040704b0\ProductName.
  swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, name);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&value), &size)) {
    return L"(missing)";
  }
  // The pointer leads into info, so the text is copied into the returned string.
  return value;
}

class ExecutableResources : public testing::TestWithParam<Executable> {
 protected:
  fs::path path_ = InProgramFolder(GetParam().file);
};

TEST_P(ExecutableResources, NamesProductVersionAndCompany) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, info.data()));

  EXPECT_EQ(VersionString(info, L"ProductName"), L"KVR Companion");
  EXPECT_EQ(VersionString(info, L"CompanyName"), L"veldmark");
  EXPECT_EQ(VersionString(info, L"FileDescription"), GetParam().description);
  EXPECT_EQ(VersionString(info, L"ProductVersion"), Widen(kKvrVersion));
  EXPECT_EQ(VersionString(info, L"FileVersion"), Widen(kKvrVersion));
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), GetParam().file);

  // The root block holds the same version in binary, apart from the strings above, so the two
  // could drift apart.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  // Four 16-bit parts fill two 32-bit values, high word first: 0x00010002 and 0x00030000 read as
  // "1.2.3". The fourth part is left out of the text and only has to agree between file and
  // product version.
  const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwProductVersionMS)) + L"." +
                               std::to_wstring(LOWORD(fixed->dwProductVersionMS)) + L"." +
                               std::to_wstring(HIWORD(fixed->dwProductVersionLS));
  EXPECT_EQ(numbers, Widen(kKvrVersion));
  EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
}

// Read by the system's own manifest reader: a manifest it cannot parse would
// stop the program from starting at all.
TEST_P(ExecutableResources, ManifestRunsAsInvokerPerMonitorAwareOnWindows7To11) {
  ACTCTXW request{};
  request.cbSize = sizeof request;
  // Without this flag the resource name set below would be ignored.
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path_.c_str();
  request.lpResourceName = kProcessManifest;
  const ActivationContext context(CreateActCtxW(&request));
  // CreateActCtxW reports failure with INVALID_HANDLE_VALUE, not with null.
  ASSERT_NE(context.get(), INVALID_HANDLE_VALUE) << "error " << GetLastError();

  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
  ASSERT_TRUE(QueryActCtxW(0, context.get(), nullptr, RunlevelInformationInActivationContext, &runLevel,
                           sizeof runLevel, nullptr));
  EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(runLevel.UiAccess, 0u);

  // Each setting in the namespace of the Windows version that introduced it.
  struct Setting {
    const wchar_t* space;
    const wchar_t* name;
    const wchar_t* value;
  };
  // Windows versions that know dpiAwareness prefer it to dpiAware; older ones read only dpiAware,
  // so both have to be present.
  for (const Setting& setting :
       {Setting{L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
        Setting{L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
                L"PerMonitorV2, PerMonitor"}}) {
    // Zeroed, so that after a failed query the comparison below sees an empty string instead of
    // leftover memory.
    wchar_t value[64] = {};
    SIZE_T written = 0;
    EXPECT_TRUE(QueryActCtxSettingsW(0, context.get(), setting.space, setting.name, value, 64, &written))
        << fs::path(setting.name).string() << ": error " << GetLastError();
    EXPECT_STREQ(value, setting.value);
  }

  const Module module = AsResources(path_);
  ASSERT_TRUE(module);
  // The supported systems are looked up in the manifest's raw text, so the spelling counts: an
  // entry with a space before the closing slash would not be found.
  const std::string manifest = ResourceBytes(module.get(), kManifestType, kProcessManifest);
  for (const char* windows :
       {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
    EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + windows + "\"/>"), std::string::npos)
        << windows;
  }
  // The program converts at its edges itself; a UTF-8 process code page
  // would change the conversions that follow the ANSI code page.
  EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);
}

TEST_P(ExecutableResources, IconForExplorerAndTheListOfProgramsWhereItHasOne) {
  const Module module = AsResources(path_);
  ASSERT_TRUE(module);
  const std::string group = ResourceBytes(module.get(), kIconGroupType, MAKEINTRESOURCEW(1));
  if (!GetParam().icon) {
    EXPECT_TRUE(group.empty());
    return;
  }
  // A group header of three words, then 14 bytes per picture: width and
  // height (0 stands for 256), colours, reserved, planes, bits per pixel.
  ASSERT_GE(group.size(), 6u);
  // The picture count is the header's third word, at offset 4. It is copied out because the byte
  // buffer promises no alignment for a WORD.
  WORD count = 0;
  std::memcpy(&count, group.data() + 4, sizeof count);
  // Five pictures, for example, need exactly 6 + 70 = 76 bytes. This has to hold before the loop,
  // which reads each entry by its offset.
  ASSERT_EQ(group.size(), 6u + 14u * count);
  std::set<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    const char* entry = group.data() + 6 + 14 * i;
    // Plain char may be signed, and a width of 128 would then come out as -128.
    const int width = static_cast<unsigned char>(entry[0]);
    WORD bits = 0;
    // Four single bytes and the word for planes come first, which puts the bits per pixel at
    // offset 6.
    std::memcpy(&bits, entry + 6, sizeof bits);
    EXPECT_EQ(bits, 32) << "picture " << i << ": without an alpha channel its corners are not round";
    sizes.insert(width == 0 ? 256 : width);
  }
  // These sizes are the minimum; further ones in the group do no harm.
  for (const int size : {16, 24, 32, 48, 256}) {
    EXPECT_TRUE(sizes.count(size)) << size << " pixels";
  }

  // As Explorer takes it, a large and a small one.
  HICON large = nullptr;
  HICON small = nullptr;
  // The checks from here on are EXPECT, not ASSERT, so that a failure still reaches the
  // DestroyIcon calls: the extracted icons belong to the caller.
  EXPECT_GT(ExtractIconExW(path_.c_str(), 0, &large, &small, 1), 0u);
  EXPECT_NE(large, nullptr);
  EXPECT_NE(small, nullptr);
  if (large != nullptr) DestroyIcon(large);
  if (small != nullptr) DestroyIcon(small);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ExecutableResources,
    testing::Values(Executable{L"kvr-companion.exe", L"KVR Companion", true},
                    Executable{L"kvr-scanner-bridge.exe", L"KVR Companion Scanner-Br\u00fccke", false},
                    Executable{L"kvr-scanner-bridge-i686.exe", L"KVR Companion Scanner-Br\u00fccke", false},
                    Executable{L"kvr-settings-folder.exe", L"KVR Companion Einstellungsordner", false}),
    [](const testing::TestParamInfo<Executable>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so
      // "kvr-scanner-bridge.exe" becomes "kvr_scanner_bridge". The names must also stay distinct.
      std::string name = fs::path(info.param.file).stem().string();
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

}  // namespace
