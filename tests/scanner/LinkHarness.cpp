/*
 * Builds a scanner link on real widgets over a temporary folder and takes it apart again. Both
 * constructors create the serial folder and name it in KVR_SERIAL_DIR before CreateLink makes the
 * settings writer and the link. Tests then add or remove port nodes and settings, run StartUp and
 * read the port entries and rows back from the widgets. The variable belongs to the whole process,
 * so two harnesses alive at once would share it.
 */
#include "LinkHarness.h"

#include <CIniFile.h>
#include <ProgramFolder.h>
#include <SerialPortNames.h>
#include <SettingsKeys.h>

#include <QDir>
#include <QFile>

LinkHarness::LinkHarness(ScannerLibrary& scannerLibrary) : library(scannerLibrary) {
  QDir(folder_.path()).mkdir(QStringLiteral("dev"));
  qputenv("KVR_SERIAL_DIR", QFile::encodeName(SerialFolder()));
  CreateLink();
}

// LoadOwnLibrary runs while the members are still being initialised; it may use folder_ and
// ownLibrary_ because they are declared before library. The prompts are declared after it, so the
// watch is connected to them only here in the body.
LinkHarness::LinkHarness() : library(LoadOwnLibrary()) {
  if (ScannerLibraryWatch* watch = ownLibrary_->watch) {
    watch->ReportTo([this](const Prompt& box) { prompts.Ask(box); }, [](const QString&) {});
    watchedWork = std::make_unique<WatchedScannerWork>(work, *watch);
  }
  CreateLink();
}

ScannerLibrary& LinkHarness::LoadOwnLibrary() {
  QDir(folder_.path()).mkdir(QStringLiteral("dev"));
  qputenv("KVR_SERIAL_DIR", QFile::encodeName(SerialFolder()));
  // The built program's folder, where the bridge lies, not the link's own.
  ownLibrary_ = std::make_unique<LoadedScannerLibrary>(LoadScannerLibrary(::ProgramFolder()));
  return *ownLibrary_->library;
}

void LinkHarness::CreateLink() {
  portSelector = new QComboBox(&window);
  portSelector->setEditable(true);
  barcodeList = new QListWidget(&window);
  barcodeList->setSortingEnabled(false);
  readButton = new QPushButton(QStringLiteral("Scanner auslesen"), &window);
  readButton->setEnabled(false);
  clearButton = new QPushButton(QStringLiteral("Scanner leeren"), &window);
  clearButton->setEnabled(false);

  settings = std::make_unique<SettingsWriter>(IniPath());
  // Tasks go through the watched work when the library has a watch, otherwise straight to work.
  link = std::make_unique<ScannerLink>(
      library, prompts, watchedWork ? static_cast<BackgroundWork&>(*watchedWork) : work, *settings,
      ScannerControls{portSelector, barcodeList, readButton, clearButton}, IniPath(),
      ProgramFolder().toStdString());
}

LinkHarness::~LinkHarness() {
  // The link goes first, while library, prompts and widgets still exist. ownLibrary_ outlives
  // prompts, as it is declared earlier, so the watch's callback into prompts must be emptied here.
  link.reset();
  if (ownLibrary_ && ownLibrary_->watch != nullptr) {
    ownLibrary_->watch->ReportTo({}, {});
  }
  qunsetenv("KVR_SERIAL_DIR");
}

std::string LinkHarness::IniPath() const {
  return folder_.filePath(QStringLiteral("KVR_APPL.INI")).toStdString();
}

void LinkHarness::AddPortNode(std::int32_t port, const QString& target) {
  const QString node =
      QDir(SerialFolder()).filePath(QString::fromStdString(serialports::NodeNameOfPort(port)));
  QFile::link(target, node);
}

void LinkHarness::RemovePortNode(std::int32_t port) {
  // Removes the link itself, not the device it points to.
  QFile::remove(QDir(SerialFolder()).filePath(QString::fromStdString(serialports::NodeNameOfPort(port))));
}

void LinkHarness::WriteSetting(const char* key, const std::string& value) {
  CIniFile ini;
  ini.SetFileName(IniPath());
  ini.WriteString(key, value);
}

std::optional<std::int32_t> LinkHarness::UsedPort() const {
  settings->WaitUntilWritten(std::chrono::seconds(10));
  CIniFile ini;
  ini.SetFileName(IniPath());
  // Tells a missing entry from a stored 0: GetInt alone would give 0 for both.
  if (ini.GetString(settings_keys::kUsedPort).empty()) {
    return std::nullopt;
  }
  return ini.GetInt(settings_keys::kUsedPort, 0);
}

// autoFlag leaves out only the request to open the port; the barcodes are listed either way.
void LinkHarness::StartUp(bool autoFlag, std::int32_t timeout) {
  link->DiscoverPorts();
  link->LoadSavePath();
  library.ConfigureLink(3);
  library.SetTimeout(timeout);
  if (link->CurrentPort() != 0) {
    link->ClearSuppressNextOpen();
  }
  if (!autoFlag) {
    link->RequestPortOpen();
  }
  link->ListBarcodes(ListingMode::StartUp);
}

QStringList LinkHarness::PortEntries() const {
  QStringList entries;
  for (int i = 0; i < portSelector->count(); ++i) {
    entries.append(
        QStringLiteral("%1:%2").arg(portSelector->itemText(i)).arg(portSelector->itemData(i).toInt()));
  }
  return entries;
}

QStringList LinkHarness::Rows() const {
  QStringList rows;
  for (int i = 0; i < barcodeList->count(); ++i) {
    rows.append(barcodeList->item(i)->text());
  }
  return rows;
}
