#pragma once

#include <UserPrompts.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ScannerLibrary.h"
#include "ScannerLibraryWatch.h"

struct LoadedScannerLibrary {
  // Never null: without a usable library, one that finds no scanner.
  std::unique_ptr<ScannerLibrary> library;
  // Why the maker's library could not be used, for a box at start-up.
  std::optional<Prompt> notice;
  // The library's watch over the window's tasks, when a bridge serves it.
  ScannerLibraryWatch* watch = nullptr;
  // The bridge program chosen for the library; empty without one.
  std::filesystem::path bridge;

  // One that finds no scanner, and the box that says why.
  static LoadedScannerLibrary WithoutScanner(Prompt notice);
};

// The scanner library that lies in the program folder, served by the bridge
// program beside the program. The bridge starts in the background.
LoadedScannerLibrary LoadScannerLibrary(const std::string& programFolder);
