/*
 * Moving a line leaves -1 behind, so one object owns the handle and it is closed once.
 */
#include "SerialLine.h"

#include <utility>

namespace vtx5 {

SerialLine::SerialLine(SerialLine&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

SerialLine& SerialLine::operator=(SerialLine&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

SerialLine::~SerialLine() { Close(); }

}  // namespace vtx5
