/*
 * Sets up a raw pseudo-terminal pair with a symbolic link to its slave, and takes it down again.
 * The constructor makes the link last, when the terminal is fully configured; Unplug undoes
 * whatever part of the setup was reached and serves the failing constructor, the destructor and
 * outside callers alike.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace scannersim {
namespace {

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PseudoTerminal::PseudoTerminal(std::filesystem::path link) : link_(std::move(link)) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    throw SystemError("cannot open a pseudo-terminal");
  }
  const char* slaveName = nullptr;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || (slaveName = ptsname(master_)) == nullptr) {
    // The error is built before Unplug, whose calls may change errno. Unplug is needed because the
    // destructor does not run for a constructor that throws.
    const std::runtime_error error = SystemError("cannot unlock the pseudo-terminal");
    Unplug();
    throw error;
  }
  // Copied, since ptsname returns a static buffer that a later call may overwrite.
  const std::string slavePath = slaveName;
  slave_ = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios settings{};
  if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) {
    const std::runtime_error error = SystemError("cannot open " + slavePath);
    Unplug();
    throw error;
  }
  // Raw before anyone can open it: an echo would bounce requests back.
  cfmakeraw(&settings);
  if (tcsetattr(slave_, TCSANOW, &settings) != 0 || fcntl(master_, F_SETFL, O_NONBLOCK) != 0) {
    const std::runtime_error error = SystemError("cannot set up " + slavePath);
    Unplug();
    throw error;
  }
  // symlink fails if the path exists. linked_ is then still false, so Unplug leaves the foreign
  // entry alone.
  if (symlink(slavePath.c_str(), link_.c_str()) != 0) {
    const std::runtime_error error = SystemError("cannot create the link " + link_.string());
    Unplug();
    throw error;
  }
  linked_ = true;
}

PseudoTerminal::~PseudoTerminal() { Unplug(); }

// Each part is reset once released, so a second call, such as the destructor's, does nothing.
void PseudoTerminal::Unplug() {
  // The link goes first: whoever sees the hang-up finds the node gone.
  if (linked_) {
    ::unlink(link_.c_str());
    linked_ = false;
  }
  if (slave_ >= 0) {
    ::close(slave_);
    slave_ = -1;
  }
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

}  // namespace scannersim
