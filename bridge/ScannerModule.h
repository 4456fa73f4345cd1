#pragma once

#include <array>
#include <filesystem>
#include <optional>

#include "BridgeProtocol.h"
#include "OperationCall.h"

// The scanner library loaded into the bridge, its twelve operations found:
// on Windows by ordinal, on Linux by the name VTX5_<Operation>.
struct ScannerModule {
  // State, error and missing ordinals of the loading; the bits are the bridge's.
  bridge_protocol::Hello hello;
  // In the order of bridge_protocol::kOperations; null where one is missing.
  std::array<LibraryFunction, bridge_protocol::kOperations.size()> functions{};

  LibraryFunction FunctionOf(bridge_protocol::Operation operation) const;
};

// The library named on the bridge's command line: its one argument.
std::optional<std::filesystem::path> LibraryArgument(int argc, char** argv);

// Loads the library for the rest of the bridge's life.
ScannerModule LoadScannerModule(const std::filesystem::path& library);
