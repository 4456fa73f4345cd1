/*
 * Turns the arguments into a finished answer, or into nullopt when there are none.
 */
#include "CommandLine.h"

#include "KvrVersion.h"

namespace {

constexpr int kExitBadArguments = 2;

constexpr char kUsage[] = R"(Aufruf: kvr-companion [-h | --help | --version]

Ohne Option öffnet sich das Fenster: Barcodes des KVR-7100 auslesen und die
gescannten Artikel in den Warenkorb des Webshops legen.

Optionen:
  -h, --help   diese Hilfe zeigen
  --version    die Versionsnummer zeigen

)";

std::string Usage() { return kUsage + std::string(UsageOfTheSystem()); }

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(std::span<const std::string> arguments) {
  // All arguments are checked before one is obeyed, so --help followed by an unknown word is
  // refused with exit code 2.
  for (const std::string& argument : arguments) {
    if (argument != "-h" && argument != "--help" && argument != "--version") {
      const std::string what = argument.starts_with('-') ? "unbekannte Option" : "unerwartetes Argument";
      return CommandLineAnswer{kExitBadArguments,
                               "kvr-companion: " + what + " '" + argument + "'\n" + Usage(), true};
    }
  }
  if (arguments.empty()) {
    return std::nullopt;
  }
  // Among known options the first decides: --version --help prints the version, --help --version
  // the usage.
  if (arguments.front() == "--version") {
    return CommandLineAnswer{0, std::string("kvr-companion ") + kKvrVersion + '\n', false};
  }
  return CommandLineAnswer{0, Usage(), false};
}
