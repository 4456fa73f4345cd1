#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "ScannerLibrary.h"

class WorkProgress;

// The scanner library's call sequences for reading the stored barcodes. They
// touch no widget, so they run on a worker thread; the step shown while the
// records are read is "Barcode i von n".

// The listing's first calls: count, status and, when barcodes are stored, the
// identity and both modes.
struct ListingHead {
  std::int32_t count = 0;
  // The negative result of the count or the status query that ended the
  // reading; 0 when both succeeded.
  std::int32_t failure = 0;
  QString serial;
  std::int32_t textMode = 0;
  std::int32_t trailerMode = 0;
};
ListingHead ReadListingHead(ScannerLibrary& library);

// The records of a listing, index 0 to count - 1, and then index count,
// where a record (an answer greater than 0) means that the count was too low;
// any other answer there means no further record. A record that yields no
// data gives no text; a failed read is counted, and a communication error or
// a cancel ends the reading there, counting every record not read. A record
// longer than the buffer is listed cut.
struct ListedRecords {
  std::vector<QString> texts;
  std::int32_t unread = 0;
  // Indexes of the records listed cut.
  std::vector<std::int32_t> cut;
  bool connectionLost = false;
  bool cancelled = false;
  bool moreThanCounted = false;

  bool Complete() const { return unread == 0 && cut.empty() && !moreThanCounted; }
};
ListedRecords ReadListedRecords(ScannerLibrary& library, const ListingHead& head, WorkProgress& progress);

// What the scanner holds, read in full right before it is erased: count,
// status, both modes and every record, each of which must succeed, the
// identity (whose result is not tested), and no record past the count.
struct StoredBarcodes {
  enum class Gap {
    None,
    // A call failed with failure, at record failedRecord unless that is -1.
    Failed,
    Cancelled,
    // Record failedRecord is longer than the buffer.
    RecordCut,
    // A record stands at the index of the count.
    MoreThanCounted,
  };

  Gap gap = Gap::None;
  // The negative result of the failed call, after which nothing more was asked.
  std::int32_t failure = 0;
  std::int32_t failedRecord = -1;
  std::int32_t count = 0;
  QString serial;
  std::vector<QString> texts;

  bool Complete() const { return gap == Gap::None; }
};
StoredBarcodes ReadStoredBarcodes(ScannerLibrary& library, WorkProgress& progress);

// "Barcode i von n" for the record at index.
QString RecordStep(std::int32_t index, std::int32_t count);
