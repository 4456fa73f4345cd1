/*
 * Keeps track of which of the listed barcodes went to the web shop, in the list widget and in the
 * journal. TakeListedScans comes first: it fills listed_, which the other methods read and update.
 * RecordSending notes a transfer as unsure, and RecordOrdered or RecordUntaken settles it. All
 * three write through AppendOrderBlock, and their scans are indexes into listed_.barcodes.
 */
#include <BackgroundWork.h>
#include <UserPrompts.h>
#include <Utf8Path.h>

#include <QListWidget>

#include "ScanJournalReader.h"
#include "ScannerLink.h"
#include "ScannerNotices.h"

namespace {

const QString kJournalCaption = QStringLiteral("Scan-Protokoll");

// Without the journal entry a later listing cannot grey these rows, so the text sends the user to
// the basket in the browser.
Prompt JournalNotWrittenNotice(const QString& journalPath, int error) {
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::Ok,
      .caption = QStringLiteral("Scan-Protokoll nicht geschrieben"),
      .text = QStringLiteral("Die Übertragung konnte nicht im Scan-Protokoll\r\n%1\r\nvermerkt "
                             "werden: %2.\r\n\r\nBitte prüfen Sie vor einer weiteren Übertragung "
                             "den Warenkorb im Browser, damit keine Artikel doppelt bestellt werden.")
                  .arg(journalPath, SystemErrorText(error)),
      .topmost = true};
}

}  // namespace

void ScannerLink::TakeListedScans(const QString& serial, const std::vector<QString>& barcodes,
                                  WorkProgress& progress) {
  progress.SetStep(QStringLiteral("Scan-Protokoll wird gelesen"));
  ScanOrders orders;
  // The job fills orders by reference and orders is moved from right afterwards, so this relies on
  // Run returning only once the job has finished.
  work_.Run(progress, [this, &serial, &barcodes, &orders] {
    orders = LookUpOrders(ReadSinceLastErase(journal_, serial), barcodes);
  });
  listed_ = ListedScans{serial, barcodes, std::move(orders)};
  ShowOrders();
}

// Greyed, with the time in a tooltip; the text stays as it is, so that the
// text file, the upload and the erase guard see the rows they always saw.
void ScannerLink::ShowOrders() {
  QListWidget& list = *controls_.barcodeList;
  const QBrush greyed = list.palette().brush(QPalette::Disabled, QPalette::Text);
  for (std::size_t scan = 0; scan < listed_.orders.orderedAt.size(); ++scan) {
    // Row 0 holds no scan: scan 0 stands in row 1. item gives null when the list has fewer rows
    // than there are scans.
    QListWidgetItem* row = list.item(static_cast<int>(scan) + 1);
    const std::optional<QDateTime>& orderedAt = listed_.orders.orderedAt[scan];
    if (row == nullptr || !orderedAt) {
      continue;
    }
    row->setForeground(greyed);
    row->setToolTip(QStringLiteral("Am %1 an den Webshop übertragen").arg(GermanDateTime(*orderedAt)));
  }
}

// Writes a block with every scan that counts as ordered, not just the new ones. The marks in
// listed_ and in the list stay even when the journal cannot be written; the result is then false.
bool ScannerLink::RecordOrdered(const std::vector<std::size_t>& scans, const QString& shopAddress) {
  const QDateTime now = QDateTime::currentDateTime();
  ScanOrders& orders = listed_.orders;
  orders.orderedAt.resize(listed_.barcodes.size());
  for (const std::size_t scan : scans) {
    // A scan ordered before keeps its first time, and an index beyond the listing is skipped.
    if (scan < orders.orderedAt.size() && !orders.orderedAt[scan]) {
      orders.orderedAt[scan] = now;
    }
  }
  orders.shopAddress = shopAddress;
  orders.lastOrderedAt = now;
  orders.unsure.reset();
  ShowOrders();
  std::vector<std::size_t> ordered;
  for (std::size_t scan = 0; scan < listed_.barcodes.size(); ++scan) {
    if (orders.Ordered(scan)) {
      ordered.push_back(scan);
    }
  }
  const int error = AppendOrderBlock(now, OrderedReason(shopAddress), ordered);
  if (error != 0) {
    prompts_.Ask(JournalNotWrittenNotice(JournalPath(), error));
  }
  return error == 0;
}

int ScannerLink::RecordSending(const std::vector<std::size_t>& scans, const QString& shopAddress,
                               const std::vector<QString>& facts) {
  const QDateTime now = QDateTime::currentDateTime();
  const int error = AppendOrderBlock(now, UnsureReason(shopAddress), scans, facts);
  // unsure is set only when the journal reported no error, so a failed write leaves the earlier
  // state as it was.
  if (error == 0) {
    listed_.orders.unsure = UnsureTransfer{now, shopAddress, scans, facts};
  }
  return error;
}

// If the block cannot be written, the transfer stays unsure.
void ScannerLink::RecordUntaken(const std::vector<std::size_t>& scans, const QString& shopAddress) {
  if (AppendOrderBlock(QDateTime::currentDateTime(), UntakenReason(shopAddress), scans) == 0) {
    listed_.orders.unsure.reset();
  }
}

QString ScannerLink::JournalPath() const { return QString::fromStdString(Utf8OfPath(journal_.Path())); }

// Rows that no listing read have no scanner to be remembered by.
int ScannerLink::AppendOrderBlock(const QDateTime& time, const QString& reason,
                                  const std::vector<std::size_t>& scans, const std::vector<QString>& facts) {
  // Callers take 0 as success and go on to update listed_.orders, although nothing was written.
  if (listed_.serial.isEmpty()) {
    return 0;
  }
  std::vector<QString> barcodes;
  for (const std::size_t scan : scans) {
    if (scan < listed_.barcodes.size()) {
      barcodes.push_back(listed_.barcodes[scan]);
    }
  }
  WorkProgress progress(kJournalCaption, QStringLiteral("Scan-Protokoll wird geschrieben"),
                        WorkProgress::Cancel::NotOffered);
  const QByteArray block = JournalBlock(time, listed_.serial, reason, barcodes, facts);
  int error = 0;
  work_.Run(progress, [this, &block, &error] { error = journal_.Append(block); });
  return error;
}

// A listing looks up orders only in what the journal holds since the last erase. When the clearing
// call returned an error after all, the barcodes may be listed again, so their orders are written
// once more.
void ScannerLink::KeepOrdersAfterFailedErase(const ScanErasure& erasure) {
  if (erasure.result != ScanErasure::Result::Erased || erasure.clearResult == 0 ||
      erasure.stored.serial != listed_.serial || listed_.orders.OrderedCount() == 0) {
    return;
  }
  // The empty list marks nothing new; RecordOrdered then writes the scans that are already
  // ordered.
  RecordOrdered({}, listed_.orders.shopAddress);
}
