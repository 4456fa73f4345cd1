/*
 * Turns the simulator's command line into a SimOptions, a request for help or the version, or an
 * error message. ParseSimOptions walks the arguments once: flags are handled in the loop, options
 * with a value go through a table of handlers that check and store it. The handlers report through
 * one shared error string, and a non-empty string ends the walk. Whether the required paths are
 * there is checked last.
 */
#include "SimOptions.h"

#include <charconv>
#include <functional>
#include <map>

namespace scannersim {

const char* const kUsage =
    "usage: kvr-scanner-sim --link PATH --memory FILE [--serial HEX8] [--text-mode N] [--trailer-mode N]\n"
    "                       [--silent] [--corrupt-checksum N] [--wrong-byte N] [--hang-up-after N]\n"
    "                       [--baud N] [--exit-with-parent]\n"
    "       kvr-scanner-sim -h | --help | --version\n";

const char* const kOptionsExplained =
    "\n"
    "A KVR-7100 pocket scanner on a pseudo-terminal. It prints PATH once it answers and\n"
    "serves until SIGINT or SIGTERM; then it removes the link and exits with 0.\n"
    "\n"
    "  --link PATH           the symbolic link to make to the scanner's terminal; it must\n"
    "                        not exist (e.g. $KVR_SERIAL_DIR/ttyACM0, port COM201)\n"
    "  --memory FILE         the stored barcodes, one per line (escapes \\t \\0 \\r \\n \\\\ \\xHH),\n"
    "                        read again whenever it changes: append a line to scan, a\n"
    "                        clearing empties the file\n"
    "  --serial HEX8         the serial number, identity bytes 4 to 7 as 8 hexadecimal\n"
    "                        digits (default 00000001)\n"
    "  --text-mode N         what the text mode query reports, 0 to 255 (default 1)\n"
    "  --trailer-mode N      what the trailer mode query reports, 0 to 255 (default 0);\n"
    "                        1 adds the 4 trailer bytes to every record\n"
    "  --silent              answer nothing\n"
    "  --corrupt-checksum N  give the N-th answer (counting from 1) a wrong checksum\n"
    "  --wrong-byte N        end the N-th answer with 0x55 instead of ETX\n"
    "  --hang-up-after N     once N records were read, hang up at the next request:\n"
    "                        remove the link, close the terminal and exit with 0\n"
    "  --baud N              answer as slowly as a serial line of N baud (50 to 4000000,\n"
    "                        10 bits a byte) would carry the request and the answer;\n"
    "                        without it the answers go out at once\n"
    "  --exit-with-parent    stop (removing the link) when the thread that started it\n"
    "                        ends; for test harnesses\n"
    "  -h, --help            show this text\n"
    "  --version             show the version\n"
    "\n"
    "Bad arguments end it with exit code 2 and a message on standard error; a terminal\n"
    "or link that cannot be set up with exit code 1.\n";

namespace {

// The help text and the error message for --baud spell out both limits as well; change them
// together.
constexpr std::uint32_t kMinimumBaud = 50;
constexpr std::uint32_t kMaximumBaud = 4'000'000;

// Accepts text only if all of it is a number within the range. from_chars skips no blanks, takes
// no plus sign and stops at the first foreign character, so "12x" fails on the end pointer. A
// value too big for Number fails with an error code, and one that fits the type but not the range,
// such as 300 with a maximum of 255, fails on the comparison.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, Number minimum, Number maximum, int base = 10) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < minimum ||
      value > maximum) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::array<std::uint8_t, 4>> ParseSerial(std::string_view text) {
  // The length is checked first, so that each of the four pairs below is complete.
  if (text.size() != 8) {
    return std::nullopt;
  }
  std::array<std::uint8_t, 4> serial{};
  for (std::size_t i = 0; i < serial.size(); ++i) {
    // One pair of digits per byte, in the order written: "0000001F" becomes 0, 0, 0, 0x1F. Upper
    // and lower case are both taken.
    const std::optional<unsigned> byte = ParseNumber<unsigned>(text.substr(2 * i, 2), 0, 0xFF, 16);
    if (!byte) {
      return std::nullopt;
    }
    serial[i] = static_cast<std::uint8_t>(*byte);
  }
  return serial;
}

}  // namespace

// The result holds the options, the help flag, the version flag and the error, in this order. The
// options are set only when neither flag nor error is.
ParsedOptions ParseSimOptions(std::span<const std::string_view> args) {
  SimOptions options;
  std::string error;
  // Shared by the two mode options. On bad input it sets error and leaves target alone; parsing as
  // unsigned first lets 256 be refused instead of wrapping to 0 in the byte.
  const auto mode = [&error](std::string_view name, std::string_view value, std::uint8_t& target) {
    const std::optional<unsigned> number = ParseNumber<unsigned>(value, 0, 0xFF);
    if (!number) {
      error = std::string(name) + " needs a number from 0 to 255, not '" + std::string(value) + "'";
      return;
    }
    target = static_cast<std::uint8_t>(*number);
  };
  // Shared by the options that name the N-th answer or a number of records. Counting starts at 1,
  // so 0 is refused; an option not given stays empty, which is distinct from any count.
  const auto count = [&error](std::string_view name, std::string_view value,
                              std::optional<std::uint32_t>& target) {
    const std::optional<std::uint32_t> number = ParseNumber<std::uint32_t>(value, 1, UINT32_MAX);
    if (!number) {
      error = std::string(name) + " needs a count of 1 or more, not '" + std::string(value) + "'";
      return;
    }
    target = number;
  };

  // Built anew in each call, because the handlers refer to the local options and error; they must
  // not outlive this function. Each gets the option's name for its message and the value. A new
  // option with a value needs an entry here, and its lines in both help texts.
  const std::map<std::string_view, std::function<void(std::string_view, std::string_view)>> withValue{
      {"--link", [&](std::string_view, std::string_view value) { options.link = value; }},
      {"--memory", [&](std::string_view, std::string_view value) { options.memory = value; }},
      {"--serial",
       [&](std::string_view name, std::string_view value) {
         const auto serial = ParseSerial(value);
         if (!serial) {
           error = std::string(name) + " needs 8 hexadecimal digits, not '" + std::string(value) + "'";
           return;
         }
         options.serial = *serial;
       }},
      {"--text-mode",
       [&](std::string_view name, std::string_view value) { mode(name, value, options.textMode); }},
      {"--trailer-mode",
       [&](std::string_view name, std::string_view value) { mode(name, value, options.trailerMode); }},
      {"--corrupt-checksum",
       [&](std::string_view name, std::string_view value) {
         count(name, value, options.corruptChecksumAnswer);
       }},
      {"--wrong-byte",
       [&](std::string_view name, std::string_view value) { count(name, value, options.wrongByteAnswer); }},
      {"--hang-up-after", [&](std::string_view name,
                              std::string_view value) { count(name, value, options.hangUpAfterRecords); }},
      {"--baud",
       [&](std::string_view name, std::string_view value) {
         // A refused speed leaves baud empty, but that is not seen outside, as the error makes the
         // function return no options at all.
         options.baud = ParseNumber<std::uint32_t>(value, kMinimumBaud, kMaximumBaud);
         if (!options.baud) {
           error = std::string(name) + " needs a speed from 50 to 4000000, not '" + std::string(value) + "'";
         }
       }},
  };

  // Stops at the first error, so the message names the leftmost bad argument.
  for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Returned at once, so help needs neither --link nor --memory, and later arguments are not
      // looked at. A bad argument before it still wins, since the loop ends there.
      return {std::nullopt, true, false, {}};
    }
    if (arg == "--version") {
      return {std::nullopt, false, true, {}};
    }
    if (arg == "--silent") {
      options.silent = true;
      continue;
    }
    if (arg == "--exit-with-parent") {
      options.exitWithParent = true;
      continue;
    }
    const auto handler = withValue.find(arg);
    if (handler == withValue.end()) {
      error = "unknown argument '" + std::string(arg) + "'";
    } else if (i + 1 == args.size()) {
      // Tested before the handler is called, which would otherwise read past the end of args.
      error = std::string(arg) + " needs a value";
    } else {
      // The next argument is taken as the value whatever it looks like: in "--link --silent" the
      // link is named "--silent". The increment keeps the loop from reading it again as an option.
      // If an option is repeated, the later value replaces the earlier one.
      handler->second(arg, args[++i]);
    }
  }
  // An empty path counts as missing too. The checks for error keep an earlier message from being
  // replaced, and --link is reported before --memory when both are absent.
  if (error.empty() && options.link.empty()) {
    error = "--link is missing";
  }
  if (error.empty() && options.memory.empty()) {
    error = "--memory is missing";
  }
  if (!error.empty()) {
    return {std::nullopt, false, false, error};
  }
  return {options, false, false, {}};
}

}  // namespace scannersim
