/*
 * Carries out scanner library calls in a separate bridge process, so that a hang or crash there
 * costs a failed call and not the program. Each public call becomes a Request that passes through
 * Call, CallOnBridge and Exchange; Await limits the wait by a deadline or a cancel. After an
 * incident the connection is dropped, and a later task may start a new bridge, which Replay brings
 * back to the remembered link mode, timeout and port. Notices and log lines are queued and
 * delivered outside tasks. Cancel comes from another thread, so connection_ is replaced only under
 * connectionMutex_.
 */
#include "BridgeScannerLibrary.h"

#include <WorkProgress.h>

#include <algorithm>
#include <cstring>

#include "ScannerLibraryNotices.h"

namespace {

using bridge_protocol::Operation;
using bridge_protocol::Reply;
using bridge_protocol::Request;

// The result of a call that got no reply; callers cannot tell it from a -1 returned by the library
// itself.
constexpr std::int32_t kCommunicationError = -1;

// The operations that may start a new bridge. The others, such as reading a record or closing the
// port, fail without a connection, because they continue a sequence that was lost with the old
// bridge.
bool BeginsSequence(Operation operation) {
  switch (operation) {
    case Operation::kProbePort:
    case Operation::kConfigureLink:
    case Operation::kSetTimeout:
    case Operation::kOpenPort:
    case Operation::kCountStoredBarcodes:
      return true;
    default:
      return false;
  }
}

Request Simple(Operation operation, std::int32_t number = 0) {
  Request request;
  request.operation = operation;
  request.number = number;
  return request;
}

// Rounds up, so that a notice does not name less time than was waited: 6500 ms become 7 seconds.
int Seconds(std::chrono::milliseconds duration) {
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(duration).count());
}

}  // namespace

std::chrono::milliseconds BridgeScannerLibrary::CallDeadline(std::int32_t timeoutMilliseconds) {
  // Zero and negative timeouts count as the default. The 64-bit type keeps the tripling from
  // overflowing for large values.
  const std::int64_t timeout = timeoutMilliseconds > 0 ? timeoutMilliseconds : kDefaultTimeout;
  // A timeout of 1000 ms gives the call 5000 ms, one of 1500 ms gives it 6500 ms.
  return std::chrono::milliseconds(3 * timeout + 2000);
}

// Starts the bridge without waiting for its hello, which the first call does. A failure here is
// only queued, as there is no box to show it in until ReportTo.
BridgeScannerLibrary::BridgeScannerLibrary(BridgeFiles files) : files_(std::move(files)) { Start(); }

BridgeScannerLibrary::~BridgeScannerLibrary() { DropConnection(); }

bool BridgeScannerLibrary::ProbePort(std::int32_t port) {
  const std::optional<Reply> reply = Call(Simple(Operation::kProbePort, port));
  // A call without a reply counts as a port where nothing was found.
  return reply && reply->result != 0;
}

std::int32_t BridgeScannerLibrary::ConfigureLink(std::int32_t mode) {
  return Result(Simple(Operation::kConfigureLink, mode));
}

std::int32_t BridgeScannerLibrary::SetTimeout(std::int32_t milliseconds) {
  return Result(Simple(Operation::kSetTimeout, milliseconds));
}

std::int32_t BridgeScannerLibrary::OpenPort(std::int32_t port) {
  return Result(Simple(Operation::kOpenPort, port));
}

std::int32_t BridgeScannerLibrary::ClosePort(std::int32_t port) {
  return Result(Simple(Operation::kClosePort, port));
}

std::int32_t BridgeScannerLibrary::CountStoredBarcodes() {
  return Result(Simple(Operation::kCountStoredBarcodes));
}

std::int32_t BridgeScannerLibrary::QueryDeviceStatus(std::uint8_t* status) {
  return BufferCall(Simple(Operation::kQueryDeviceStatus), status, kStatusSize);
}

std::int32_t BridgeScannerLibrary::ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) {
  Request request = Simple(Operation::kReadDeviceIdentity);
  request.size = size;
  return BufferCall(std::move(request), identity, size);
}

std::int32_t BridgeScannerLibrary::QueryTextMode() { return Result(Simple(Operation::kQueryTextMode)); }

std::int32_t BridgeScannerLibrary::QueryTrailerMode() { return Result(Simple(Operation::kQueryTrailerMode)); }

std::int32_t BridgeScannerLibrary::ReadBarcodeRecord(std::uint8_t* record, std::int32_t index,
                                                     std::int32_t size) {
  Request request = Simple(Operation::kReadBarcodeRecord, index);
  request.size = size;
  return BufferCall(std::move(request), record, size);
}

std::int32_t BridgeScannerLibrary::ClearStoredBarcodes() {
  return Result(Simple(Operation::kClearStoredBarcodes));
}

std::int32_t BridgeScannerLibrary::Result(const Request& request) {
  const std::optional<Reply> reply = Call(request);
  return reply ? reply->result : kCommunicationError;
}

// The caller's buffer holds capacity bytes; they travel to the bridge and
// back as the library left them.
std::int32_t BridgeScannerLibrary::BufferCall(Request request, std::uint8_t* buffer, std::int32_t capacity) {
  const auto size =
      static_cast<std::size_t>(std::clamp<std::int64_t>(capacity, 0, bridge_protocol::kMaxBuffer));
  request.bufferGiven = buffer != nullptr;
  if (buffer != nullptr) {
    request.buffer.assign(buffer, buffer + size);
  }
  const std::optional<Reply> reply = Call(request);
  if (!reply) {
    return kCommunicationError;
  }
  if (buffer != nullptr) {
    // The smaller of both sizes limits the copy, so a longer reply cannot write past the caller's
    // buffer and a shorter one leaves its rest unchanged.
    std::memcpy(buffer, reply->buffer.data(), std::min(size, reply->buffer.size()));
  }
  return reply->result;
}

std::optional<Reply> BridgeScannerLibrary::Call(const Request& request) {
  // Remembered whatever becomes of the call: the next bridge is given them.
  if (request.operation == Operation::kConfigureLink) {
    // Stored before the call, so if this very call starts a new bridge, Replay already sends the
    // new mode.
    linkMode_ = request.number;
  } else if (request.operation == Operation::kSetTimeout) {
    // Exchange computes its deadline from this value, so the new timeout already applies to the
    // call that sets it.
    timeout_ = request.number;
  }
  std::optional<Reply> reply = CallOnBridge(request);
  // During a task the reports wait for TaskEnded.
  if (!inTask_) {
    DeliverReports();
  }
  return reply;
}

std::optional<Reply> BridgeScannerLibrary::CallOnBridge(const Request& request) {
  // Set by Refuse and never cleared here: a library found unusable is not tried again by this
  // object.
  if (refused_) {
    return std::nullopt;
  }
  if (!connection_) {
    // Only one incident per task: if it happens while task_ is 5, incidentTask_ is 5 and the
    // task's remaining calls fail at once. TaskEnded makes task_ 6, and the next operation that
    // begins a sequence may start a bridge.
    const bool startsAgain = BeginsSequence(request.operation) && task_ != incidentTask_;
    if (!startsAgain || !Start()) {
      return std::nullopt;
    }
  }
  // The hello is the bridge's first message, so it must be taken before a request is sent, or it
  // would be read as the reply.
  if (helloPending_ && (!AwaitHello() || !Replay())) {
    return std::nullopt;
  }
  return Exchange(request);
}

// Sends one request and waits for its reply on the present connection, without starting a bridge
// or delivering reports; this lets Replay use it from within a call. On failure the connection is
// gone and a notice is queued.
std::optional<Reply> BridgeScannerLibrary::Exchange(const Request& request) {
  const BridgeStep step = request.operation;
  if (!connection_->Send(bridge_protocol::Encode(request))) {
    // Ending is asked before Incident, which destroys the connection.
    Incident(LibraryCrashedNotice(step, connection_->Ending()));
    return std::nullopt;
  }
  const std::chrono::milliseconds deadline = CallDeadline(timeout_.value_or(kDefaultTimeout));
  auto awaited = Await(Clock::now() + deadline);
  if (const Failure* failure = std::get_if<Failure>(&awaited)) {
    switch (failure->kind) {
      case Failure::Kind::kEnded:
        Incident(LibraryCrashedNotice(step, failure->ending));
        break;
      case Failure::Kind::kPastDeadline:
        Incident(LibraryHangsNotice(step, Seconds(deadline)));
        break;
      case Failure::Kind::kCancelled:
        Incident(LibraryCancelledNotice(step));
        break;
    }
    return std::nullopt;
  }
  std::optional<Reply> reply = bridge_protocol::DecodeReply(std::get<std::vector<std::uint8_t>>(awaited));
  if (!reply) {
    // Killed first, as dropping the connection would otherwise give the process time to end by
    // itself.
    connection_->Kill();
    Incident(LibraryCrashedNotice(step, QStringLiteral("unverständliche Antwort")));
    return std::nullopt;
  }
  Remember(request, reply->result);
  NoteConvention(reply->convention);
  return reply;
}

// A cancel gives the call a short grace from the cancel or its own start,
// whichever is later, so that a call about to answer is not cut off.
std::variant<std::vector<std::uint8_t>, BridgeScannerLibrary::Failure> BridgeScannerLibrary::Await(
    Clock::time_point deadline) {
  const Clock::time_point started = Clock::now();
  for (;;) {
    Clock::time_point until = deadline;
    bool untilCancel = false;
    if (cancelled_) {
      // Cancel stores the time before it sets the flag, so the time read here belongs to the
      // cancel that was seen.
      const Clock::time_point cancelledAt{Clock::duration(cancelledAt_.load())};
      const Clock::time_point graceEnd = std::max(started, cancelledAt) + kCancelGrace;
      // A grace that ends after the deadline changes nothing, and the failure is then reported as
      // a missed deadline.
      if (graceEnd < until) {
        until = graceEnd;
        untilCancel = true;
      }
    }
    std::vector<std::uint8_t> body;
    switch (connection_->Receive(body, until)) {
      case BridgeConnection::Received::kMessage:
        return body;
      case BridgeConnection::Received::kWoken:
        // Goes round again to work out the end of the wait anew, now with the cancel.
        continue;
      case BridgeConnection::Received::kEnded:
        return Failure{Failure::Kind::kEnded, connection_->Ending()};
      case BridgeConnection::Received::kTimedOut:
        // The library is stuck inside its call and cannot be interrupted, so its process has to
        // go; Ending then waits until it has.
        connection_->Kill();
        return Failure{untilCancel ? Failure::Kind::kCancelled : Failure::Kind::kPastDeadline,
                       connection_->Ending()};
    }
  }
}

bool BridgeScannerLibrary::Start() {
  QString failure;
  std::unique_ptr<BridgeProcess> process = BridgeProcess::Start(files_, failure);
  if (!process) {
    // everStarted_ is set after the first good hello. Before that a failed start rules the library
    // out for good; afterwards it is an incident, and a later task tries again.
    if (everStarted_) {
      Incident(LibraryNotRestartedNotice(failure));
    } else {
      Refuse(UnstartedBridgeNotice(files_, failure));
    }
    return false;
  }
  auto connection = std::make_unique<BridgeConnection>(std::move(process));
  // Cancel may look at connection_ from its own thread at any moment; the slow start of the
  // process stays outside the lock.
  const std::lock_guard lock(connectionMutex_);
  connection_ = std::move(connection);
  helloPending_ = true;
  return true;
}

// Before the first answer ever, a bridge that ends or stays silent is a
// library that cannot be used; later it is an incident like any other.
bool BridgeScannerLibrary::AwaitHello() {
  helloPending_ = false;
  auto awaited = Await(Clock::now() + kStartDeadline);
  if (const Failure* failure = std::get_if<Failure>(&awaited)) {
    const QString silent = QStringLiteral("keine Antwort nach %1 Sekunden").arg(kStartDeadline.count());
    // A cancel says nothing about whether the library is usable, so even before the first hello it
    // is only an incident.
    if (!everStarted_ && failure->kind != Failure::Kind::kCancelled) {
      Refuse(
          UnstartedBridgeNotice(files_, failure->kind == Failure::Kind::kEnded ? failure->ending : silent));
    } else if (failure->kind == Failure::Kind::kEnded) {
      Incident(LibraryCrashedNotice(std::nullopt, failure->ending));
    } else if (failure->kind == Failure::Kind::kPastDeadline) {
      Incident(LibraryHangsNotice(std::nullopt, static_cast<int>(kStartDeadline.count())));
    } else {
      Incident(LibraryCancelledNotice(std::nullopt));
    }
    return false;
  }
  const std::optional<bridge_protocol::Hello> hello =
      bridge_protocol::DecodeHello(std::get<std::vector<std::uint8_t>>(awaited));
  if (!hello) {
    Refuse(UnstartedBridgeNotice(files_, QStringLiteral("unverständliche Antwort")));
    return false;
  }
  if (hello->state != bridge_protocol::LibraryState::kLoaded) {
    Refuse(RefusedLibraryNotice(files_, *hello));
    return false;
  }
  bits_ = hello->bits;
  // For 64 bits there is no convention to wait for, so the log line is queued right away.
  if (bits_ == 64) {
    NoteConvention(bridge_protocol::Convention::kNotShown);
  }
  return true;
}

// A bridge started again after an incident is brought to where the last one was.
bool BridgeScannerLibrary::Replay() {
  const bool replays = everStarted_;
  everStarted_ = true;
  // The first bridge has no predecessor whose state could be restored.
  if (!replays) {
    return true;
  }
  // Taken before the exchanges, because Remember changes openPort_ when a reply arrives.
  const std::optional<std::int32_t> port = openPort_;
  // Mode and timeout go before the port, so that it is opened with both in place.
  if (linkMode_ && !Exchange(Simple(Operation::kConfigureLink, *linkMode_))) {
    return false;
  }
  if (timeout_ && !Exchange(Simple(Operation::kSetTimeout, *timeout_))) {
    return false;
  }
  // Any reply will do: if the port does not open, Remember clears openPort_ and the caller's
  // request is still sent.
  return !port || Exchange(Simple(Operation::kOpenPort, *port)).has_value();
}

void BridgeScannerLibrary::Remember(const Request& request, std::int32_t result) {
  if (request.operation == Operation::kOpenPort) {
    // Only result 0 counts as open; a failed attempt also forgets the port that was open before.
    openPort_ = result == 0 ? std::optional(request.number) : std::nullopt;
  } else if (request.operation == Operation::kClosePort && openPort_ == request.number) {
    openPort_.reset();
  }
}

void BridgeScannerLibrary::NoteConvention(bridge_protocol::Convention convention) {
  // A 32-bit library shows its convention with the first call that has arguments.
  if (logged_ || (bits_ != 64 && convention == bridge_protocol::Convention::kNotShown)) {
    return;
  }
  logged_ = true;
  Queue(LibraryLogLine(bits_, convention));
}

// Ends the bridge but keeps linkMode_, timeout_ and openPort_, from which Replay restores the next
// one.
void BridgeScannerLibrary::Incident(const Prompt& notice) {
  Queue(notice);
  DropConnection();
  incidentTask_ = task_;
}

void BridgeScannerLibrary::Refuse(const Prompt& notice) {
  refused_ = true;
  Queue(notice);
  DropConnection();
}

void BridgeScannerLibrary::DropConnection() {
  std::unique_ptr<BridgeConnection> dropped;
  {
    const std::lock_guard lock(connectionMutex_);
    // Only the pointer is moved under the lock. Destroying the connection waits for the process
    // and the reader, and Cancel would be blocked meanwhile; it happens when dropped goes out of
    // scope.
    dropped = std::move(connection_);
  }
  helloPending_ = false;
}

void BridgeScannerLibrary::Cancel() {
  cancelledAt_ = Clock::now().time_since_epoch().count();
  cancelled_ = true;
  // Held during Wake, so that the connection cannot be destroyed under it.
  const std::lock_guard lock(connectionMutex_);
  if (connection_) {
    connection_->Wake();
  }
}

void BridgeScannerLibrary::ReportTo(std::function<void(const Prompt&)> box,
                                    std::function<void(const QString&)> logLine) {
  box_ = std::move(box);
  logLine_ = std::move(logLine);
  // Hands over what was queued before there was a receiver, such as a failed start in the
  // constructor.
  DeliverReports();
}

// The new number lifts the block left by an earlier incident, and clearing cancelled_ keeps an old
// cancel from shortening the calls of this task. The wakeup captures this, so the object must
// outlive it until TaskEnded removes it.
void BridgeScannerLibrary::TaskBegins(WorkProgress& progress) {
  ++task_;
  cancelled_ = false;
  inTask_ = true;
  progress.SetCancelWakeup([this] { Cancel(); });
}

void BridgeScannerLibrary::TaskEnded(WorkProgress& progress) {
  // Removed before cancelled_ is cleared, so that a late cancel does not set it again for calls
  // outside the task.
  progress.SetCancelWakeup({});
  inTask_ = false;
  cancelled_ = false;
  // Calls after the task get a number of their own and are not held back by its incident.
  ++task_;
  DeliverReports();
}

void BridgeScannerLibrary::Queue(Report report) {
  const std::lock_guard lock(reportsMutex_);
  reports_.push_back(std::move(report));
}

void BridgeScannerLibrary::DeliverReports() {
  std::vector<Report> reports;
  {
    const std::lock_guard lock(reportsMutex_);
    if (!box_) {
      // Without a box the reports stay queued for ReportTo.
      return;
    }
    // Taken out under the lock but delivered after it, since a callback that leads to Queue would
    // otherwise lock the same mutex again.
    reports.swap(reports_);
  }
  for (const Report& report : reports) {
    if (const Prompt* box = std::get_if<Prompt>(&report)) {
      box_(*box);
    } else if (logLine_) {
      logLine_(std::get<QString>(report));
    }
  }
}
