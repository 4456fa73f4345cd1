/*
 * Resolves the link /proc/self/exe and returns its parent folder, or an empty string on failure.
 */
#include <filesystem>
#include <system_error>

#include "ProgramFolder.h"

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return {};
  }
  return executable.parent_path().string();
}
