#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the program answers to its arguments when it ends without a window.
struct CommandLineAnswer {
  int exitCode = 0;
  std::string text;  // UTF-8, lines ending in "\n"
  // An argument the program does not know, as when a file is dropped on its icon.
  bool refused = false;
};

// The program's arguments after its name, in UTF-8. One file per system.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

// The answer to the arguments, read before any window exists so that --help
// and --version work without a display; nullopt when the window is to start.
std::optional<CommandLineAnswer> AnswerCommandLine(std::span<const std::string> arguments);

// Shows the answer where the user of this system sees it: the standard
// streams on Linux; on Windows, whose window programs have no console, a
// message box. One file per system.
void ShowCommandLineAnswer(const CommandLineAnswer& answer);

// The end of the usage text: what the program takes from the system it runs
// on. One file per system.
std::string_view UsageOfTheSystem();
