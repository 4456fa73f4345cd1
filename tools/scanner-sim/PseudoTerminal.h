#pragma once

#include <filesystem>

namespace scannersim {

// A pseudo-terminal in raw mode whose slave is reachable through a symbolic
// link, as a plugged-in scanner's device node. Throws std::runtime_error
// when it cannot be set up; the destructor unplugs it.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(std::filesystem::path link);
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  // Non-blocking.
  int master() const { return master_; }

  // Removes the link and closes the terminal: the client sees a hang-up.
  void Unplug();

 private:
  std::filesystem::path link_;
  int master_ = -1;
  // Held open so that the master never reads EIO while no client has the
  // device open.
  int slave_ = -1;
  bool linked_ = false;
};

}  // namespace scannersim
