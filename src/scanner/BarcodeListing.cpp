/*
 * Drives reading, listing, saving and erasing the scanner's barcodes from the window's handlers.
 * Reading and erasing go through work_.Run, which returns after the task has ended; results land
 * in locals captured by reference, and widgets and prompts are used afterwards. deviceSerial_ and
 * savePath_ together give the name of the text file, so the serial must be set before the file is
 * opened. A communication error releases the connection, which also makes the port selector usable
 * again.
 */
#include <BackgroundWork.h>
#include <CIniFile.h>
#include <SettingsKeys.h>
#include <UserPrompts.h>
#include <Utf8Path.h>

#include <QComboBox>
#include <QListWidget>
#include <optional>

#include "BarcodeText.h"
#include "BarcodeTextFile.h"
#include "ComPortNames.h"
#include "ComPortNames.h"
#include "DeviceSerial.h"
#include "ScannerLink.h"
#include "ScannerNotices.h"
#include "ScannerReading.h"
#include "ScannerStatusText.h"

namespace {

const QString kReadingCaption = QStringLiteral("Scanner wird ausgelesen");
const QString kCountingStep = QStringLiteral("Barcodes werden gezählt");

}  // namespace

void ScannerLink::LoadSavePath() {
  CIniFile ini;
  ini.SetFileName(iniPath_);
  savePath_ = QString::fromStdString(ini.GetString(settings_keys::kSaveFilePath, programFolder_.c_str()));
}

// The library calls run in two pieces of background work, so that the header
// row and the save dialog come between them as they always did.
void ScannerLink::ListBarcodes(ListingMode mode) {
  const HandlerScope scope(*this);
  // One object serves both runs and its state is not reset between them, so a cancel taken during
  // the first is still set when the second reads the records.
  WorkProgress progress(kReadingCaption, kCountingStep, WorkProgress::Cancel::Offered);
  ListingHead head;
  work_.Run(progress, [this, &head] { head = ReadListingHead(library_); });
  if (head.count == kCommunicationError && mode == ListingMode::StartUp && openedPort_ == -1) {
    // No port was opened, so there is no scanner to report on: a start
    // without one plugged in must not greet the user with an error.
    ReleaseConnection();
    return;
  }
  if (head.failure < 0) {
    ShowScannerStatus(head.failure);
    return;
  }
  // An empty scanner ends here, before the save dialog could come up.
  if (head.count == 0) {
    FillList(mode, 0, {});
    return;
  }

  // Must precede OpenTextFile, which builds the file name from this serial.
  deviceSerial_ = head.serial;
  // The header shows the count the scanner reported; the rows follow below, once the records are
  // read, and can be fewer.
  FillList(mode, head.count, {});
  std::optional<BarcodeTextFile> file = OpenTextFile(mode);

  ListedRecords records;
  work_.Run(progress,
            [this, &head, &records, &progress] { records = ReadListedRecords(library_, head, progress); });
  // A line that cannot be written is counted and its barcode still listed, so one failure does not
  // end the loop.
  int unwritten = 0;
  for (const QString& text : records.texts) {
    controls_.barcodeList->addItem(BarcodeRowText(text));
    if (file && !file->AppendLine(text)) {
      ++unwritten;
    }
  }
  // The file object ends here, before the scans are taken and the message boxes below wait for the
  // user.
  file.reset();
  TakeListedScans(head.serial, records.texts, progress);

  // There is no early return: what was read before the connection broke stays listed, and the
  // notices below still follow.
  if (records.connectionLost) {
    ShowScannerStatus(kCommunicationError);
  }
  if (!records.Complete()) {
    prompts_.Ask(IncompleteListingNotice(records, head.count));
  }
  if (unwritten > 0) {
    prompts_.Ask(IncompleteTextFileNotice(SerialFileName(savePath_, deviceSerial_), unwritten,
                                          static_cast<int>(records.texts.size())));
  }
}

// Starts a new listing and drops the state of the last one. The count goes into the header alone
// and need not match the barcodes passed: ListBarcodes passes none and adds its rows later.
void ScannerLink::FillList(ListingMode mode, std::int32_t count, const std::vector<QString>& barcodes) {
  QListWidget& list = *controls_.barcodeList;
  lastListedCount_ = count;
  listed_ = ListedScans{};
  list.clear();
  list.addItem(ListingHeader(mode, count));
  for (const QString& barcode : barcodes) {
    list.addItem(BarcodeRowText(barcode));
  }
}

std::optional<BarcodeTextFile> ScannerLink::OpenTextFile(ListingMode mode) {
  if (mode != ListingMode::Read || !saveFile_) {
    return std::nullopt;
  }
  // The dialog opens where the last chosen (or configured) file lies.
  const QString folder =
      SaveDialogFolder(SerialFileName(savePath_, deviceSerial_), QString::fromStdString(programFolder_));
  // On cancel savePath_ stays as it was, and the file it names is opened.
  if (std::optional<QString> chosen = prompts_.AskSaveFileName(folder)) {
    savePath_ = *chosen;
  }
  std::optional<BarcodeTextFile> file =
      BarcodeTextFile::OpenForAppend(SerialFileName(savePath_, deviceSerial_));
  // The listing goes on without a file, as the caller takes an empty result to mean that nothing
  // is to be written.
  if (!file) {
    ShowError(QStringLiteral("Couldn't open file for writing"), true);
  }
  return file;
}

// Shows barcodes the caller already holds, without the reading steps and the text file of
// ListBarcodes. With a count of 0 the list is emptied but the last known serial is kept.
void ScannerLink::ShowStoredBarcodes(const StoredBarcodes& stored) {
  if (stored.count > 0) {
    deviceSerial_ = stored.serial;
  }
  FillList(ListingMode::Refresh, stored.count, stored.texts);
  if (stored.count > 0) {
    // With NotOffered, RequestCancel refuses, so this object never turns to cancelled.
    WorkProgress progress(kReadingCaption, kCountingStep, WorkProgress::Cancel::NotOffered);
    TakeListedScans(stored.serial, stored.texts, progress);
  }
}

void ScannerLink::ReadScanner() { ListBarcodes(ListingMode::Read); }

void ScannerLink::ConfirmAndClearScanner() {
  // The scopes nest: this handler calls ClearScanner, which calls EraseStoredBarcodes and
  // ReadScanner, and each opens its own. HandlerScope must therefore allow being entered again.
  const HandlerScope scope(*this);
  Prompt prompt;
  prompt.icon = PromptIcon::Warning;
  prompt.buttons = PromptButtons::YesNoCancel;
  prompt.caption = QStringLiteral("Gescannte Barcodes löschen?");
  prompt.text = QStringLiteral(
      "Achtung: mit dieser Aktion werden alle Barcodes vom Scanner gelöscht. Diese Aktion kann nicht mehr "
      "rückgängig gemacht werden!\r\n\r\nMöchten Sie alle Barcodes vom Scanner löschen?");
  prompt.topmost = true;
  // No and Cancel both leave the scanner as it is.
  if (prompts_.Ask(prompt) == PromptAnswer::Yes) {
    ClearScanner();
  }
}

void ScannerLink::ClearScanner() {
  const HandlerScope scope(*this);
  const ScanErasure erasure = EraseStoredBarcodes(QStringLiteral("cleared"), std::nullopt, QString());
  // For NotRead, NotJournaled and StillScanning, EraseStoredBarcodes has already shown a notice,
  // so no second one is added here.
  if (erasure.result != ScanErasure::Result::Erased) {
    return;
  }
  // Erased can come with a clear code other than 0. The code is shown, and the scanner is read
  // again in either case so that the list follows what it now holds.
  if (erasure.clearResult != 0) {
    ShowScannerStatus(erasure.clearResult);
  }
  ReadScanner();
}

// Returns the erasure whatever its outcome, so callers must look at result before they act on the
// rest.
ScanErasure ScannerLink::EraseStoredBarcodes(const QString& reason,
                                             const std::optional<ExpectedScans>& expected,
                                             const QString& lead) {
  const HandlerScope scope(*this);
  WorkProgress progress(kReadingCaption, kCountingStep, WorkProgress::Cancel::Offered);
  ScanErasure erasure;
  work_.Run(progress, [&] { erasure = ReadJournalAndErase(library_, journal_, reason, expected, progress); });
  // Called for every outcome, before the notice's box holds up the handler.
  KeepOrdersAfterFailedErase(erasure);
  if (erasure.result == ScanErasure::Result::NotRead || erasure.result == ScanErasure::Result::NotJournaled ||
      erasure.result == ScanErasure::Result::StillScanning) {
    prompts_.Ask(NotErasedNotice(erasure, QString::fromStdString(Utf8OfPath(journal_.Path())), lead));
    // Other failures leave the port open.
    if (erasure.stored.failure == kCommunicationError) {
      ReleaseConnection();
    }
  }
  return erasure;
}

void ScannerLink::ShowScannerStatus(std::int32_t code) {
  const HandlerScope scope(*this);
  ShowError(ScannerStatusText(code), true);
  if (code == kCommunicationError) {
    ReleaseConnection();
  }
}

// Can be called again without harm to the state: with openedPort_ at -1, which stands for no open
// port, nothing is closed. The result of ClosePort is not looked at, so the port counts as closed
// even if the call fails on a lost connection.
void ScannerLink::ReleaseConnection() {
  if (openedPort_ != -1) {
    const std::int32_t port = openedPort_;
    CallLibrary(ComPortName(port) + QStringLiteral(" wird geschlossen"),
                [this, port] { return library_.ClosePort(port); });
  }
  controls_.portSelector->setEnabled(true);
  openedPort_ = -1;
}
