#pragma once

#include <cstdint>
#include <span>

#include "BridgeProtocol.h"

// An operation of the library, whatever its arguments: void (*)() converts to
// every other function type without a warning.
using LibraryFunction = void (*)();

struct CallOutcome {
  std::int32_t result = 0;
  bridge_protocol::Convention convention = bridge_protocol::Convention::kNotShown;
};

// Calls function with words as its arguments, pointers and 32-bit numbers
// alike, in the library's order. On i686 the stack pointer is restored from a
// register saved before the call, so that a __stdcall and a __cdecl library
// both work, and the outcome tells which of the two the library showed.
CallOutcome CallLibrary(LibraryFunction function, std::span<const std::uintptr_t> words);
