#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

// kvr-shop-sim as a child process, stopped with SIGTERM at the latest when
// the object ends.
class ShopSimProcess {
 public:
  explicit ShopSimProcess(std::vector<std::string> options) {
    std::string folder = (std::filesystem::temp_directory_path() / "kvr-shop-sim-test-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
      throw std::runtime_error("no temporary folder");
    }
    folder_ = folder;
    options.insert(options.begin(), {KVR_BIN_DIR "/kvr-shop-sim", "--cert-dir", (folder_ / "certs").string(),
                                     "--request-log", RequestLogPath()});
    std::vector<char*> argv;
    for (std::string& option : options) {
      argv.push_back(option.data());
    }
    argv.push_back(nullptr);

    int output[2];
    if (pipe(output) != 0) {
      throw std::runtime_error("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    output_ = output[0];
    if (spawned != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start kvr-shop-sim");
    }
    caFile_ = ReadLine();
    address_ = ReadLine();
  }

  ShopSimProcess(const ShopSimProcess&) = delete;
  ShopSimProcess& operator=(const ShopSimProcess&) = delete;
  ~ShopSimProcess() {
    Stop();
    close(output_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Stops it with SIGTERM; 0 when it then ended cleanly.
  int Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    return exitStatus_;
  }

  const std::string& CaFile() const { return caFile_; }
  const std::string& Address() const { return address_; }
  std::string RequestLogPath() const { return (folder_ / "requests.jsonl").string(); }

 private:
  // One line of the child's output, waiting at most half a minute for it.
  std::string ReadLine() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string line;
    for (;;) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      pollfd ready{output_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      char buffer[256];
      const ssize_t read = left.count() > 0 && poll(&ready, 1, static_cast<int>(left.count())) == 1
                               ? ::read(output_, buffer, sizeof buffer)
                               : 0;
      if (read <= 0) {
        throw std::runtime_error("kvr-shop-sim printed no line");
      }
      pending_.append(buffer, static_cast<std::size_t>(read));
    }
  }

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
  int output_ = -1;
  std::string pending_;
  std::string caFile_;
  std::string address_;
};
