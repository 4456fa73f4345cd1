/*
 * Runs the main window from construction to its close request. The constructor fills in missing
 * services, builds the controls and connects them; OnInitDialog then finds the settings, fills the
 * fields, shows the window and starts the scanner link. An edited text field goes through
 * PersistField to the settings writer, while the buttons call the scanner link or the cart
 * functions. OnInitDialog must run before a button is used, because it creates the link that their
 * handlers dereference.
 */
#include "CKVR7100_DEMODlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "AppIcon.h"
#include "Banner.h"
#include "CIniFile.h"
#include "CartDeletion.h"
#include "CartUpload.h"
#include "ControlFactory.h"
#include "ControlTable.h"
#include "DialogUnits.h"
#include "InstallationDefaults.h"
#include "LastShopLogin.h"
#include "PersistenceHandlers.h"
#include "ProgramFolder.h"
#include "ProtectedPassword.h"
#include "QtBackgroundWork.h"
#include "QtUserPrompts.h"
#include "ScannerLibrary.h"
#include "ScannerLibraryWatch.h"
#include "ScannerLink.h"
#include "SerialPortWatcher.h"
#include "SettingsKeys.h"
#include "SettingsLocation.h"
#include "SettingsWriter.h"
#include "SystemDesktop.h"
#include "WatchedScannerWork.h"

namespace {

constexpr int kLinkMode = 3;
constexpr int kDefaultTimeout = 1000;

std::string Utf8(const QString& text) { return text.toStdString(); }

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// KeptByAnother gets the text that promises further tries in the background; every other trouble
// gets the one that waits for the next change. A new SettingsTrouble value would fall under the
// second text.
Prompt SettingsNotSavedNotice(const std::string& iniPath, SettingsTrouble trouble) {
  const QString cause =
      trouble == SettingsTrouble::KeptByAnother
          ? QStringLiteral(
                "Ein anderes Programm oder Benutzerkonto hält die Datei gesperrt. Das Fenster zeigt "
                "die Einstellungen weiter an, und das Programm versucht im Hintergrund, sie zu "
                "speichern.")
          : QStringLiteral(
                "Das System hat das Schreiben der Datei abgelehnt; vielleicht hält ein anderes "
                "Programm sie geöffnet, etwa ein Virenscanner, oder es fehlt das Schreibrecht. Das "
                "Fenster zeigt die Einstellungen weiter an, und die nächste Änderung speichert sie "
                "erneut.");
  return Prompt{.icon = PromptIcon::Warning,
                .buttons = PromptButtons::Ok,
                .caption = QStringLiteral("Einstellungen nicht gespeichert"),
                .text = QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:\r\n%1\r\n\r\n")
                            .arg(FromUtf8(iniPath)) +
                        cause,
                .topmost = true};
}

// These fields are saved at each change of their text. An id added here needs its own case in
// PersistField as well, or its changes are dropped there without a word.
constexpr int kPersistedFields[] = {control_id::kUserName, control_id::kPassword, control_id::kShopAddress,
                                    control_id::kApplicationKey};

}  // namespace

// Gives null for an unknown id and for a control of another widget type. Callers use the result
// unchecked, so id and type must agree with the control table.
template <typename Widget>
Widget* CKVR7100_DEMODlg::ControlAs(int id) const {
  return qobject_cast<Widget*>(Control(id));
}

// Prompts, desktop and work that are handed in stay the caller's and must outlive the window. One
// left null is made here and kept in its own member, so later code can dereference all three. The
// scanner library has no such substitute.
CKVR7100_DEMODlg::CKVR7100_DEMODlg(DialogServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
  if (services_.prompts == nullptr) {
    ownPrompts_ = std::make_unique<QtUserPrompts>(this);
    services_.prompts = ownPrompts_.get();
  }
  if (services_.desktop == nullptr) {
    ownDesktop_ = std::make_unique<SystemDesktop>();
    services_.desktop = ownDesktop_.get();
  }
  if (services_.work == nullptr) {
    ownWork_ = std::make_unique<QtBackgroundWork>(this);
    services_.work = ownWork_.get();
  }
  passwordProtector_ = std::make_unique<PasswordProtector>(PasswordProtector::DefaultKeyFile());
  setWindowTitle(QString::fromUtf8(kMainWindowCaption));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  // The font must be set before CreateControls, which derives its dialog units, and with them
  // every control's place, from it.
  setFont(QFont(QStringLiteral("Arial"), 11));
  CreateControls();
  ConnectHandlers();
}

CKVR7100_DEMODlg::~CKVR7100_DEMODlg() {
  // The library may outlive the window: nothing more reaches its boxes.
  if (services_.scannerLibraryWatch != nullptr) {
    // Empty callbacks replace the two set in StartScannerLink, which capture this window and its
    // activity log.
    services_.scannerLibraryWatch->ReportTo({}, {});
  }
}

void CKVR7100_DEMODlg::CreateControls() {
  const DialogUnits units(font());
  resize(units.ToPixels(kMainWindowDialogUnits));
  auto* banner = new Banner(this);
  // One pane holds the controls, so that start-up can disable them all at
  // once while each keeps its own state for afterwards.
  controlsPane_ = new QWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Only the pane is in the layout: it fills the window at any size, while the banner keeps the
  // fixed geometry it gave itself.
  layout->addWidget(controlsPane_);
  controls_ = CreateMainWindowControls(controlsPane_, units);
  banner->lower();

  // The form holds the widgets, not copies of their text, so a cart action works on what the
  // fields contain when its button is pressed.
  shopForm_.userName = ControlAs<QLineEdit>(control_id::kUserName);
  shopForm_.password = ControlAs<QLineEdit>(control_id::kPassword);
  shopForm_.shopAddress = ControlAs<QLineEdit>(control_id::kShopAddress);
  shopForm_.applicationKey = ControlAs<QLineEdit>(control_id::kApplicationKey);
  shopForm_.activityLog = ControlAs<QPlainTextEdit>(control_id::kActivityLog);
}

void CKVR7100_DEMODlg::ConnectHandlers() {
  for (const int id : kPersistedFields) {
    connect(ControlAs<QLineEdit>(id), &QLineEdit::textChanged, this,
            [this, id](const QString& text) { PersistField(id, text); });
  }
  connect(ControlAs<QCheckBox>(control_id::kSumUpProducts), &QCheckBox::clicked, this, [this](bool ticked) {
    if (settingsWriter_) {
      PersistSumUpProducts(*settingsWriter_, ticked);
    }
  });

  connect(ControlAs<QPushButton>(control_id::kReadScanner), &QPushButton::clicked, this, [this] {
    // Every button handler holds a scope of the scanner link for its whole run, the two cart
    // handlers included, although deleting the cart does not otherwise use the link.
    const ScannerLink::HandlerScope scope(*scannerLink_);
    scannerLink_->ReadScanner();
  });
  connect(ControlAs<QPushButton>(control_id::kClearScanner), &QPushButton::clicked, this, [this] {
    const ScannerLink::HandlerScope scope(*scannerLink_);
    scannerLink_->ConfirmAndClearScanner();
  });
  connect(ControlAs<QPushButton>(control_id::kDeleteCart), &QPushButton::clicked, this, [this] {
    const ScannerLink::HandlerScope scope(*scannerLink_);
    DeleteCart(shopForm_, *services_.prompts, *services_.desktop, *services_.work);
  });
  connect(ControlAs<QPushButton>(control_id::kUploadCart), &QPushButton::clicked, this, [this] {
    const ScannerLink::HandlerScope scope(*scannerLink_);
    UploadCart(shopForm_, *ControlAs<QListWidget>(control_id::kBarcodeList),
               *ControlAs<QCheckBox>(control_id::kSumUpProducts), *scannerLink_, *services_.prompts,
               *services_.desktop, *services_.work);
  });
}

// Before start-up has found the settings file there is nothing to write to.
void CKVR7100_DEMODlg::PersistField(int id, const QString& text) {
  if (!settingsWriter_) {
    return;
  }
  switch (id) {
    case control_id::kUserName:
      PersistUserName(*settingsWriter_, Utf8(text));
      break;
    case control_id::kPassword:
      PersistPassword(*settingsWriter_, Utf8(text), *passwordProtector_);
      break;
    case control_id::kShopAddress:
      PersistShopAddress(*settingsWriter_, Utf8(text));
      break;
    case control_id::kApplicationKey:
      PersistApplicationKey(*settingsWriter_, Utf8(text));
      break;
    default:
      break;
  }
}

void CKVR7100_DEMODlg::ShowSettingsNotSaved(SettingsTrouble trouble) {
  services_.prompts->Ask(SettingsNotSavedNotice(m_strIniPath, trouble));
}

void CKVR7100_DEMODlg::ShowInField(int id, const QString& text) {
  auto* field = ControlAs<QLineEdit>(id);
  // Blocking the signal keeps textChanged from reaching PersistField, so the caller decides
  // whether the text is written.
  const QSignalBlocker blocker(field);
  field->setText(text);
}

// Replaces the field's text and writes it back exactly once, also when the
// text did not change: a Qt field raises no change for an equal text, while
// the settings file must hold what the window shows.
void CKVR7100_DEMODlg::FillField(int id, const QString& text) {
  ShowInField(id, text);
  // Saves what the field now holds rather than the argument, so a change the field made to the
  // text reaches the file too.
  PersistField(id, ControlAs<QLineEdit>(id)->text());
}

// The order counts: the settings path needs the program folder, the writer needs the path, and the
// fields are filled after the writer exists because PersistField drops text without one. The
// result is true in every case.
bool CKVR7100_DEMODlg::OnInitDialog() {
  setWindowIcon(AppIcon());
  programFolder_ = services_.programFolder.empty() ? ProgramFolder() : services_.programFolder;
  m_strIniPath = ResolveSettingsPath(programFolder_);
  // The writer tells on its own thread; the box comes on the window's.
  settingsWriter_ = std::make_unique<SettingsWriter>(m_strIniPath, [this](SettingsTrouble trouble) {
    // The call is queued to the window, so the writer's thread does not wait for the box, and Qt
    // discards a call still pending when the window is destroyed.
    QMetaObject::invokeMethod(
        this, [this, trouble] { ShowSettingsNotSaved(trouble); }, Qt::QueuedConnection);
  });

  CIniFile ini;
  ini.SetFileName(m_strIniPath);
  saveFile_ = ini.GetBool(settings_keys::kSaveFile);
  autoOpen_ = ini.GetBool(settings_keys::kAuto);
  // Must be set before FillTextFields, which falls back on it when no shop address is stored.
  shopForm_.installationShopAddress = FromUtf8(InstallationShopAddress(programFolder_));
  FillTextFields(ini);
  // The handler listens to clicked, which setChecked does not raise, so showing the stored tick
  // writes nothing back.
  ControlAs<QCheckBox>(control_id::kSumUpProducts)->setChecked(ini.GetBool(settings_keys::kSumUpProducts));
  shopForm_.caBundle = ini.GetString(settings_keys::kCaBundle);
  shopForm_.lastShopLogin = LastShopLoginFile();

  // The window shows before the scanner steps: probing a port without a
  // scanner waits the library's whole time-out.
  show();
  if (services_.scannerLibraryNotice) {
    services_.prompts->Ask(*services_.scannerLibraryNotice);
  }
  StartScannerLink(ini, autoOpen_);
  Control(control_id::kBarcodeList)->setFocus();
  return true;
}

void CKVR7100_DEMODlg::FillTextFields(const CIniFile& ini) {
  FillField(control_id::kUserName, FromUtf8(ini.GetString(settings_keys::kUserName)));
  // Another account's password stays in the file, the field empty, until
  // this user types one.
  const std::string storedPassword = ini.GetString(settings_keys::kPassword);
  // Without a value the field is left alone and nothing is written.
  if (const auto password = passwordProtector_->TryUnprotect(storedPassword)) {
    if (PasswordProtector::IsProtected(storedPassword)) {
      // The file holds it sealed already: sealing it again would change only
      // the nonce, for a synced write before the window shows.
      ShowInField(control_id::kPassword, FromUtf8(*password));
    } else {
      // A readable password that is not sealed is written back, this time through the protector.
      FillField(control_id::kPassword, FromUtf8(*password));
    }
  }
  FillField(control_id::kShopAddress, FromUtf8(ini.GetString(settings_keys::kShopAddress)));
  FillField(control_id::kApplicationKey, FromUtf8(ini.GetString(settings_keys::kApplicationKey)));
  // An empty stored key or address is replaced by the installation's value. FillField also saves
  // that value, so it becomes this file's own setting.
  if (ini.GetString(settings_keys::kApplicationKey).empty()) {
    FillField(control_id::kApplicationKey, FromUtf8(InstallationDefaultAccessKey(programFolder_)));
  }
  if (ini.GetString(settings_keys::kShopAddress).empty()) {
    FillField(control_id::kShopAddress, shopForm_.installationShopAddress);
  }
}

// Needs the settings writer and the shop form in place. It builds the link first, then the port
// watcher, and last runs the start-up steps with the controls disabled.
void CKVR7100_DEMODlg::StartScannerLink(const CIniFile& ini, bool autoOpen) {
  ScannerLibrary& library = *services_.scannerLibrary;
  const ScannerControls scannerControls{
      ControlAs<QComboBox>(control_id::kPortSelector),
      ControlAs<QListWidget>(control_id::kBarcodeList),
      ControlAs<QPushButton>(control_id::kReadScanner),
      ControlAs<QPushButton>(control_id::kClearScanner),
  };
  // With a watch, the link's tasks run through the watched wrapper; without one they go straight
  // to the common work. The cart handlers use the common work in both cases.
  BackgroundWork* work = services_.work;
  if (ScannerLibraryWatch* watch = services_.scannerLibraryWatch) {
    auto* log = ControlAs<QPlainTextEdit>(control_id::kActivityLog);
    watch->ReportTo([this](const Prompt& box) { services_.prompts->Ask(box); },
                    [log](const QString& line) { log->appendPlainText(line); });
    scannerWork_ = std::make_unique<WatchedScannerWork>(*services_.work, *watch);
    work = scannerWork_.get();
  }
  scannerLink_ = std::make_unique<ScannerLink>(library, *services_.prompts, *work, *settingsWriter_,
                                               scannerControls, m_strIniPath, programFolder_);
  scannerLink_->SetSaveFlag(saveFile_);

  // Watching starts before discovery so that no port slips between the two.
  portWatcher_ = new SerialPortWatcher(this);
  // Connected only once the link exists, since a port change calls straight into it.
  connect(
      portWatcher_, &SerialPortWatcher::PortChanged, this,
      [this](PortEvent event, const QString& portName) { scannerLink_->HandlePortChange(event, portName); });

  controlsPane_->setEnabled(false);
  {
    // The inner block ends the scope before the controls are enabled again.
    const ScannerLink::HandlerScope scope(*scannerLink_);
    StartUpScannerSteps(ini, autoOpen);
  }
  controlsPane_->setEnabled(true);
}

void CKVR7100_DEMODlg::StartUpScannerSteps(const CIniFile& ini, bool autoOpen) {
  scannerLink_->DiscoverPorts();
  scannerLink_->LoadSavePath();
  // The time-out comes from the settings, with kDefaultTimeout as the fallback.
  scannerLink_->ConfigureLibrary(kLinkMode, ini.GetInt(settings_keys::kTimeout, kDefaultTimeout));
  if (scannerLink_->CurrentPort() != 0) {
    scannerLink_->ClearSuppressNextOpen();
  }
  if (!autoOpen) {
    scannerLink_->RequestPortOpen();
  }
  scannerLink_->ListBarcodes(ListingMode::StartUp);
}

int CKVR7100_DEMODlg::DoModal() {
  // The window is already visible when exec starts its event loop, as OnInitDialog shows it.
  OnInitDialog();
  return exec();
}

// Gives null for an id without an entry. Static labels have none: the factory leaves out every row
// with kStatic.
QWidget* CKVR7100_DEMODlg::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// QDialog's own handler would call reject, which does nothing here, and the window would stay
// open. Calling done directly ends exec with 1.
void CKVR7100_DEMODlg::closeEvent(QCloseEvent* event) {
  event->accept();
  done(1);
}
