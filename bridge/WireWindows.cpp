/*
 * Moves the bridge's bytes over its standard handles. OfStandardStreams keeps a private duplicate
 * of the output and then points the process's own at standard error, in that order, or the replies
 * would land there too. ReadExactly and Send loop until the whole size has passed.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "Wire.h"

// A library built against the system's C runtime shares its descriptors with
// the bridge, so the runtime's standard output moves to standard error too.
Wire Wire::OfStandardStreams() {
  HANDLE out = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &out, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  _dup2(_fileno(stderr), _fileno(stdout));
  return Wire(reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE)),
              reinterpret_cast<std::intptr_t>(out));
}

bool Wire::ReadExactly(std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    DWORD got = 0;
    // One call may move fewer bytes than asked: a read of 10 that gets 4 goes round again for 6. A
    // failure or zero bytes gives false, even after a part has arrived.
    if (!ReadFile(reinterpret_cast<HANDLE>(in_), bytes, static_cast<DWORD>(size), &got, nullptr) ||
        got == 0) {
      return false;
    }
    bytes += got;
    size -= got;
  }
  return true;
}

bool Wire::Send(const std::vector<std::uint8_t>& framed) {
  const std::uint8_t* bytes = framed.data();
  std::size_t size = framed.size();
  while (size > 0) {
    DWORD put = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(out_), bytes, static_cast<DWORD>(size), &put, nullptr) ||
        put == 0) {
      return false;
    }
    bytes += put;
    size -= put;
  }
  return true;
}
