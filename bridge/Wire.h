#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The bridge's end of the program's pipe: the standard input and output it
// was started with. The library never writes into it: whatever it writes to
// standard output goes to standard error instead.
class Wire {
 public:
  static Wire OfStandardStreams();

  // One message body; nullopt when the program closed the pipe or sent
  // something that is no message.
  std::optional<std::vector<std::uint8_t>> Receive();
  bool Send(const std::vector<std::uint8_t>& framed);

 private:
  Wire(std::intptr_t in, std::intptr_t out) : in_(in), out_(out) {}
  bool ReadExactly(std::uint8_t* bytes, std::size_t size);

  // Descriptors on Linux, handles on Windows.
  std::intptr_t in_;
  std::intptr_t out_;
};
