#pragma once

#include <chrono>

// Bounds on one transfer. Without them a shop that accepts the connection and
// never answers would block the window for good; a slow but working shop
// never reaches them.
struct TransferLimits {
  // Connection set-up including the TLS handshake.
  std::chrono::milliseconds connectTimeout{30000};
  // The transfer is aborted when it moves fewer than stallBytesPerSecond for
  // stallTime on end (the library counts whole seconds).
  std::chrono::seconds stallTime{60};
  long stallBytesPerSecond = 1;
};
