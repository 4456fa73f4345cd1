/*
 * Reads test faults from an environment variable and carries them out. EnterOperation and
 * AnswerPastCount each fetch the current faults anew, then crash, hang or return. Nothing is kept
 * between calls, so a changed variable takes effect at the next one.
 */
#include "Faults.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace vtx5 {
namespace {

// The whole text has to be a number: "12x" gives nullopt, and so does "crash", for which stol
// throws.
std::optional<std::int32_t> NumberOf(std::string_view text) {
  try {
    std::size_t used = 0;
    const long value = std::stol(std::string(text), &used);
    return used == text.size() ? std::optional<std::int32_t>(static_cast<std::int32_t>(value)) : std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

[[noreturn]] void Hang() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

// A library's own fault: nothing in the process may catch it, so that the
// process ends as it would in a practice.
[[noreturn]] void Crash() {
  // Restores the default action, so a handler installed earlier does not run.
  std::signal(SIGSEGV, SIG_DFL);
  // Not null, which the compiler could see through, but never mapped either.
  volatile std::uintptr_t nowhere = 16;
  *reinterpret_cast<volatile int*>(nowhere) = 1;
  // Ends the process even if the write above should not.
  std::abort();
}

}  // namespace

// Words without '=' and unknown keys are skipped, as are the empty words between two separators.
// If a key is repeated, its last value counts.
Faults ParseFaults(std::string_view text) {
  Faults faults;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(" ,");
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) {
      continue;
    }
    const std::string_view key = word.substr(0, equals);
    const std::string_view value = word.substr(equals + 1);
    if (key == "hang") {
      faults.hangIn = value;
    } else if (key == "crash") {
      faults.crashIn = value;
    } else if (key == "past-count") {
      // One value sets all three fields: "3" clears both flags and stores 3, while "hang" sets its
      // flag and leaves no number.
      faults.crashPastCount = value == "crash";
      faults.hangPastCount = value == "hang";
      faults.pastCount = NumberOf(value);
    } else if (key == "identity") {
      faults.identity = NumberOf(value);
    }
  }
  return faults;
}

Faults CurrentFaults() {
  const char* text = std::getenv("KVR_VTX5_FAULTS");
  return text == nullptr ? Faults{} : ParseFaults(text);
}

void EnterOperation(std::string_view operation) {
  const Faults faults = CurrentFaults();
  if (faults.crashIn == operation) {
    Crash();
  }
  if (faults.hangIn == operation) {
    Hang();
  }
}

std::int32_t AnswerPastCount() {
  const Faults faults = CurrentFaults();
  if (faults.crashPastCount) {
    Crash();
  }
  if (faults.hangPastCount) {
    Hang();
  }
  return faults.pastCount.value_or(0);
}

}  // namespace vtx5
