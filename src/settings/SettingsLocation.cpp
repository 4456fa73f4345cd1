#include "SettingsLocation.h"

#include <filesystem>

#include "SettingsFolder.h"
#include "Utf8Path.h"

namespace {

constexpr const char* kFileName = "KVR_APPL.INI";

}  // namespace

std::string ResolveSettingsPath(const std::string& programFolder) {
  return ResolveSettingsPath(programFolder, SharedDataFolder());
}

std::string ResolveSettingsPath(const std::string& programFolder, const std::string& sharedDataFolder) {
  const std::filesystem::path fallback = PathOfUtf8(programFolder) / kFileName;
  if (sharedDataFolder.empty()) return Utf8OfPath(fallback);
  const auto company = PathOfUtf8(sharedDataFolder) / "veldmark";
  if (!EnsureFolderForAllUsers(Utf8OfPath(company))) return Utf8OfPath(fallback);
  const auto application = company / "KVR Companion Application";
  if (!EnsureFolderForAllUsers(Utf8OfPath(application))) return Utf8OfPath(fallback);
  return Utf8OfPath(application / kFileName);
}
