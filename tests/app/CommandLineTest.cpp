#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// The environment of the test without anything that would find a display.
std::vector<std::string> EnvironmentWithoutDisplay() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") &&
        !text.starts_with("QT_QPA_PLATFORM=")) {
      environment.emplace_back(text);
    }
  }
  return environment;
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
};

struct Pipe {
  Pipe() {
    std::array<int, 2> ends{};
    EXPECT_EQ(pipe2(ends.data(), O_CLOEXEC), 0) << std::strerror(errno);
    read = std::make_unique<Descriptor>(ends[0]);
    write = std::make_unique<Descriptor>(ends[1]);
  }
  std::unique_ptr<Descriptor> read;
  std::unique_ptr<Descriptor> write;
};

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the built program to its end, both output streams read as they come.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argvText{std::string(KVR_BIN_DIR "/") + program};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envText = EnvironmentWithoutDisplay();
  std::vector<char*> argv;
  std::vector<char*> envp;
  for (std::string& text : argvText) argv.push_back(text.data());
  for (std::string& text : envText) envp.push_back(text.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  Pipe out;
  Pipe err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.write->Get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write->Get(), STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  out.write->Close();
  err.write->Close();
  ProgramRun run;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
    return run;
  }

  std::array<pollfd, 2> entries{pollfd{out.read->Get(), POLLIN, 0}, pollfd{err.read->Get(), POLLIN, 0}};
  std::array<std::string*, 2> texts{&run.out, &run.err};
  for (int open = 2; open > 0;) {
    if (poll(entries.data(), entries.size(), -1) < 0 && errno != EINTR) {
      break;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].fd < 0 || entries[i].revents == 0) continue;
      std::array<char, 4096> chunk{};
      const ssize_t received = ::read(entries[i].fd, chunk.data(), chunk.size());
      if (received > 0) {
        texts[i]->append(chunk.data(), static_cast<std::size_t>(received));
      } else if (received == 0 || errno != EINTR) {
        entries[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every option the text names, as "--name" or "-x".
std::set<std::string> OptionsNamed(const std::string& text) {
  static const std::regex option(R"((^|[\s\[|])(--?[a-z][a-z-]*))");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

// True when a line of the text begins, after blanks, with the option's
// explanation: "  --name ..." or "  -h, --help ...".
bool ExplainsOption(const std::string& text, const std::string& name) {
  const std::regex line("(^|\\n) +(-[a-z], )?" + name + "( |,|\\n)");
  const std::regex shortForm("(^|\\n) +" + name + ", --");
  return std::regex_search(text, line) || std::regex_search(text, shortForm);
}

struct ProgramCase {
  std::string program;
  // How the help text begins.
  std::string helpStart;
};

void PrintTo(const ProgramCase& programCase, std::ostream* out) { *out << programCase.program; }

class CommandLine : public testing::TestWithParam<ProgramCase> {};

TEST_P(CommandLine, HelpExplainsEveryOptionWithoutADisplay) {
  const ProgramRun help = RunProgram(GetParam().program, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with(GetParam().helpStart)) << help.out;
  const std::set<std::string> options = OptionsNamed(help.out);
  EXPECT_TRUE(options.contains("--help") && options.contains("-h") && options.contains("--version"))
      << help.out;
  for (const std::string& option : options) {
    EXPECT_TRUE(ExplainsOption(help.out, option)) << option << " is not explained in\n" << help.out;
  }

  const ProgramRun shortHelp = RunProgram(GetParam().program, {"-h"});
  EXPECT_EQ(shortHelp.exitCode, 0);
  EXPECT_EQ(shortHelp.out, help.out);
  EXPECT_EQ(shortHelp.err, "");
}

TEST_P(CommandLine, VersionIsTheProjectsWithoutADisplay) {
  const ProgramRun version = RunProgram(GetParam().program, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, GetParam().program + " " KVR_PROJECT_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

TEST_P(CommandLine, AnUnknownOptionEndsWithExitCodeTwoAndAOneLineError) {
  const ProgramRun bad = RunProgram(GetParam().program, {"--frobnicate"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(FirstLine(bad.err).starts_with(GetParam().program + ": ")) << bad.err;
  EXPECT_NE(FirstLine(bad.err).find("--frobnicate"), std::string::npos) << bad.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine,
                         testing::Values(ProgramCase{"kvr-companion", "Aufruf: kvr-companion "},
                                         ProgramCase{"kvr-scanner-sim", "usage: kvr-scanner-sim "},
                                         ProgramCase{"kvr-shop-sim", "Usage: kvr-shop-sim "}),
                         [](const auto& info) {
                           std::string name = info.param.program;
                           std::erase(name, '-');
                           return name;
                         });

// The window's program: anything but its two options is refused before a
// window is attempted, and the usage follows the error.
class CompanionArguments : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CompanionArguments, AreRefusedWithTheUsage) {
  const ProgramRun bad = RunProgram("kvr-companion", GetParam());
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n') > 1, true);
  EXPECT_NE(bad.err.find("\nAufruf: kvr-companion "), std::string::npos) << bad.err;
}

INSTANTIATE_TEST_SUITE_P(Refused, CompanionArguments,
                         testing::Values(std::vector<std::string>{"-platform", "offscreen"},
                                         std::vector<std::string>{"scans.txt"},
                                         std::vector<std::string>{"--help", "--frobnicate"},
                                         std::vector<std::string>{"-v"}));

}  // namespace
