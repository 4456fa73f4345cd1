#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vtx5 {

// Faults for tests, chosen by the environment variable KVR_VTX5_FAULTS when
// a call starts: words separated by blanks or commas,
//   hang=Operation     the operation never returns
//   crash=Operation    the operation writes to an address no process owns
//   past-count=N       ReadBarcodeRecord answers N for an index at or past the count
//   past-count=crash   ... crashes there (or hang: hangs there)
//   identity=N         ReadDeviceIdentity answers N after filling the buffer
// Operation is a name without the prefix VTX5_, as in PROTOCOL.md: ReadBarcodeRecord.
struct Faults {
  std::string hangIn;
  std::string crashIn;
  std::optional<std::int32_t> pastCount;
  bool crashPastCount = false;
  bool hangPastCount = false;
  std::optional<std::int32_t> identity;
};

Faults ParseFaults(std::string_view text);
Faults CurrentFaults();

// Hangs or crashes when the faults choose this operation.
void EnterOperation(std::string_view operation);

// What ReadBarcodeRecord answers for an index at or past the count: 0 unless
// the faults choose another answer, a crash or a hang.
std::int32_t AnswerPastCount();

}  // namespace vtx5
