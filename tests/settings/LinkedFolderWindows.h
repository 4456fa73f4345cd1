#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>

// A shared folder whose "veldmark" is a link to a folder elsewhere: made in
// scratch, or else the one the build made on the Linux side for Wine, which
// makes no links itself but shows a Linux link to a folder as a link.
inline std::optional<std::filesystem::path> SharedFolderWithLinkedCompany(
    const std::filesystem::path& scratch) {
  const std::filesystem::path shared = scratch / L"shared-with-link";
  const std::filesystem::path elsewhere = scratch / L"elsewhere" / L"veldmark";
  std::filesystem::create_directories(elsewhere / L"KVR Companion Application");
  std::filesystem::create_directories(shared);
  const std::filesystem::path link = shared / L"veldmark";
  const auto isLink = [](const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  };
  if (CreateSymbolicLinkW(link.c_str(), elsewhere.c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      isLink(link)) {
    return shared;
  }
  const std::filesystem::path prepared = KVR_LINKED_SHARED_FOLDER;
  if (isLink(prepared / L"veldmark")) {
    return prepared;
  }
  return std::nullopt;
}
