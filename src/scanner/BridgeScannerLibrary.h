#pragma once

#include <BridgeProtocol.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "BridgeConnection.h"
#include "BridgeNotices.h"
#include "BridgeProcess.h"
#include "ScannerLibrary.h"
#include "ScannerLibraryWatch.h"

// The scanner library in kvr-scanner-bridge, a process of its own that makes
// every call on its one thread. The window's process never loads the library,
// so a library of the other bitness or calling convention works, and a call
// that hangs or crashes takes only the bridge with it.
//
// Each call has a deadline of 3 x TIMEOUT + 2 s (the last SetTimeout, 1000 ms
// before any). A call past its deadline, a bridge that ends during a call,
// and the task's cancel (after a short grace for a call that is about to
// answer) all end the bridge: the call then returns the communication error,
// one box tells what happened, and so does every further call of that task.
// The next call that begins a sequence (ProbePort, ConfigureLink,
// SetTimeout, OpenPort, CountStoredBarcodes) in a later task, or from the
// window between tasks, starts a new bridge, which is configured and opens
// the port again as the last one was. ClosePort without a bridge does
// nothing: the port is closed with the process and opened again with the next.
class BridgeScannerLibrary final : public ScannerLibrary, public ScannerLibraryWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kCancelGrace{250};
  static constexpr std::chrono::seconds kStartDeadline{10};
  static constexpr std::int32_t kDefaultTimeout = 1000;

  static std::chrono::milliseconds CallDeadline(std::int32_t timeoutMilliseconds);

  // Starts the bridge at once; its answer is awaited by the first call.
  explicit BridgeScannerLibrary(BridgeFiles files);
  // Closes the pipe: the bridge ends without another call of the library.
  ~BridgeScannerLibrary() override;
  BridgeScannerLibrary(const BridgeScannerLibrary&) = delete;
  BridgeScannerLibrary& operator=(const BridgeScannerLibrary&) = delete;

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

  void ReportTo(std::function<void(const Prompt&)> box, std::function<void(const QString&)> logLine) override;
  void TaskBegins(WorkProgress& progress) override;
  void TaskEnded(WorkProgress& progress) override;

 private:
  using Report = std::variant<Prompt, QString>;
  // Why a wait for the bridge ended without a message.
  struct Failure {
    enum class Kind { kEnded, kPastDeadline, kCancelled } kind;
    // What ended the process.
    QString ending;
  };

  std::optional<bridge_protocol::Reply> Call(const bridge_protocol::Request& request);
  std::optional<bridge_protocol::Reply> CallOnBridge(const bridge_protocol::Request& request);
  std::optional<bridge_protocol::Reply> Exchange(const bridge_protocol::Request& request);
  std::int32_t Result(const bridge_protocol::Request& request);
  std::int32_t BufferCall(bridge_protocol::Request request, std::uint8_t* buffer, std::int32_t capacity);
  std::variant<std::vector<std::uint8_t>, Failure> Await(Clock::time_point deadline);

  bool Start();
  bool AwaitHello();
  bool Replay();
  void Remember(const bridge_protocol::Request& request, std::int32_t result);
  void NoteConvention(bridge_protocol::Convention convention);

  void Incident(const Prompt& notice);
  void Refuse(const Prompt& notice);
  void DropConnection();
  void Cancel();
  void Queue(Report report);
  void DeliverReports();

  const BridgeFiles files_;

  // Replaced only by the thread making the calls; the lock keeps it for a
  // cancel that comes from the window meanwhile.
  std::mutex connectionMutex_;
  std::unique_ptr<BridgeConnection> connection_;
  bool helloPending_ = false;
  bool everStarted_ = false;
  // The library cannot be used: every call fails as without a scanner.
  bool refused_ = false;
  int bits_ = 0;
  bool logged_ = false;

  // What the next bridge is to be given before anything else.
  std::optional<std::int32_t> linkMode_;
  std::optional<std::int32_t> timeout_;
  std::optional<std::int32_t> openPort_;

  // Tasks and the gaps between them are counted alike, so that the calls
  // after an incident know whether they belong to its task.
  std::uint64_t task_ = 0;
  std::uint64_t incidentTask_ = 0;
  std::atomic<bool> inTask_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<Clock::rep> cancelledAt_{0};

  std::mutex reportsMutex_;
  std::vector<Report> reports_;
  std::function<void(const Prompt&)> box_;
  std::function<void(const QString&)> logLine_;
};
