/*
 * Finds where the settings file lies. The shared folder is prepared first, created if need be, and
 * the program folder is used only when that fails. Resolving a path can therefore change the disk.
 */
#include "SettingsLocation.h"

#include <filesystem>

#include "SettingsFolder.h"
#include "Utf8Path.h"

namespace {

constexpr const char* kFileName = "KVR_APPL.INI";

}  // namespace

std::string PrepareSharedSettingsFolder(const std::string& sharedDataFolder) {
  if (sharedDataFolder.empty()) return {};
  const auto company = PathOfUtf8(sharedDataFolder) / "veldmark";
  // The outer folder must come first: EnsureFolderForAllUsers makes a single level and fails when
  // the parent is missing.
  if (!EnsureFolderForAllUsers(Utf8OfPath(company))) return {};
  const auto application = company / "KVR Companion Application";
  if (!EnsureFolderForAllUsers(Utf8OfPath(application))) return {};
  return Utf8OfPath(application);
}

std::string ResolveSettingsPath(const std::string& programFolder) {
  return ResolveSettingsPath(programFolder, SharedDataFolder());
}

std::string ResolveSettingsPath(const std::string& programFolder, const std::string& sharedDataFolder) {
  const std::string settingsFolder = PrepareSharedSettingsFolder(sharedDataFolder);
  const std::string folder = settingsFolder.empty() ? programFolder : settingsFolder;
  return Utf8OfPath(PathOfUtf8(folder) / kFileName);
}
