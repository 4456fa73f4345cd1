#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BridgeProcess.h"

// The messages of one bridge process: a thread of its own reads them as they
// come, so that a caller can wait for the next one until a deadline, and be
// woken by another thread meanwhile.
class BridgeConnection {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Received { kMessage, kEnded, kTimedOut, kWoken };

  explicit BridgeConnection(std::unique_ptr<BridgeProcess> process);
  // Closes the pipe and waits for the process and the reading thread; the
  // process is killed when it does not end on its own.
  ~BridgeConnection();
  BridgeConnection(const BridgeConnection&) = delete;
  BridgeConnection& operator=(const BridgeConnection&) = delete;

  bool Send(const std::vector<std::uint8_t>& framed);
  // The next message body into body, or why there is none by the deadline.
  // kEnded also when the bridge sent something that is no message.
  Received Receive(std::vector<std::uint8_t>& body, Clock::time_point deadline);
  // Makes a waiting Receive return kWoken (or the next one, when none waits).
  void Wake();
  // Kills the process; the next Receive without a message returns kEnded.
  void Kill();
  // What ended the process, once Receive returned kEnded or after Kill.
  QString Ending();

 private:
  void ReadMessages();
  bool ReadExactly(std::uint8_t* bytes, std::size_t size);

  std::unique_ptr<BridgeProcess> process_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> messages_;
  bool ended_ = false;
  bool woken_ = false;
  std::thread reader_;
};
