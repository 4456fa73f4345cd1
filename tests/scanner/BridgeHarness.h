#pragma once

#include <ProgramFolder.h>
#include <QtBackgroundWork.h>
#include <ScannerLibraryLoader.h>
#include <ScannerLink.h>
#include <ScriptedPrompts.h>
#include <SettingsWriter.h>
#include <SimulatedScanner.h>
#include <WatchedScannerWork.h>

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>

// The scanner link on real widgets with the program's scanner library: the
// bridge beside the built program (or in programFolder) and a simulated
// scanner. Settings and journal lie in a temporary folder; boxes are answered
// from a script and the activity log's lines collected.
class BridgeHarness {
 public:
  explicit BridgeHarness(const std::string& programFolder = ProgramFolder())
      : scanner(folder.path()), loaded(LoadScannerLibrary(programFolder)) {
    portSelector = new QComboBox(&window);
    portSelector->setEditable(true);
    barcodeList = new QListWidget(&window);
    readButton = new QPushButton(QStringLiteral("Scanner auslesen"), &window);
    clearButton = new QPushButton(QStringLiteral("Scanner leeren"), &window);
    if (loaded.watch != nullptr) {
      loaded.watch->ReportTo([this](const Prompt& box) { prompts.Ask(box); },
                             [this](const QString& line) { logLines.append(line); });
      watchedWork = std::make_unique<WatchedScannerWork>(work, *loaded.watch);
    }
    const std::string iniPath = QDir(folder.path()).filePath(QStringLiteral("KVR_APPL.INI")).toStdString();
    settings = std::make_unique<SettingsWriter>(iniPath);
    link = std::make_unique<ScannerLink>(
        *loaded.library, prompts, watchedWork ? static_cast<BackgroundWork&>(*watchedWork) : work, *settings,
        ScannerControls{portSelector, barcodeList, readButton, clearButton}, iniPath,
        folder.path().toStdString());
  }
  ~BridgeHarness() {
    link.reset();
    if (loaded.watch != nullptr) {
      loaded.watch->ReportTo({}, {});
    }
  }
  BridgeHarness(const BridgeHarness&) = delete;
  BridgeHarness& operator=(const BridgeHarness&) = delete;

  // The scanner plugged in and opened, as a port arrival after start-up opens it.
  void Open() {
    link->ClearSuppressNextOpen();
    link->HandlePortChange(PortEvent::Arrival, scanner.PortName());
  }

  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < barcodeList->count(); ++i) {
      rows.append(barcodeList->item(i)->text());
    }
    return rows;
  }

  QStringList Captions() const { return prompts.ShownCaptions(); }

  QByteArray Journal() const {
    QFile file(QDir(folder.path()).filePath(QStringLiteral("KVR_SCANS.LOG")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir folder;
  SimulatedScanner scanner;
  LoadedScannerLibrary loaded;
  ScriptedPrompts prompts;
  QStringList logLines;
  QWidget window;
  QtBackgroundWork work{&window};
  std::unique_ptr<WatchedScannerWork> watchedWork;
  std::unique_ptr<SettingsWriter> settings;
  QComboBox* portSelector = nullptr;
  QListWidget* barcodeList = nullptr;
  QPushButton* readButton = nullptr;
  QPushButton* clearButton = nullptr;
  std::unique_ptr<ScannerLink> link;
};
