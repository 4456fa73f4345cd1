/*
 * Runs built programs as child processes and checks their exit code, standard output and standard
 * error. RunProgram hands each child an environment without the display variables, so help,
 * version and errors have to come without a window. The first suite puts five programs through the
 * same three tests; the second gives the window's program argument lists that it must refuse.
 */
#include <ScannerSimProcess.h>
#include <gtest/gtest.h>

#include <algorithm>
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
    // The equals sign belongs to each prefix, so a variable with a longer name, such as
    // DISPLAYS=1, stays in the environment.
    if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") &&
        !text.starts_with("QT_QPA_PLATFORM=")) {
      environment.emplace_back(text);
    }
  }
  return environment;
}

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  BuiltProgramRun run = RunBuiltProgram(program, arguments, EnvironmentWithoutDisplay());
  // A run without an exit code becomes -1, which none of the tests accepts.
  return {run.exitCode.value_or(-1), std::move(run.standardOutput), std::move(run.standardError)};
}

// Without a line break find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every option the text names, as "--name" or "-x".
std::set<std::string> OptionsNamed(const std::string& text) {
  // Group 2 is the option itself. What stands before it must be the start, white space, an opening
  // bracket or a bar, so "[--help]" yields --help while the dashes inside kvr-proxy-sim yield
  // nothing.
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
  // The blank, comma or line break required after the name keeps a line for --port-name from
  // passing as the explanation of --port.
  const std::regex line("(^|\\n) +(-[a-z], )?" + name + "( |,|\\n)");
  const std::regex shortForm("(^|\\n) +" + name + ", --");
  return std::regex_search(text, line) || std::regex_search(text, shortForm);
}

struct ProgramCase {
  std::string program;
  // How the help text begins.
  std::string helpStart;
};

// GoogleTest finds this through argument-dependent lookup and names the program in its messages
// instead of dumping the bytes of the parameter.
void PrintTo(const ProgramCase& programCase, std::ostream* out) { *out << programCase.program; }

class CommandLine : public testing::TestWithParam<ProgramCase> {};

TEST_P(CommandLine, HelpExplainsEveryOptionWithoutADisplay) {
  const ProgramRun help = RunProgram(GetParam().program, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with(GetParam().helpStart)) << help.out;
  // The options come from the help text itself, so one that is named only in the usage line fails
  // the loop below.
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
  // The version macro has to be a string literal: it is joined at compile time with the blank
  // before it and the line break after it.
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
                                         ProgramCase{"kvr-scanner-bridge", "usage: kvr-scanner-bridge "},
                                         ProgramCase{"kvr-shop-sim", "Usage: kvr-shop-sim "},
                                         ProgramCase{"kvr-proxy-sim", "Usage: kvr-proxy-sim "}),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so kvr-shop-sim becomes kvrshopsim.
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
  // More than one line break means that text follows the error line; the line break at the start
  // of the next search keeps the usage from standing first.
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n') > 1, true);
  EXPECT_NE(bad.err.find("\nAufruf: kvr-companion "), std::string::npos) << bad.err;
}

// The third list shows that a valid --help does not save an unknown option beside it.
INSTANTIATE_TEST_SUITE_P(Refused, CompanionArguments,
                         testing::Values(std::vector<std::string>{"-platform", "offscreen"},
                                         std::vector<std::string>{"scans.txt"},
                                         std::vector<std::string>{"--help", "--frobnicate"},
                                         std::vector<std::string>{"-v"}));

}  // namespace
