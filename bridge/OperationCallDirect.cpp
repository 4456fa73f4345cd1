#include "OperationCall.h"

// A 64-bit system has one calling convention; numbers narrower than a word
// reach the library in the low half of their register.
CallOutcome CallLibrary(LibraryFunction function, std::span<const std::uintptr_t> words) {
  using Word = std::uintptr_t;
  CallOutcome outcome;
  switch (words.size()) {
    case 0:
      outcome.result = reinterpret_cast<std::int32_t (*)()>(function)();
      break;
    case 1:
      outcome.result = reinterpret_cast<std::int32_t (*)(Word)>(function)(words[0]);
      break;
    case 2:
      outcome.result = reinterpret_cast<std::int32_t (*)(Word, Word)>(function)(words[0], words[1]);
      break;
    default:
      outcome.result =
          reinterpret_cast<std::int32_t (*)(Word, Word, Word)>(function)(words[0], words[1], words[2]);
      break;
  }
  return outcome;
}
