/*
 * Turns the byte stream of a bridge process into a queue of message bodies. The reader thread is
 * the only one to read from the process; it fills the queue, and Receive empties it on the
 * caller's thread. The mutex guards the queue and the two flags, and each change to them is
 * announced through changed_.
 */
#include "BridgeConnection.h"

#include <BridgeProtocol.h>

#include <array>
#include <optional>

// The thread starts at once and uses the mutex, queue and flags, so reader_ has to stay the last
// member declared.
BridgeConnection::BridgeConnection(std::unique_ptr<BridgeProcess> process)
    : process_(std::move(process)), reader_([this] { ReadMessages(); }) {}

BridgeConnection::~BridgeConnection() {
  // The reader ends with the pipe, which the end of the process closes.
  process_->Finish();
  reader_.join();
}

bool BridgeConnection::Send(const std::vector<std::uint8_t>& framed) { return process_->Write(framed); }

BridgeConnection::Received BridgeConnection::Receive(std::vector<std::uint8_t>& body,
                                                     Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [this] { return !messages_.empty() || ended_ || woken_; });
  // Messages go first, so those that arrived before the end are still handed out; a wake also
  // stays pending until no message is left.
  if (!messages_.empty()) {
    body = std::move(messages_.front());
    messages_.pop_front();
    return Received::kMessage;
  }
  if (ended_) {
    return Received::kEnded;
  }
  if (woken_) {
    woken_ = false;
    return Received::kWoken;
  }
  return Received::kTimedOut;
}

void BridgeConnection::Wake() {
  const std::lock_guard lock(mutex_);
  woken_ = true;
  changed_.notify_all();
}

void BridgeConnection::Kill() { process_->Kill(); }

QString BridgeConnection::Ending() { return process_->Ending(); }

void BridgeConnection::ReadMessages() {
  for (;;) {
    std::array<std::uint8_t, 4> prefix{};
    std::optional<std::uint32_t> length;
    if (ReadExactly(prefix.data(), prefix.size())) {
      length = bridge_protocol::MessageLength(prefix);
    }
    std::vector<std::uint8_t> body(length.value_or(0));
    // Without a valid length the stream has no next message boundary to find, so reading stops for
    // good.
    if (!length || !ReadExactly(body.data(), body.size())) {
      break;
    }
    const std::lock_guard lock(mutex_);
    messages_.push_back(std::move(body));
    changed_.notify_all();
  }
  const std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

bool BridgeConnection::ReadExactly(std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    // Read may return fewer bytes than asked for; an end in the middle of a message counts as
    // failure.
    const std::size_t got = process_->Read(bytes, size);
    if (got == 0) {
      return false;
    }
    bytes += got;
    size -= got;
  }
  return true;
}
