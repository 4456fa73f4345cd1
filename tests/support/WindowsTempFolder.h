/*
 * Makes a randomly named folder on construction and deletes it on destruction, handing out its
 * path in native form or as UTF-8.
 */
#pragma once

#include <windows.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// A fresh folder below the system's temporary folder, removed with
// everything in it.
class WindowsTempFolder {
 public:
  WindowsTempFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::path(base) / (L"kvr-test-" + std::to_wstring(random()));
      // Creation fails if the name is taken, so path_ is only set to a folder this object made;
      // after 100 failures it stays empty.
      if (CreateDirectoryW(candidate.c_str(), nullptr)) {
        path_ = candidate;
      }
    }
  }
  WindowsTempFolder(const WindowsTempFolder&) = delete;
  WindowsTempFolder& operator=(const WindowsTempFolder&) = delete;
  ~WindowsTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& Path() const { return path_; }
  // The path as the program keeps paths: UTF-8.
  std::string Utf8(const std::filesystem::path& relative = {}) const {
    // Joining an empty path would add a trailing separator, so path_ is then used alone.
    const std::u8string text = (relative.empty() ? path_ : path_ / relative).u8string();
    return std::string(text.begin(), text.end());
  }

 private:
  std::filesystem::path path_;
};
