/*
 * Moves bytes over the standard streams' descriptors, looping because read and write may transfer
 * less than asked.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Wire.h"

Wire Wire::OfStandardStreams() {
  // Must precede dup2, which replaces descriptor 1. The copy is numbered 3 or higher, clear of the
  // standard streams, and closes on exec.
  const int out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  return Wire(STDIN_FILENO, out);
}

bool Wire::ReadExactly(std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t got = read(static_cast<int>(in_), bytes, size);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // Zero means end of input, a failure even after part of the bytes arrived.
    if (got <= 0) {
      return false;
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool Wire::Send(const std::vector<std::uint8_t>& framed) {
  const std::uint8_t* bytes = framed.data();
  std::size_t size = framed.size();
  while (size > 0) {
    const ssize_t put = write(static_cast<int>(out_), bytes, size);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}
