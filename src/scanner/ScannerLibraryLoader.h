#pragma once

#include <UserPrompts.h>

#include <memory>
#include <optional>
#include <string>

#include "ScannerLibrary.h"

struct LoadedScannerLibrary {
  // Never null: without a usable library, one that finds no scanner.
  std::unique_ptr<ScannerLibrary> library;
  // Why the maker's library could not be used, for a box at start-up.
  std::optional<Prompt> notice;
};

// The scanner library that lies in the program folder.
LoadedScannerLibrary LoadScannerLibrary(const std::string& programFolder);
