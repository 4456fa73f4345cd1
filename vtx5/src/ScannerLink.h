#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "ScannerClient.h"
#include "SerialLine.h"

namespace vtx5 {

// The library's one connection and its twelve operations. Results follow
// vtx5.h; PROTOCOL.md lists the choices made where the caller leaves room.
class ScannerLink {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{1000};
  static constexpr std::int32_t kDefaultLinkMode = 3;

  std::int32_t ProbePort(std::int32_t port);
  std::int32_t ConfigureLink(std::int32_t mode);
  std::int32_t SetTimeout(std::int32_t milliseconds);
  std::int32_t OpenPort(std::int32_t port);
  std::int32_t ClosePort(std::int32_t port);
  std::int32_t CountStoredBarcodes();
  std::int32_t QueryDeviceStatus(std::uint8_t* status);
  std::int32_t ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size);
  std::int32_t QueryTextMode();
  std::int32_t QueryTrailerMode();
  std::int32_t ReadBarcodeRecord(std::uint8_t* record, std::int32_t index, std::int32_t size);
  std::int32_t ClearStoredBarcodes();

 private:
  struct Connection {
    std::int32_t port;
    SerialLine line;
    ScannerClient client;

    Connection(std::int32_t openedPort, SerialLine openedLine)
        : port(openedPort), line(std::move(openedLine)), client(line) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
  };

  using Answer = ScannerClient::Answer;

  // An exchange on the open connection; result carries the device's status
  // as the caller's status code.
  Answer Ask(Command command, std::span<const std::uint8_t> data = {});
  std::int32_t QueryMode(Command command);

  std::optional<Connection> connection_;
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  std::int32_t linkMode_ = kDefaultLinkMode;
};

}  // namespace vtx5
