// kvr-scanner-bridge LIBRARY: the scanner library in a process of its own.
// Loads LIBRARY, tells the program over its standard output whether that
// worked, then makes each call the program asks for on this one thread, in
// the order the requests come, and answers each with the result and the
// buffer as the library left it. Ends when the program closes the pipe.

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "BridgeProtocol.h"
#include "CrashExit.h"
#include "KvrVersion.h"
#include "OperationCall.h"
#include "ScannerModule.h"
#include "Wire.h"

namespace {

using bridge_protocol::Reply;
using bridge_protocol::Request;
using bridge_protocol::Shape;

constexpr char kUsage[] = R"(usage: kvr-scanner-bridge LIBRARY | -h | --help | --version

Loads the scanner library LIBRARY and makes the calls that KVR Companion asks
for over standard input, answering on standard output. KVR Companion starts it;
it is not meant to be run by hand.

  -h, --help   show this help
  --version    show the version number
)";

std::uintptr_t Number(std::int32_t value) {
  return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(value));
}

Reply Perform(const ScannerModule& module, const Request& request) {
  const bridge_protocol::OperationInfo& info = *bridge_protocol::FindOperation(OrdinalOf(request.operation));
  // Room for at least one byte, so that a given buffer never reaches the
  // library as a null pointer.
  std::vector<std::uint8_t> buffer = request.buffer;
  buffer.resize(std::max<std::size_t>(buffer.size(), 1));
  const auto pointer = request.bufferGiven ? reinterpret_cast<std::uintptr_t>(buffer.data()) : 0;

  std::vector<std::uintptr_t> words;
  switch (info.shape) {
    case Shape::kNothing:
      break;
    case Shape::kNumber:
      words = {Number(request.number)};
      break;
    case Shape::kBuffer:
      words = {pointer};
      break;
    case Shape::kBufferSize:
      words = {pointer, Number(request.size)};
      break;
    case Shape::kBufferNumberSize:
      words = {pointer, Number(request.number), Number(request.size)};
      break;
  }
  const CallOutcome outcome = CallLibrary(module.FunctionOf(request.operation), words);
  buffer.resize(request.buffer.size());
  return Reply{outcome.result, outcome.convention, std::move(buffer)};
}

}  // namespace

int main(int argc, char** argv) {
  ExitOnCrash();
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("kvr-scanner-bridge %s\n", kKvrVersion);
    return 0;
  }
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The program passes the library by its full path, never as an option.
  if (argc == 2 && argv[1][0] == '-') {
    std::fprintf(stderr, "kvr-scanner-bridge: unknown option '%s'\n%s", argv[1], kUsage);
    return 2;
  }
  Wire wire = Wire::OfStandardStreams();
  const std::optional<std::filesystem::path> library = LibraryArgument(argc, argv);
  if (!library) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  ScannerModule module = LoadScannerModule(*library);
  module.hello.bits = static_cast<std::uint8_t>(sizeof(void*) * 8);
  if (!wire.Send(bridge_protocol::Encode(module.hello)) ||
      module.hello.state != bridge_protocol::LibraryState::kLoaded) {
    return 0;
  }
  while (const std::optional<std::vector<std::uint8_t>> body = wire.Receive()) {
    const std::optional<Request> request = bridge_protocol::DecodeRequest(*body);
    if (!request) {
      std::fputs("kvr-scanner-bridge: a request that is none\n", stderr);
      return 3;
    }
    if (!wire.Send(bridge_protocol::Encode(Perform(module, *request)))) {
      return 0;
    }
  }
  return 0;
}
