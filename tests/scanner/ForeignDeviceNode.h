#pragma once

#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

// Makes path a character device node with the given numbers that belongs to
// user nobody and group dialout, as a serial port's node belongs to root and
// dialout. False when this process may not make device nodes (not root).
inline bool MakeForeignDeviceNode(const std::string& path, mode_t mode, dev_t device) {
  constexpr uid_t kNobody = 65534;
  const group* dialout = ::getgrnam("dialout");
  const gid_t gid = dialout != nullptr ? dialout->gr_gid : kNobody;
  return ::mknod(path.c_str(), S_IFCHR | mode, device) == 0 && ::chown(path.c_str(), kNobody, gid) == 0 &&
         ::chmod(path.c_str(), mode) == 0;
}

// For its scope, the calling thread does without the capabilities that let
// root past a file's mode bits, so that a test running as root is refused a
// foreign node as a user outside its group would be.
class ScopedWithoutPermissionOverride {
 public:
  ScopedWithoutPermissionOverride() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) {
      return;
    }
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ScopedWithoutPermissionOverride(const ScopedWithoutPermissionOverride&) = delete;
  ScopedWithoutPermissionOverride& operator=(const ScopedWithoutPermissionOverride&) = delete;
  ~ScopedWithoutPermissionOverride() {
    if (lowered_) {
      ::syscall(SYS_capset, &header_, saved_);
    }
  }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};
