#include "ScannerReading.h"

#include <WorkProgress.h>

#include <array>

#include "BarcodeText.h"
#include "DeviceSerial.h"

namespace {

constexpr std::int32_t kCommunicationError = -1;

struct Modes {
  std::int32_t text = 0;
  std::int32_t trailer = 0;
};

// The record's length as the library reports it, and its text when it is
// greater than 0.
std::int32_t ReadRecord(ScannerLibrary& library, std::int32_t index, const Modes& modes, QString& text) {
  std::array<std::uint8_t, ScannerLibrary::kRecordSize> record{};
  const std::int32_t length = library.ReadBarcodeRecord(record.data(), index, ScannerLibrary::kRecordSize);
  if (length > 0) {
    text = FormatBarcodeText(record, length, modes.text, modes.trailer);
  }
  return length;
}

// The library wrote only what fit; the rest of the record is not known.
bool Cut(std::int32_t length) { return length > ScannerLibrary::kRecordSize; }

// Whether a record stands at the index of the count, although the count said
// none would. Only an answer greater than 0 shows one: 0 or less, -1
// included, is how a library says "no record" there.
bool RecordPastCount(ScannerLibrary& library, std::int32_t count) {
  std::array<std::uint8_t, ScannerLibrary::kRecordSize> record{};
  return library.ReadBarcodeRecord(record.data(), count, ScannerLibrary::kRecordSize) > 0;
}

}  // namespace

QString RecordStep(std::int32_t index, std::int32_t count) {
  return QStringLiteral("Barcode %1 von %2").arg(index + 1).arg(count);
}

ListingHead ReadListingHead(ScannerLibrary& library) {
  ListingHead head;
  head.count = library.CountStoredBarcodes();
  if (head.count < 0) {
    head.failure = head.count;
    return head;
  }
  std::array<std::uint8_t, ScannerLibrary::kStatusSize> status{};
  const std::int32_t statusCode = library.QueryDeviceStatus(status.data());
  if (statusCode < 0) {
    head.failure = statusCode;
    return head;
  }
  if (head.count == 0) {
    return head;
  }
  // Zeroed, so that a failed read gives a defined serial.
  std::array<std::uint8_t, ScannerLibrary::kIdentitySize> identity{};
  library.ReadDeviceIdentity(identity.data(), ScannerLibrary::kIdentitySize);
  head.serial = DeviceSerialText(identity);
  head.textMode = library.QueryTextMode();
  head.trailerMode = library.QueryTrailerMode();
  return head;
}

ListedRecords ReadListedRecords(ScannerLibrary& library, const ListingHead& head, WorkProgress& progress) {
  ListedRecords records;
  const Modes modes{head.textMode, head.trailerMode};
  for (std::int32_t index = 0; index < head.count; ++index) {
    if (progress.CancelRequested()) {
      records.cancelled = true;
      records.unread += head.count - index;
      return records;
    }
    progress.SetStep(RecordStep(index, head.count));
    QString text;
    const std::int32_t length = ReadRecord(library, index, modes, text);
    if (length == kCommunicationError) {
      // A scanner that stops answering would hold every further read for
      // the library's whole time-out.
      records.connectionLost = true;
      records.unread += head.count - index;
      return records;
    }
    if (length < 0) {
      ++records.unread;
    } else if (length > 0) {
      records.texts.push_back(std::move(text));
      if (Cut(length)) {
        records.cut.push_back(index);
      }
    }
  }
  records.moreThanCounted = RecordPastCount(library, head.count);
  return records;
}

StoredBarcodes ReadStoredBarcodes(ScannerLibrary& library, WorkProgress& progress) {
  StoredBarcodes stored;
  const auto failed = [&stored](std::int32_t result) {
    if (result < 0) {
      stored.gap = StoredBarcodes::Gap::Failed;
      stored.failure = result;
    }
    return result < 0;
  };
  const auto cancelled = [&stored, &progress] {
    if (progress.CancelRequested()) {
      stored.gap = StoredBarcodes::Gap::Cancelled;
    }
    return progress.CancelRequested();
  };
  stored.count = library.CountStoredBarcodes();
  std::array<std::uint8_t, ScannerLibrary::kStatusSize> status{};
  if (failed(stored.count) || failed(library.QueryDeviceStatus(status.data()))) {
    return stored;
  }
  // Its result is not tested, as in the listing: the serial is what the
  // zeroed buffer holds afterwards.
  std::array<std::uint8_t, ScannerLibrary::kIdentitySize> identity{};
  library.ReadDeviceIdentity(identity.data(), ScannerLibrary::kIdentitySize);
  stored.serial = DeviceSerialText(identity);
  Modes modes;
  modes.text = library.QueryTextMode();
  if (failed(modes.text)) {
    return stored;
  }
  modes.trailer = library.QueryTrailerMode();
  if (failed(modes.trailer)) {
    return stored;
  }
  for (std::int32_t index = 0; index < stored.count; ++index) {
    if (cancelled()) {
      return stored;
    }
    progress.SetStep(RecordStep(index, stored.count));
    QString text;
    const std::int32_t length = ReadRecord(library, index, modes, text);
    if (failed(length)) {
      stored.failedRecord = index;
      return stored;
    }
    if (Cut(length)) {
      stored.gap = StoredBarcodes::Gap::RecordCut;
      stored.failedRecord = index;
      return stored;
    }
    if (length > 0) {
      stored.texts.push_back(std::move(text));
    }
  }
  if (cancelled()) {
    return stored;
  }
  if (RecordPastCount(library, stored.count)) {
    stored.gap = StoredBarcodes::Gap::MoreThanCounted;
  }
  return stored;
}
