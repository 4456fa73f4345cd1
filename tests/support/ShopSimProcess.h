/*
 * Runs the simulator with its certificates and request log in a new folder, and takes the first
 * two lines it prints as the CA file and the address. Construction therefore blocks until both
 * lines have arrived.
 */
#pragma once

#include <SpawnedProgram.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// kvr-shop-sim as a child process in a temporary folder of its own, stopped
// with SIGTERM at the latest when the object ends.
class ShopSimProcess {
 public:
  explicit ShopSimProcess(std::vector<std::string> options)
      : folder_(NewFolder()), program_(Arguments(options)) {
    caFile_ = program_.ReadLine();
    address_ = program_.ReadLine();
  }

  ShopSimProcess(const ShopSimProcess&) = delete;
  ShopSimProcess& operator=(const ShopSimProcess&) = delete;
  ~ShopSimProcess() {
    // The child has to end before its folder is removed, or it could still be writing there.
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Stops it with SIGTERM; 0 when it then ended cleanly.
  int Stop() {
    const int status = program_.Stop();
    // SpawnedProgram gives -1 once the child is stopped, so a repeated call, such as the
    // destructor's, returns the status kept from the first one.
    if (status != -1) {
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return exitStatus_;
  }

  const std::string& CaFile() const { return caFile_; }
  const std::string& Address() const { return address_; }
  std::string RequestLogPath() const { return (folder_ / "requests.jsonl").string(); }

 private:
  static std::filesystem::path NewFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "kvr-shop-sim-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so the string then holds the real name.
    if (mkdtemp(folder.data()) == nullptr) {
      throw std::runtime_error("no temporary folder");
    }
    return folder;
  }

  std::vector<std::string> Arguments(std::vector<std::string> options) const {
    options.insert(options.begin(), {KVR_BIN_DIR "/kvr-shop-sim", "--cert-dir", (folder_ / "certs").string(),
                                     "--request-log", RequestLogPath()});
    return options;
  }

  // Must stay declared before program_: members are initialised in this order, and Arguments reads
  // folder_.
  std::filesystem::path folder_;
  SpawnedProgram program_;
  int exitStatus_ = -1;
  std::string caFile_;
  std::string address_;
};
