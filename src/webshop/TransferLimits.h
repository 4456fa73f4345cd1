#pragma once

#include <chrono>
#include <cstddef>

// Bounds on one transfer. Without them a shop that accepts the connection and
// never answers, or answers one byte a second, would hold the operation for
// good; a slow but working shop never reaches them. Tests put short values in.
struct TransferLimits {
  static constexpr std::chrono::milliseconds kConnectTimeout{30'000};
  static constexpr std::chrono::milliseconds kStallTime{60'000};
  static constexpr std::chrono::milliseconds kOverallLimit{120'000};
  static constexpr std::chrono::milliseconds kAnswerWait{300'000};
  static constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

  // Connection set-up including the TLS handshake.
  std::chrono::milliseconds connectTimeout = kConnectTimeout;
  // Once the request is on its way, the transfer ends when no byte has moved
  // in either direction for this long.
  std::chrono::milliseconds stallTime = kStallTime;
  // The whole of a request that can be repeated (the login, the deletion).
  std::chrono::milliseconds overallLimit = kOverallLimit;
  // A request that cannot be taken back: once its body has been sent, the
  // stall rule ends and the answer is awaited this long.
  std::chrono::milliseconds answerWait = kAnswerWait;
  // Reading an answer stops past this size.
  std::size_t maxAnswerBytes = kMaxAnswerBytes;
};
