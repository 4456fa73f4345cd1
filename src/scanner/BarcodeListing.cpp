#include <CIniFile.h>
#include <SettingsKeys.h>
#include <UserPrompts.h>

#include <QComboBox>
#include <QListWidget>
#include <array>
#include <optional>

#include "BarcodeText.h"
#include "BarcodeTextFile.h"
#include "DeviceSerial.h"
#include "ScannerLink.h"
#include "ScannerStatusText.h"

void ScannerLink::LoadSavePath() {
  CIniFile ini;
  ini.SetFileName(iniPath_);
  savePath_ = QString::fromStdString(ini.GetString(settings_keys::kSaveFilePath, programFolder_.c_str()));
}

void ScannerLink::ListBarcodes(ListingMode mode) {
  const std::int32_t count = library_.CountStoredBarcodes();
  if (count == kCommunicationError && mode == ListingMode::StartUp && openedPort_ == -1) {
    // No port was opened, so there is no scanner to report on: a start
    // without one plugged in must not greet the user with an error.
    ReleaseConnection();
    return;
  }
  if (count < 0) {
    ShowScannerStatus(count);
    return;
  }
  std::array<std::uint8_t, ScannerLibrary::kStatusSize> status{};
  const std::int32_t statusCode = library_.QueryDeviceStatus(status.data());
  if (statusCode < 0) {
    ShowScannerStatus(statusCode);
    return;
  }
  QListWidget& list = *controls_.barcodeList;
  lastListedCount_ = count;
  if (count == 0) {
    list.clear();
    list.addItem(ListingHeader(mode, 0));
    return;
  }

  // Zeroed, so that a failed read gives a defined serial.
  std::array<std::uint8_t, ScannerLibrary::kIdentitySize> identity{};
  library_.ReadDeviceIdentity(identity.data(), ScannerLibrary::kIdentitySize);
  deviceSerial_ = DeviceSerialText(identity);
  const std::int32_t textMode = library_.QueryTextMode();
  const std::int32_t trailerMode = library_.QueryTrailerMode();

  list.clear();
  list.addItem(ListingHeader(mode, count));

  std::optional<BarcodeTextFile> file;
  if (mode == ListingMode::Read && saveFile_) {
    if (std::optional<QString> chosen = prompts_.AskSaveFileName()) {
      savePath_ = *chosen;
    }
    file = BarcodeTextFile::OpenForAppend(SerialFileName(savePath_, deviceSerial_));
    if (!file) {
      ShowError(QStringLiteral("Couldn't open file for writing"), true);
    }
  }

  std::array<std::uint8_t, ScannerLibrary::kRecordSize> record{};
  for (std::int32_t index = 0; index < count; ++index) {
    record.fill(0);
    const std::int32_t length = library_.ReadBarcodeRecord(record.data(), index, ScannerLibrary::kRecordSize);
    if (length <= 0) {
      continue;
    }
    const QString text = FormatBarcodeText(record, length, textMode, trailerMode);
    list.addItem(BarcodeRowText(text));
    if (file) {
      file->AppendLine(text);
    }
  }
}

void ScannerLink::ReadScanner() { ListBarcodes(ListingMode::Read); }

void ScannerLink::ConfirmAndClearScanner() {
  Prompt prompt;
  prompt.icon = PromptIcon::Warning;
  prompt.buttons = PromptButtons::YesNoCancel;
  prompt.caption = QStringLiteral("Gescannte Barcodes löschen?");
  prompt.text = QStringLiteral(
      "Achtung: mit dieser Aktion werden alle Barcodes vom Scanner gelöscht. Diese Aktion kann nicht mehr "
      "rückgängig gemacht werden!\r\n\r\nMöchten Sie alle Barcodes vom Scanner löschen?");
  prompt.topmost = true;
  if (prompts_.Ask(prompt) == PromptAnswer::Yes) {
    ClearScanner();
  }
}

void ScannerLink::ClearScanner() {
  const std::int32_t result = library_.ClearStoredBarcodes();
  if (result != 0) {
    ShowScannerStatus(result);
  }
  ReadScanner();
}

void ScannerLink::ShowScannerStatus(std::int32_t code) {
  ShowError(ScannerStatusText(code), true);
  if (code == kCommunicationError) {
    ReleaseConnection();
  }
}

void ScannerLink::ReleaseConnection() {
  if (openedPort_ != -1) {
    library_.ClosePort(openedPort_);
  }
  controls_.portSelector->setEnabled(true);
  openedPort_ = -1;
}
