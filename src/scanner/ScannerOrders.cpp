#include <BackgroundWork.h>
#include <UserPrompts.h>

#include <QListWidget>

#include "ScanJournalReader.h"
#include "ScannerLink.h"
#include "ScannerNotices.h"

namespace {

const QString kJournalCaption = QStringLiteral("Scan-Protokoll");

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
    QListWidgetItem* row = list.item(static_cast<int>(scan) + 1);
    const std::optional<QDateTime>& orderedAt = listed_.orders.orderedAt[scan];
    if (row == nullptr || !orderedAt) {
      continue;
    }
    row->setForeground(greyed);
    row->setToolTip(QStringLiteral("Am %1 an den Webshop übertragen").arg(GermanDateTime(*orderedAt)));
  }
}

bool ScannerLink::RecordOrdered(const std::vector<std::size_t>& scans, const QString& shopAddress) {
  const QDateTime now = QDateTime::currentDateTime();
  ScanOrders& orders = listed_.orders;
  orders.orderedAt.resize(listed_.barcodes.size());
  for (const std::size_t scan : scans) {
    if (scan < orders.orderedAt.size() && !orders.orderedAt[scan]) {
      orders.orderedAt[scan] = now;
    }
  }
  orders.shopAddress = shopAddress;
  orders.unsure.reset();
  ShowOrders();
  std::vector<QString> ordered;
  for (std::size_t scan = 0; scan < listed_.barcodes.size(); ++scan) {
    if (orders.Ordered(scan)) {
      ordered.push_back(listed_.barcodes[scan]);
    }
  }
  return AppendOrderBlock(now, OrderedReason(shopAddress), ordered);
}

bool ScannerLink::RecordUnsure(const std::vector<std::size_t>& scans, const QString& shopAddress) {
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<QString> sent;
  for (const std::size_t scan : scans) {
    if (scan < listed_.barcodes.size()) {
      sent.push_back(listed_.barcodes[scan]);
    }
  }
  listed_.orders.unsure = UnsureTransfer{now, shopAddress, scans};
  return AppendOrderBlock(now, UnsureReason(shopAddress), sent);
}

// Rows that no listing read have no scanner to be remembered by.
bool ScannerLink::AppendOrderBlock(const QDateTime& time, const QString& reason,
                                   const std::vector<QString>& barcodes) {
  if (listed_.serial.isEmpty()) {
    return true;
  }
  WorkProgress progress(kJournalCaption, QStringLiteral("Scan-Protokoll wird geschrieben"),
                        WorkProgress::Cancel::NotOffered);
  const QByteArray block = JournalBlock(time, listed_.serial, reason, barcodes);
  int error = 0;
  work_.Run(progress, [this, &block, &error] { error = journal_.Append(block); });
  if (error != 0) {
    prompts_.Ask(JournalNotWrittenNotice(QString::fromStdString(journal_.Path().string()), error));
  }
  return error == 0;
}

void ScannerLink::KeepOrdersAfterFailedErase(const ScanErasure& erasure) {
  if (erasure.result != ScanErasure::Result::Erased || erasure.clearResult == 0 ||
      erasure.stored.serial != listed_.serial || listed_.orders.OrderedCount() == 0) {
    return;
  }
  RecordOrdered({}, listed_.orders.shopAddress);
}
