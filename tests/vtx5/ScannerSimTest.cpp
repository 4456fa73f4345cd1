/*
 * Runs the real simulator program and checks what can be seen from outside: exit code, output and
 * the link it creates. Bad arguments must end it with a message before it announces itself or
 * leaves a link. The other tests start it properly and check that the link goes away, once after a
 * stop and once when the parent process ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ScannerSimProcess.h"
#include "TemporaryFolder.h"

namespace {

struct ArgumentCase {
  std::string name;
  // "{link}" and "{memory}" stand for paths in a fresh folder.
  std::vector<std::string> arguments;
  // Part of the message on the standard error stream.
  std::string message;
  // Puts an ordinary file where the link should go before the simulator starts.
  bool linkExists = false;
};

void PrintTo(const ArgumentCase& argumentCase, std::ostream* out) { *out << argumentCase.name; }

class BadArguments : public testing::TestWithParam<ArgumentCase> {};

// Fills in the paths, runs the simulator to its end and checks that it failed, named itself and
// the cause on standard error and printed nothing on standard output.
TEST_P(BadArguments, EndTheSimulatorWithAMessageAndNoLink) {
  const TemporaryFolder folder;
  const std::filesystem::path link = folder.path() / "ttyACM0";
  if (GetParam().linkExists) {
    folder.Write("ttyACM0", "");
  }
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    // Only an argument that is the placeholder as a whole is replaced; others, such as a fixed
    // path, are passed on as they stand.
    if (argument == "{link}") {
      argument = link.string();
    } else if (argument == "{memory}") {
      argument = (folder.path() / "memory.txt").string();
    }
  }

  const ScannerSimRun run = RunScannerSim(arguments);
  // Without an exit code the simulator accepted the arguments and kept running; the test must stop
  // here, as the next line reads the code.
  ASSERT_TRUE(run.exitCode.has_value()) << "still running";
  EXPECT_NE(*run.exitCode, 0);
  EXPECT_NE(run.standardError.find("kvr-scanner-sim: "), std::string::npos) << run.standardError;
  EXPECT_NE(run.standardError.find(GetParam().message), std::string::npos) << run.standardError;
  EXPECT_EQ(run.standardOutput, "") << "no ready line";
  // Holds for LinkExists too, since the file put there beforehand is an ordinary one and not a
  // link.
  EXPECT_EQ(std::filesystem::is_symlink(link), false);
}

// The numeric cases sit at the edges or try what a lenient parser would accept. "+0A1B2C3" has
// eight characters but only seven hex digits, 256 is one more than a byte holds, and "2x" starts
// with a valid number. In ValueMissing the option comes last, so that no argument follows to serve
// as its value.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BadArguments,
    testing::Values(
        ArgumentCase{"None", {}, "--link is missing"},
        ArgumentCase{"MemoryMissing", {"--link", "{link}"}, "--memory is missing"},
        ArgumentCase{"LinkMissing", {"--memory", "{memory}"}, "--link is missing"},
        ArgumentCase{"ValueMissing", {"--memory", "{memory}", "--link"}, "--link needs a value"},
        ArgumentCase{"UnknownOption",
                     {"--link", "{link}", "--memory", "{memory}", "--fast"},
                     "unknown argument '--fast'"},
        ArgumentCase{
            "PositionalArgument", {"--link", "{link}", "--memory", "{memory}", "extra"}, "unknown argument"},
        ArgumentCase{
            "SerialNotHex", {"--link", "{link}", "--memory", "{memory}", "--serial", "000G1B2C"}, "--serial"},
        ArgumentCase{
            "SerialTooShort", {"--link", "{link}", "--memory", "{memory}", "--serial", "0A1B2C"}, "--serial"},
        ArgumentCase{"SerialWithSign",
                     {"--link", "{link}", "--memory", "{memory}", "--serial", "+0A1B2C3"},
                     "--serial"},
        ArgumentCase{"TextModeTooLarge",
                     {"--link", "{link}", "--memory", "{memory}", "--text-mode", "256"},
                     "--text-mode"},
        ArgumentCase{"TrailerModeNegative",
                     {"--link", "{link}", "--memory", "{memory}", "--trailer-mode", "-1"},
                     "--trailer-mode"},
        ArgumentCase{"ChecksumCountZero",
                     {"--link", "{link}", "--memory", "{memory}", "--corrupt-checksum", "0"},
                     "--corrupt-checksum"},
        ArgumentCase{"WrongByteCountNotANumber",
                     {"--link", "{link}", "--memory", "{memory}", "--wrong-byte", "first"},
                     "--wrong-byte"},
        ArgumentCase{"HangUpCountTrailingText",
                     {"--link", "{link}", "--memory", "{memory}", "--hang-up-after", "2x"},
                     "--hang-up-after"},
        ArgumentCase{"BaudTooSlow", {"--link", "{link}", "--memory", "{memory}", "--baud", "49"}, "--baud"},
        ArgumentCase{
            "BaudTooFast", {"--link", "{link}", "--memory", "{memory}", "--baud", "4000001"}, "--baud"},
        ArgumentCase{
            "BaudNotANumber", {"--link", "{link}", "--memory", "{memory}", "--baud", "fast"}, "--baud"},
        ArgumentCase{"LinkExists", {"--link", "{link}", "--memory", "{memory}"}, "already exists", true},
        ArgumentCase{"LinkFolderMissing",
                     {"--link", "/nonexistent-kvr-folder/ttyACM0", "--memory", "{memory}"},
                     "cannot create the link"}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

TEST(ScannerSim, LinksATerminalUntilStopped) {
  const TemporaryFolder folder;
  ScannerSimProcess scanner(folder.path() / "ttyUSB3", folder.path() / "memory.txt");
  const std::filesystem::path link = folder.path() / "ttyUSB3";
  ASSERT_TRUE(std::filesystem::is_symlink(link));
  // Follows the link, so this checks that it leads to a character device, as a terminal is.
  EXPECT_TRUE(std::filesystem::is_character_file(link));

  EXPECT_EQ(scanner.Stop(), 0);
  // symlink_status looks at the link itself; following it would also report a link left behind
  // with its terminal gone as missing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  // The path was passed to the simulator but no file was ever written there, so one found now
  // would be the simulator's doing.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "memory.txt")) << "the memory file is only read";
}

// Starts the simulator from a shell that ends while it is still running, then watches for the link
// to go.
TEST(ScannerSim, UnplugsWhenItsParentEnds) {
  const TemporaryFolder folder;
  const std::filesystem::path link = folder.path() / "ttyACM0";
  // The shell waits for the link, then ends and leaves the simulator behind.
  const std::string command =
      "sh -c '\"$0\" --link \"$1\" --memory \"$2\" --exit-with-parent >/dev/null &"
      " while [ ! -L \"$1\" ]; do sleep 0.01; done' " KVR_BIN_DIR "/kvr-scanner-sim " +
      link.string() + " " + (folder.path() / "memory.txt").string();
  // A result of 0 means the loop saw the link, so the simulator was up before its parent ended.
  ASSERT_EQ(std::system(command.c_str()), 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The simulator ends on its own, at a moment the test cannot know, so the link is polled for up
  // to ten seconds. A link still there after that fails the check below.
  while (std::filesystem::is_symlink(link) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

}  // namespace
