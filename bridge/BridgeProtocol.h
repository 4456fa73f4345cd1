#pragma once

// The pipe between the program and kvr-scanner-bridge. Plain C++, included
// by both sides. Every message is a 4-byte length followed by that many
// bytes; numbers are little-endian. The bridge first sends a Hello, then
// answers each Request with one Reply, in order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge_protocol {

// The code of an operation on the wire is its ordinal in the maker's library.
enum class Operation : std::uint16_t {
  kClearStoredBarcodes = 1,
  kQueryTextMode = 5,
  kReadDeviceIdentity = 9,
  kReadBarcodeRecord = 11,
  kQueryTrailerMode = 14,
  kQueryDeviceStatus = 18,
  kCountStoredBarcodes = 22,
  kConfigureLink = 30,
  kOpenPort = 36,
  kClosePort = 40,
  kSetTimeout = 64,
  kProbePort = 67,
};

// What an operation takes, in the library's order of arguments.
enum class Shape {
  kNothing,           // ()
  kNumber,            // (number)
  kBuffer,            // (buffer)
  kBufferSize,        // (buffer, size)
  kBufferNumberSize,  // (buffer, number, size)
};

struct OperationInfo {
  Operation operation;
  std::string_view name;
  Shape shape;
};

inline constexpr std::array<OperationInfo, 12> kOperations{{
    {Operation::kProbePort, "ProbePort", Shape::kNumber},
    {Operation::kConfigureLink, "ConfigureLink", Shape::kNumber},
    {Operation::kSetTimeout, "SetTimeout", Shape::kNumber},
    {Operation::kOpenPort, "OpenPort", Shape::kNumber},
    {Operation::kClosePort, "ClosePort", Shape::kNumber},
    {Operation::kCountStoredBarcodes, "CountStoredBarcodes", Shape::kNothing},
    {Operation::kQueryDeviceStatus, "QueryDeviceStatus", Shape::kBuffer},
    {Operation::kReadDeviceIdentity, "ReadDeviceIdentity", Shape::kBufferSize},
    {Operation::kQueryTextMode, "QueryTextMode", Shape::kNothing},
    {Operation::kQueryTrailerMode, "QueryTrailerMode", Shape::kNothing},
    {Operation::kReadBarcodeRecord, "ReadBarcodeRecord", Shape::kBufferNumberSize},
    {Operation::kClearStoredBarcodes, "ClearStoredBarcodes", Shape::kNothing},
}};

constexpr std::uint16_t OrdinalOf(Operation operation) { return static_cast<std::uint16_t>(operation); }

// The entry of a known operation; nullptr for any other code.
constexpr const OperationInfo* FindOperation(std::uint16_t code) {
  for (const OperationInfo& info : kOperations) {
    if (OrdinalOf(info.operation) == code) {
      return &info;
    }
  }
  return nullptr;
}

// The largest buffer that crosses the pipe; a record takes 2,501 bytes.
inline constexpr std::uint32_t kMaxBuffer = 64 * 1024;
inline constexpr std::uint32_t kMaxMessage = kMaxBuffer + 1024;
inline constexpr std::uint32_t kMagic = 0x4252564B;  // "KVRB"
inline constexpr std::uint32_t kVersion = 1;

// How the library left the stack after a call with arguments (i686 only,
// where both conventions exist).
enum class Convention : std::uint8_t {
  kNotShown = 0,  // no arguments, or a 64-bit library with its one convention
  kStdcall = 1,   // the library removed its arguments
  kCdecl = 2,     // the caller has to remove them
  kOther = 3,     // the stack pointer moved by some other amount
};

enum class LibraryState : std::uint8_t {
  kLoaded = 0,
  kNotLoadable = 1,
  kOperationsMissing = 2,
};

// The bridge's first message: what it is and whether the library is usable.
// After any state but kLoaded it takes no requests and ends.
struct Hello {
  std::uint8_t bits = 0;
  LibraryState state = LibraryState::kLoaded;
  // The system's error code of a failed loading (Windows), else 0.
  std::uint32_t systemError = 0;
  // The system's text of a failed loading (Linux), else empty.
  std::string detail;
  std::vector<std::uint16_t> missingOrdinals;
};

struct Request {
  Operation operation = Operation::kCountStoredBarcodes;
  // The port, mode, milliseconds or record index.
  std::int32_t number = 0;
  // The size argument of ReadDeviceIdentity and ReadBarcodeRecord.
  std::int32_t size = 0;
  // False: the library receives a null pointer.
  bool bufferGiven = false;
  // The buffer as the caller holds it, as long as the caller's buffer is.
  std::vector<std::uint8_t> buffer;
};

struct Reply {
  std::int32_t result = 0;
  Convention convention = Convention::kNotShown;
  // The buffer as the library left it.
  std::vector<std::uint8_t> buffer;
};

namespace detail {

class Writer {
 public:
  void U8(std::uint8_t value) { bytes_.push_back(value); }
  void U16(std::uint16_t value) { Little(value, 2); }
  void U32(std::uint32_t value) { Little(value, 4); }
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void Bytes(const std::vector<std::uint8_t>& bytes) {
    U32(static_cast<std::uint32_t>(bytes.size()));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  // The message with its length in front.
  std::vector<std::uint8_t> Framed() const {
    Writer framed;
    framed.U32(static_cast<std::uint32_t>(bytes_.size()));
    framed.bytes_.insert(framed.bytes_.end(), bytes_.begin(), bytes_.end());
    return framed.bytes_;
  }

 private:
  void Little(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
  }
  std::vector<std::uint8_t> bytes_;
};

// Reads a message body; any read past its end makes the whole reading fail.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  std::uint8_t U8() { return static_cast<std::uint8_t>(Little(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Little(2)); }
  std::uint32_t U32() { return Little(4); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::vector<std::uint8_t> Bytes(std::uint32_t limit) {
    const std::uint32_t size = U32();
    if (!ok_ || size > limit || size > bytes_.size() - at_) {
      ok_ = false;
      return {};
    }
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(at_);
    at_ += size;
    return {from, from + size};
  }
  // Everything read, nothing left over.
  bool Whole() const { return ok_ && at_ == bytes_.size(); }

 private:
  std::uint32_t Little(std::size_t count) {
    if (!ok_ || bytes_.size() - at_ < count) {
      ok_ = false;
      return 0;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      value |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
    }
    at_ += count;
    return value;
  }

  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace detail

// The length in front of a message; nullopt when it is beyond any message.
inline std::optional<std::uint32_t> MessageLength(const std::array<std::uint8_t, 4>& prefix) {
  const std::uint32_t length =
      static_cast<std::uint32_t>(prefix[0]) | static_cast<std::uint32_t>(prefix[1]) << 8 |
      static_cast<std::uint32_t>(prefix[2]) << 16 | static_cast<std::uint32_t>(prefix[3]) << 24;
  return length <= kMaxMessage ? std::optional(length) : std::nullopt;
}

inline std::vector<std::uint8_t> Encode(const Hello& hello) {
  detail::Writer writer;
  writer.U32(kMagic);
  writer.U32(kVersion);
  writer.U8(hello.bits);
  writer.U8(static_cast<std::uint8_t>(hello.state));
  writer.U32(hello.systemError);
  writer.Bytes({hello.detail.begin(), hello.detail.end()});
  writer.U16(static_cast<std::uint16_t>(hello.missingOrdinals.size()));
  for (const std::uint16_t ordinal : hello.missingOrdinals) {
    writer.U16(ordinal);
  }
  return writer.Framed();
}

inline std::vector<std::uint8_t> Encode(const Request& request) {
  detail::Writer writer;
  writer.U16(OrdinalOf(request.operation));
  writer.I32(request.number);
  writer.I32(request.size);
  writer.U8(request.bufferGiven ? 1 : 0);
  writer.Bytes(request.buffer);
  return writer.Framed();
}

inline std::vector<std::uint8_t> Encode(const Reply& reply) {
  detail::Writer writer;
  writer.I32(reply.result);
  writer.U8(static_cast<std::uint8_t>(reply.convention));
  writer.Bytes(reply.buffer);
  return writer.Framed();
}

// Each decoder takes a message body without its length and refuses anything
// that is not exactly one message of its kind.
inline std::optional<Hello> DecodeHello(const std::vector<std::uint8_t>& body) {
  detail::Reader reader(body);
  if (reader.U32() != kMagic || reader.U32() != kVersion) {
    return std::nullopt;
  }
  Hello hello;
  hello.bits = reader.U8();
  const std::uint8_t state = reader.U8();
  hello.systemError = reader.U32();
  const std::vector<std::uint8_t> detail = reader.Bytes(kMaxBuffer);
  hello.detail.assign(detail.begin(), detail.end());
  const std::uint16_t missing = reader.U16();
  for (std::uint16_t i = 0; i < missing; ++i) {
    hello.missingOrdinals.push_back(reader.U16());
  }
  if (!reader.Whole() || state > static_cast<std::uint8_t>(LibraryState::kOperationsMissing)) {
    return std::nullopt;
  }
  hello.state = static_cast<LibraryState>(state);
  return hello;
}

inline std::optional<Request> DecodeRequest(const std::vector<std::uint8_t>& body) {
  detail::Reader reader(body);
  Request request;
  const OperationInfo* info = FindOperation(reader.U16());
  request.number = reader.I32();
  request.size = reader.I32();
  request.bufferGiven = reader.U8() != 0;
  request.buffer = reader.Bytes(kMaxBuffer);
  if (!reader.Whole() || info == nullptr) {
    return std::nullopt;
  }
  request.operation = info->operation;
  return request;
}

inline std::optional<Reply> DecodeReply(const std::vector<std::uint8_t>& body) {
  detail::Reader reader(body);
  Reply reply;
  reply.result = reader.I32();
  const std::uint8_t convention = reader.U8();
  reply.buffer = reader.Bytes(kMaxBuffer);
  if (!reader.Whole() || convention > static_cast<std::uint8_t>(Convention::kOther)) {
    return std::nullopt;
  }
  reply.convention = static_cast<Convention>(convention);
  return reply;
}

}  // namespace bridge_protocol
