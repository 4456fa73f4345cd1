#pragma once

#include <ScannerLibrary.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A scanner library that answers from a script and records every call with
// its arguments, in order ("ProbePort(3)", "ReadBarcodeRecord(0, 2501)").
// Unscripted: no port answers, opening succeeds, the stored records are
// counted, status and clearing succeed, text mode 1, trailer mode 0.
class ScriptedScannerLibrary final : public ScannerLibrary {
 public:
  struct Record {
    std::vector<std::uint8_t> bytes;
    // The length the library reports; the size of bytes when unset.
    std::optional<std::int32_t> reportedLength;

    // A record as the scanner stores it: a two-byte header, then the text.
    static Record Text(std::string_view text);
    // A read that yields no data.
    static Record Empty();
    // A record of length bytes as far as the buffer takes it: the header,
    // then the letter L up to the buffer's end.
    static Record OfLength(std::int32_t length);
  };

  void SetProbeAnswer(std::int32_t port, bool answers) { probeAnswers_[port] = answers; }
  void QueueOpenResult(std::int32_t result) { openResults_.push_back(result); }
  // Counts to report before the number of stored records.
  void QueueCount(std::int32_t count) { counts_.push_back(count); }
  void QueueStatus(std::int32_t status) { statuses_.push_back(status); }
  // A clearing that returns 0 erases the stored records.
  void QueueClearResult(std::int32_t result) { clearResults_.push_back(result); }
  void SetRecords(std::vector<Record> records) { records_ = std::move(records); }
  // A new scan; from a hook, it arrives in the middle of a call sequence.
  void AddRecord(Record record) { records_.push_back(std::move(record)); }
  void SetIdentity(const std::array<std::uint8_t, kIdentitySize>& identity) { identity_ = identity; }
  // What the identity read answers; it fills the buffer all the same.
  void SetIdentityResult(std::int32_t result) { identityResult_ = result; }
  void SetTextMode(std::int32_t mode) { textMode_ = mode; }
  void SetTrailerMode(std::int32_t mode) { trailerMode_ = mode; }

  // Runs hook with every call once it is recorded, on the thread that makes
  // it, so that a test can hold a call until the window has been looked at.
  void OnCall(std::function<void(const std::string& call)> hook) { onCall_ = std::move(hook); }

  const std::vector<std::string>& Calls() const { return calls_; }
  void ForgetCalls() { calls_.clear(); }

  bool ProbePort(std::int32_t port) override;
  std::int32_t ConfigureLink(std::int32_t mode) override;
  std::int32_t SetTimeout(std::int32_t milliseconds) override;
  std::int32_t OpenPort(std::int32_t port) override;
  std::int32_t ClosePort(std::int32_t port) override;
  std::int32_t CountStoredBarcodes() override;
  std::int32_t QueryDeviceStatus(std::uint8_t* status) override;
  std::int32_t ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) override;
  std::int32_t QueryTextMode() override;
  std::int32_t QueryTrailerMode() override;
  std::int32_t ReadBarcodeRecord(std::uint8_t* record, std::int32_t index, std::int32_t size) override;
  std::int32_t ClearStoredBarcodes() override;

 private:
  void Note(std::string call) {
    calls_.push_back(std::move(call));
    if (onCall_) {
      onCall_(calls_.back());
    }
  }

  std::map<std::int32_t, bool> probeAnswers_;
  std::deque<std::int32_t> openResults_;
  std::deque<std::int32_t> counts_;
  std::deque<std::int32_t> statuses_;
  std::deque<std::int32_t> clearResults_;
  std::vector<Record> records_;
  std::array<std::uint8_t, kIdentitySize> identity_{};
  std::int32_t identityResult_ = 0;
  std::int32_t textMode_ = 1;
  std::int32_t trailerMode_ = 0;
  std::vector<std::string> calls_;
  std::function<void(const std::string&)> onCall_;
};
