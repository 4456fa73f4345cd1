#pragma once

#include <QDialog>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ShopForm.h"
#include "UserPrompts.h"

class BackgroundWork;
class CIniFile;
class Desktop;
class PasswordProtector;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class ScannerLibrary;
class ScannerLibraryWatch;
class ScannerLink;
class SerialPortWatcher;
class SettingsWriter;
enum class SettingsTrouble;

// What the main window works with. Tests hand in scripted parts; the
// program leaves prompts, desktop and work empty to get the real ones.
struct DialogServices {
  ScannerLibrary* scannerLibrary = nullptr;
  // Set when the scanner library runs apart from the window: it watches the
  // scanner link's tasks and reports its hangs, crashes and bitness.
  ScannerLibraryWatch* scannerLibraryWatch = nullptr;
  UserPrompts* prompts = nullptr;
  Desktop* desktop = nullptr;
  BackgroundWork* work = nullptr;
  // Why the scanner library stands in for a missing one: shown once the
  // window is up.
  std::optional<Prompt> scannerLibraryNotice;
  // Empty: the folder of the running executable.
  std::string programFolder;
};

// The main window. It owns every control and the shared state; each control
// event is handed to the subsystem that owns it.
class CKVR7100_DEMODlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CKVR7100_DEMODlg(DialogServices services, QWidget* parent = nullptr);
  ~CKVR7100_DEMODlg() override;

  // The start-up sequence. Always runs to its end; the subsystems report
  // their own errors.
  bool OnInitDialog();
  // Start-up, then the window until a close request ends it with 1.
  int DoModal();

  QWidget* Control(int id) const;
  const std::string& IniPath() const { return m_strIniPath; }
  ScannerLink& Scanner() { return *scannerLink_; }
  // The settings' writes in the background; there after OnInitDialog.
  SettingsWriter& Settings() { return *settingsWriter_; }

  // Enter and Escape do nothing: only a close request ends the window.
  void accept() override {}
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  void FillTextFields(const CIniFile& ini);
  void ShowInField(int id, const QString& text);
  void FillField(int id, const QString& text);
  void PersistField(int id, const QString& text);
  void ShowSettingsNotSaved(SettingsTrouble trouble);
  void StartScannerLink(const CIniFile& ini, bool autoOpen);
  void StartUpScannerSteps(const CIniFile& ini, bool autoOpen);

  template <typename Widget>
  Widget* ControlAs(int id) const;

  DialogServices services_;
  std::unique_ptr<UserPrompts> ownPrompts_;
  std::unique_ptr<Desktop> ownDesktop_;
  std::unique_ptr<BackgroundWork> ownWork_;
  std::unique_ptr<BackgroundWork> scannerWork_;
  std::unique_ptr<PasswordProtector> passwordProtector_;
  QWidget* controlsPane_ = nullptr;
  std::map<int, QWidget*> controls_;
  std::string programFolder_;
  std::string m_strIniPath;
  std::unique_ptr<SettingsWriter> settingsWriter_;
  bool saveFile_ = false;
  bool autoOpen_ = false;
  ShopForm shopForm_;
  std::unique_ptr<ScannerLink> scannerLink_;
  SerialPortWatcher* portWatcher_ = nullptr;
};
