#pragma once

#include <QtBackgroundWork.h>
#include <ScannerLibraryLoader.h>
#include <ScannerLink.h>
#include <ScriptedPrompts.h>
#include <SettingsWriter.h>
#include <WatchedScannerWork.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline QStringList ToStringList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) {
    list.append(QString::fromStdString(text));
  }
  return list;
}

// The scanner link on real widgets, with a temporary serial folder, settings
// file and program folder, and scripted answers to its boxes.
class LinkHarness {
  // First: the serial folder exists before a bridge is started.
  QTemporaryDir folder_;
  std::unique_ptr<LoadedScannerLibrary> ownLibrary_;

 public:
  explicit LinkHarness(ScannerLibrary& library);
  // With the program's own scanner library: the bridge beside the built
  // program, its tasks watched and its boxes answered from the script.
  LinkHarness();
  ~LinkHarness();

  QString SerialFolder() const { return folder_.filePath(QStringLiteral("dev")); }
  QString ProgramFolder() const { return folder_.path(); }
  QString FilePath(const QString& name) const { return folder_.filePath(name); }
  std::string IniPath() const;

  // A device node for the port, linked to target (a character device).
  void AddPortNode(std::int32_t port, const QString& target = QStringLiteral("/dev/null"));
  void RemovePortNode(std::int32_t port);

  void WriteSetting(const char* key, const std::string& value);
  // Once the link's writes have reached the file.
  std::optional<std::int32_t> UsedPort() const;

  // The dialog's start-up steps of the scanner link, in the dialog's order.
  void StartUp(bool autoFlag = false, std::int32_t timeout = 1000);

  // "COM3:3" per entry: the entry's text and its port.
  QStringList PortEntries() const;
  QStringList Rows() const;
  QString SelectedEntry() const { return portSelector->currentText(); }

  ScannerLibrary& library;
  ScriptedPrompts prompts;
  QWidget window;
  QtBackgroundWork work{&window};
  std::unique_ptr<WatchedScannerWork> watchedWork;
  QComboBox* portSelector = nullptr;
  QListWidget* barcodeList = nullptr;
  QPushButton* readButton = nullptr;
  QPushButton* clearButton = nullptr;
  std::unique_ptr<SettingsWriter> settings;
  std::unique_ptr<ScannerLink> link;

 private:
  ScannerLibrary& LoadOwnLibrary();
  void CreateLink();
};
