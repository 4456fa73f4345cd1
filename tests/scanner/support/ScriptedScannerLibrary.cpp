/*
 * Implements the scripted answers behind the ScannerLibrary interface. Each operation first passes
 * its call text to Note, which records it and runs the test's hook, and only then works out its
 * answer. What the hook changes, such as a record it adds, therefore already counts for the call
 * in progress. Answers come from one-shot queues, from fixed settings or from the stored records.
 */
#include "ScriptedScannerLibrary.h"

#include <algorithm>
#include <cstring>

namespace {

// Uses up one scripted answer per call, in the order queued, and falls back to otherwise once the
// queue is empty. With 5 and 7 queued and 0 as fallback, four calls give 5, 7, 0, 0.
std::int32_t TakeOr(std::deque<std::int32_t>& queue, std::int32_t otherwise) {
  if (queue.empty()) {
    return otherwise;
  }
  const std::int32_t value = queue.front();
  queue.pop_front();
  return value;
}

// Tests compare this text literally, so the separator and brackets matter: two arguments give
// "ReadBarcodeRecord(0, 2501)", none give "CountStoredBarcodes()".
std::string Call(std::string_view name, std::initializer_list<std::int32_t> arguments) {
  std::string call(name);
  call += '(';
  for (const std::int32_t* argument = arguments.begin(); argument != arguments.end(); ++argument) {
    if (argument != arguments.begin()) {
      call += ", ";
    }
    call += std::to_string(*argument);
  }
  call += ')';
  return call;
}

}  // namespace

ScriptedScannerLibrary::Record ScriptedScannerLibrary::Record::Text(std::string_view text) {
  Record record;
  record.bytes = {0x02, 0x00};
  record.bytes.insert(record.bytes.end(), text.begin(), text.end());
  return record;
}

ScriptedScannerLibrary::Record ScriptedScannerLibrary::Record::Empty() { return Record{{}, 0}; }

ScriptedScannerLibrary::Record ScriptedScannerLibrary::Record::OfLength(std::int32_t length) {
  // The two header bytes and kRecordSize - 2 letters fill exactly kRecordSize bytes, whatever
  // length is then reported.
  Record record = Text(std::string(static_cast<std::size_t>(kRecordSize - 2), 'L'));
  record.reportedLength = length;
  return record;
}

bool ScriptedScannerLibrary::ProbePort(std::int32_t port) {
  Note(Call("ProbePort", {port}));
  const auto answer = probeAnswers_.find(port);
  return answer != probeAnswers_.end() && answer->second;
}

std::int32_t ScriptedScannerLibrary::ConfigureLink(std::int32_t mode) {
  Note(Call("ConfigureLink", {mode}));
  return 0;
}

std::int32_t ScriptedScannerLibrary::SetTimeout(std::int32_t milliseconds) {
  Note(Call("SetTimeout", {milliseconds}));
  return 0;
}

std::int32_t ScriptedScannerLibrary::OpenPort(std::int32_t port) {
  Note(Call("OpenPort", {port}));
  return TakeOr(openResults_, 0);
}

std::int32_t ScriptedScannerLibrary::ClosePort(std::int32_t port) {
  Note(Call("ClosePort", {port}));
  return 0;
}

std::int32_t ScriptedScannerLibrary::CountStoredBarcodes() {
  Note(Call("CountStoredBarcodes", {}));
  // A queued count wins over the real number, so a test can report 3 while two records are stored.
  return TakeOr(counts_, static_cast<std::int32_t>(records_.size()));
}

std::int32_t ScriptedScannerLibrary::QueryDeviceStatus(std::uint8_t* status) {
  Note(Call("QueryDeviceStatus", {}));
  std::memset(status, 0, kStatusSize);
  return TakeOr(statuses_, 0);
}

std::int32_t ScriptedScannerLibrary::ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) {
  Note(Call("ReadDeviceIdentity", {size}));
  // Copies no more than the identity holds, even if the caller names a larger buffer; the result
  // code does not affect the copy.
  std::copy_n(identity_.begin(), std::min<std::int32_t>(size, kIdentitySize), identity);
  return identityResult_;
}

std::int32_t ScriptedScannerLibrary::QueryTextMode() {
  Note(Call("QueryTextMode", {}));
  return textMode_;
}

std::int32_t ScriptedScannerLibrary::QueryTrailerMode() {
  Note(Call("QueryTrailerMode", {}));
  return trailerMode_;
}

std::int32_t ScriptedScannerLibrary::ReadBarcodeRecord(std::uint8_t* record, std::int32_t index,
                                                       std::int32_t size) {
  Note(Call("ReadBarcodeRecord", {index, size}));
  if (index < 0 || static_cast<std::size_t>(index) >= records_.size()) {
    return 0;
  }
  const Record& stored = records_[static_cast<std::size_t>(index)];
  // A negative size counts as 0 and copies nothing. The returned length is not cut to size, so it
  // can exceed the bytes copied.
  const auto fits = std::min<std::size_t>(stored.bytes.size(), static_cast<std::size_t>(std::max(size, 0)));
  std::copy_n(stored.bytes.begin(), fits, record);
  return stored.reportedLength.value_or(static_cast<std::int32_t>(stored.bytes.size()));
}

std::int32_t ScriptedScannerLibrary::ClearStoredBarcodes() {
  Note(Call("ClearStoredBarcodes", {}));
  const std::int32_t result = TakeOr(clearResults_, 0);
  // A scripted failure leaves the records in place, so they can still be counted and read
  // afterwards.
  if (result == 0) {
    records_.clear();
  }
  return result;
}
