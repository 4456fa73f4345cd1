/*
 * Drives the real main window through its controls and checks what reaches the settings file, the
 * message boxes, the scanner library and a local HTTPS server. A test first writes its files, then
 * builds the window, because start-up reads them, and then clicks or types. Some tests hand over a
 * scripted scanner library that records its calls; others load the real one and run the simulator
 * behind a link in the dev folder. Settings are written in the background: Started waits for the
 * writes of start-up, and later ones are polled for with the QTRY macros.
 */
#include <CIniFile.h>
#include <CKVR7100_DEMODlg.h>
#include <ControlTable.h>
#include <HeldCall.h>
#include <ProgramFolder.h>
#include <ProtectedPassword.h>
#include <ScannerLibraryLoader.h>
#include <ScannerLink.h>
#include <ScannerSimProcess.h>
#include <ScriptedPrompts.h>
#include <ScriptedScannerLibrary.h>
#include <SerialPortWatcher.h>
#include <SettingsKeys.h>
#include <SettingsWriter.h>
#include <TestHttpsServer.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

// init writes this key to program/installation.ini, so a window that shows it has read the
// installation's file.
constexpr const char* kInstallationKey = "SWSCKVRCOMPANIONDEMOKEY123";

// A file that cannot be opened gives the same empty text as an empty file.
QString FileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A failing QVERIFY records the failure and returns from this helper only; the calling test runs
  // on.
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QMessageBox* ShownBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // A closed box can stay among the top-level widgets until it is deleted, so its visibility
    // decides.
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
      return box;
    }
  }
  return nullptr;
}

QStringList Rows(const QListWidget& list) {
  QStringList rows;
  for (int i = 0; i < list.count(); ++i) {
    rows.append(list.item(i)->text());
  }
  return rows;
}

}  // namespace

// The main window on the offscreen platform, with its settings, key file and
// serial folder in a temporary folder of its own.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Held by pointer so that init can replace it; dropping the old folder also removes its files
  // from the disk.
  std::unique_ptr<QTemporaryDir> folder_;
  ScriptedScannerLibrary scanner_;
  ScriptedPrompts prompts_;
  RecordingDesktop desktop_;

  QString Path(const QString& name) const { return folder_->filePath(name); }
  // Spelled out below the folder that init puts into PROGRAMDATA, so the tests check where the
  // window keeps its settings instead of asking it.
  QString SettingsFile() const {
    return Path(QStringLiteral("shared/veldmark/KVR Companion Application/KVR_APPL.INI"));
  }
  // Reads the file afresh with a new CIniFile on each call, so a QTRY_COMPARE on it sees a
  // background write once it has arrived.
  std::string Setting(const char* key) const {
    CIniFile ini;
    ini.SetFileName(SettingsFile().toStdString());
    return ini.GetString(key);
  }
  // To be called before the window is built, since start-up reads the file. The folders are made
  // here because init creates only the shared folder above them.
  void PresetSettings(const QByteArray& text) {
    QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    WriteFile(SettingsFile(), text);
  }
  // The services point at members of this object, and init assigns new values to those members
  // before the next test. A window must therefore not outlive the test function that built it.
  DialogServices Services(ScannerLibrary& library) {
    DialogServices services;
    services.scannerLibrary = &library;
    services.prompts = &prompts_;
    services.desktop = &desktop_;
    services.programFolder = Path(QStringLiteral("program")).toStdString();
    return services;
  }
  // The window gets a plain pointer into the loaded library, so the library has to be declared
  // before the window and destroyed after it. The watch that came with the library is handed over
  // too; with the scripted library the field keeps its default.
  DialogServices Services(const LoadedScannerLibrary& library) {
    DialogServices services = Services(*library.library);
    services.scannerLibraryWatch = library.watch;
    return services;
  }
  // Once start-up's writes of the settings have reached the file.
  static std::unique_ptr<CKVR7100_DEMODlg> Started(DialogServices services) {
    auto dialog = std::make_unique<CKVR7100_DEMODlg>(services);
    dialog->OnInitDialog();
    // Without this wait a test could read the file too early, or take a late write of start-up for
    // the result of its own input.
    dialog->Settings().WaitUntilWritten(std::chrono::seconds(10));
    return dialog;
  }
  std::unique_ptr<CKVR7100_DEMODlg> StartDialog(ScannerLibrary& library) {
    return Started(Services(library));
  }
  // The program's own scanner library: the bridge beside the built program.
  std::unique_ptr<CKVR7100_DEMODlg> StartDialog(const LoadedScannerLibrary& library) {
    return Started(Services(library));
  }
  template <typename Widget>
  static Widget* ControlOf(const CKVR7100_DEMODlg& dialog, int id) {
    // qobject_cast gives null when the id belongs to another kind of widget, so Widget has to
    // match the control.
    return qobject_cast<Widget*>(dialog.Control(id));
  }

 private slots:
  // Qt Test calls this before each test function and again before each data row, so no row finds
  // the settings file or the recorded boxes of the row before it.
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(Path(QStringLiteral("shared"))));
    QVERIFY(QDir().mkpath(Path(QStringLiteral("program"))));
    QVERIFY(QDir().mkpath(Path(QStringLiteral("dev"))));
    // Set before a window exists, because the window finds its files through them. PROGRAMDATA
    // leads to the settings file, XDG_DATA_HOME keeps per-user data inside the temporary folder,
    // and KVR_SERIAL_DIR leads to the folder in which the tests let serial devices appear.
    qputenv("PROGRAMDATA", Path(QStringLiteral("shared")).toUtf8());
    qputenv("XDG_DATA_HOME", Path(QStringLiteral("userdata")).toUtf8());
    qputenv("KVR_SERIAL_DIR", Path(QStringLiteral("dev")).toUtf8());
    WriteFile(Path(QStringLiteral("program/installation.ini")),
              QByteArray("[GLOBAL]\nCONFIG_APP_KEY=") + kInstallationKey + "\n");
    scanner_ = ScriptedScannerLibrary();
    prompts_ = ScriptedPrompts();
    desktop_.opened.clear();
  }

  void firstStartCreatesTheSettingsFile() {
    const auto dialog = StartDialog(scanner_);

    QCOMPARE(dialog->windowTitle(), QStringLiteral("Lumadent Borvia | SCAN TO ONLINE SHOP"));
    QCOMPARE(QString::fromStdString(dialog->IniPath()), SettingsFile());
    const QString text = FileText(SettingsFile());
    // The line breaks on both sides pin a whole line: the key is there with nothing after the
    // equals sign, and the file uses CRLF.
    QVERIFY2(text.contains(QStringLiteral("\r\nUSERNAME_INPUT=\r\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\r\nREST_API_BASKET_URL=\r\n")), qPrintable(text));
    QCOMPARE(Setting(settings_keys::kApplicationKey), std::string(kInstallationKey));
    QCOMPARE(ControlOf<QLineEdit>(*dialog, control_id::kApplicationKey)->text(), QString(kInstallationKey));
    // Even an empty password is stored protected, never as clear text.
    QVERIFY(Setting(settings_keys::kPassword).starts_with("dpapi1:"));
    QVERIFY(prompts_.Shown().empty());
  }

  void startUpFillsTheWindowAndProtectsAnOldClearPassword() {
    // The bytes c3 bc are the ü in UTF-8, and the quotation mark in the password has to reach the
    // field unchanged.
    PresetSettings(
        "[GLOBAL]\r\nUSERNAME_INPUT=Praxis M\xc3\xbcller\r\nPASSWORD_INPUT=geheim\"1\r\n"
        "REST_API_BASKET_URL=https://shop.example/\r\nCONFIG_APP_KEY=OWNKEY\r\nSUM_UP_PRODUCTS=yes\r\n");
    const auto dialog = StartDialog(scanner_);

    QCOMPARE(ControlOf<QLineEdit>(*dialog, control_id::kUserName)->text(), QStringLiteral("Praxis Müller"));
    QCOMPARE(ControlOf<QLineEdit>(*dialog, control_id::kPassword)->text(), QStringLiteral("geheim\"1"));
    QCOMPARE(ControlOf<QLineEdit>(*dialog, control_id::kShopAddress)->text(),
             QStringLiteral("https://shop.example/"));
    QCOMPARE(ControlOf<QLineEdit>(*dialog, control_id::kApplicationKey)->text(), QStringLiteral("OWNKEY"));
    QVERIFY(ControlOf<QCheckBox>(*dialog, control_id::kSumUpProducts)->isChecked());
    QVERIFY(!FileText(SettingsFile()).contains(QStringLiteral("geheim")));
    QVERIFY(Setting(settings_keys::kPassword).starts_with("dpapi1:"));
    // The word yes ticks the box, but start-up leaves it in the file as it is; the 1 or 0 is
    // written by a click.
    QVERIFY(FileText(SettingsFile()).contains(QStringLiteral("SUM_UP_PRODUCTS=yes\r\n")));
  }

  // A later start shows the sealed password and leaves the file as it was;
  // typing seals the new one.
  void aLaterStartKeepsTheSealedPassword() {
    PresetSettings("[GLOBAL]\r\nUSERNAME_INPUT=praxis\r\nPASSWORD_INPUT=geheim\r\n");
    // This window is gone at the end of the statement. It is needed only to seal the clear
    // password, so that the next start finds a sealed one.
    StartDialog(scanner_);
    const QString sealed = FileText(SettingsFile());
    QVERIFY(Setting(settings_keys::kPassword).starts_with("dpapi1:"));

    const auto dialog = StartDialog(scanner_);

    auto* password = ControlOf<QLineEdit>(*dialog, control_id::kPassword);
    QCOMPARE(password->text(), QStringLiteral("geheim"));
    // The whole text is compared, so a second start that changed even one character of the file
    // would fail here.
    QCOMPARE(FileText(SettingsFile()), sealed);
    QTest::keyClicks(password, QStringLiteral("2"));
    PasswordProtector protector(PasswordProtector::DefaultKeyFile());
    // The file holds the sealed form, so the test unseals it: the old "geheim" with the typed "2"
    // at its end.
    QTRY_COMPARE(protector.Unprotect(Setting(settings_keys::kPassword)), std::string("geheim2"));
    // "geheim" is also the beginning of "geheim2", so one search covers the old and the new
    // password.
    QVERIFY(!FileText(SettingsFile()).contains(QStringLiteral("geheim")));
  }

  void theInstallationsShopAddressFillsAnEmptyOne_data() {
    QTest::addColumn<QByteArray>("installation");
    QTest::addColumn<QByteArray>("settings");  // empty: no settings file yet
    QTest::addColumn<QString>("shopAddress");
    const QByteArray withAddress = QByteArray("[GLOBAL]\nCONFIG_APP_KEY=") + kInstallationKey +
                                   "\nREST_API_BASKET_URL=https://shop.dental-depot.de/\n";
    QTest::newRow("first start") << withAddress << QByteArray()
                                 << QStringLiteral("https://shop.dental-depot.de/");
    QTest::newRow("empty in the settings")
        << withAddress << QByteArray("[GLOBAL]\r\nREST_API_BASKET_URL=\r\n")
        << QStringLiteral("https://shop.dental-depot.de/");
    QTest::newRow("the settings' own kept")
        << withAddress << QByteArray("[GLOBAL]\r\nREST_API_BASKET_URL=https://shop.example/\r\n")
        << QStringLiteral("https://shop.example/");
    QTest::newRow("installation without one")
        << QByteArray("[GLOBAL]\nCONFIG_APP_KEY=") + kInstallationKey + "\n"
        << QByteArray() << QString();
  }

  void theInstallationsShopAddressFillsAnEmptyOne() {
    QFETCH(QByteArray, installation);
    QFETCH(QByteArray, settings);
    QFETCH(QString, shopAddress);
    // Replaces the file that init wrote, so it has to happen before the window is built.
    WriteFile(Path(QStringLiteral("program/installation.ini")), installation);
    if (!settings.isEmpty()) {
      PresetSettings(settings);
    }

    const auto dialog = StartDialog(scanner_);

    QCOMPARE(ControlOf<QLineEdit>(*dialog, control_id::kShopAddress)->text(), shopAddress);
    // The address is stored as well as shown, so the filled-in value becomes the settings' own. In
    // the last row both are empty.
    QCOMPARE(QString::fromStdString(Setting(settings_keys::kShopAddress)), shopAddress);
    QCOMPARE(Setting(settings_keys::kApplicationKey), std::string(kInstallationKey));
  }

  void aFailedLoginNamesTheInstallationsShopAddress() {
    // The settings and the installation name different addresses on purpose: the request goes to
    // this local server, which the settings name, while the notice has to name the installation's
    // address.
    TestHttpsServer server;
    server.Answer("POST", "/store-api/account/login", {401, R"({"errors":[]})"});
    WriteFile(Path(QStringLiteral("program/installation.ini")),
              QByteArray("[GLOBAL]\nCONFIG_APP_KEY=") + kInstallationKey +
                  "\nREST_API_BASKET_URL=https://shop.dental-depot.de/\n");
    // CA_BUNDLE makes the window accept the test server's certificate, so that the request gets as
    // far as the 401.
    PresetSettings(QByteArray("[GLOBAL]\r\nREST_API_BASKET_URL=") +
                   QByteArray::fromStdString(server.BaseAddress()) +
                   "\r\nCA_BUNDLE=" + QByteArray::fromStdString(server.CaFile()) + "\r\n");
    const auto dialog = StartDialog(scanner_);
    prompts_.QueueAnswer(PromptAnswer::Yes);

    ControlOf<QPushButton>(*dialog, control_id::kDeleteCart)->click();

    QCOMPARE(server.Requests().size(), 1u);
    // The first box is the question answered with Yes, the second the notice about the failed
    // login.
    QCOMPARE(prompts_.Shown().size(), std::size_t{2});
    // The configured address already ends in a slash, and the notice must not show a second one
    // before store-api.
    QVERIFY2(prompts_.Shown().back().text.endsWith(
                 QStringLiteral("3. Link zum Webshop (https://shop.dental-depot.de/store-api/)")),
             qPrintable(prompts_.Shown().back().text));
  }

  void withoutAnApplicationKeyNeitherOperationLogsIn_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("upload") << control_id::kUploadCart;
    QTest::newRow("cart deletion") << control_id::kDeleteCart;
  }

  void withoutAnApplicationKeyNeitherOperationLogsIn() {
    QFETCH(int, button);
    TestHttpsServer server;
    // The server would accept a login, so an empty list of requests means that none was sent, not
    // that one failed.
    server.Answer("POST", "/store-api/account/login", {200, R"({"contextToken":"abc"})"});
    // Takes the place of init's file and has no CONFIG_APP_KEY line; the settings below have none
    // either.
    WriteFile(Path(QStringLiteral("program/installation.ini")),
              QByteArray("[GLOBAL]\nREST_API_BASKET_URL=") + QByteArray::fromStdString(server.BaseAddress()) +
                  "/\n");
    PresetSettings(QByteArray("[GLOBAL]\r\nUSERNAME_INPUT=praxis\r\nCA_BUNDLE=") +
                   QByteArray::fromStdString(server.CaFile()) + "\r\n");
    const auto dialog = StartDialog(scanner_);
    QCOMPARE(ControlOf<QLineEdit>(*dialog, control_id::kApplicationKey)->text(), QString());
    // Two answers are queued although only one box is expected. An operation that went on to its
    // questions would get its Yes, reach the server and be caught by the check on the requests.
    prompts_.QueueAnswer(PromptAnswer::Yes);
    prompts_.QueueAnswer(PromptAnswer::Yes);

    ControlOf<QPushButton>(*dialog, button)->click();

    QVERIFY(server.Requests().empty());
    QCOMPARE(prompts_.Shown().size(), std::size_t{1});
    const Prompt& notice = prompts_.Shown().front();
    QCOMPARE(notice.icon, PromptIcon::Warning);
    QCOMPARE(notice.buttons, PromptButtons::Ok);
    QCOMPARE(notice.caption, QStringLiteral("Kein Applikationskey"));
    QCOMPARE(notice.text, QStringLiteral("Dieser Installation fehlt der Zugangsschlüssel des Webshops "
                                         "(Applikationskey), ohne den keine Anmeldung möglich ist.\r\n\r\n"
                                         "Ihr Händler stellt ihn bereit; bitte wenden Sie sich an ihn."));
    QVERIFY(notice.topmost);
    // The empty log shows that the operation stopped before it wrote its first line.
    QCOMPARE(ControlOf<QPlainTextEdit>(*dialog, control_id::kActivityLog)->toPlainText(), QString());
    QVERIFY(desktop_.opened.isEmpty());
  }

  // The log stays read-only and has no horizontal scroll bar; the caret
  // reaches what the control cuts off.
  void theActivityLogScrollsWithTheCaret() {
    const auto dialog = StartDialog(scanner_);
    auto* log = ControlOf<QPlainTextEdit>(*dialog, control_id::kActivityLog);
    QStringList lines;
    // Forty lines are meant to be more than the control can show at once; the check that the
    // vertical maximum is above 0 confirms it.
    for (int i = 1; i <= 40; ++i) {
      lines.append(QStringLiteral("Step %1").arg(i));
    }
    const QString longLine = QStringLiteral("[") + QString(400, QLatin1Char('x')) + QStringLiteral("]");
    // Inserted as the second line, so that one Down from the start of the text reaches it.
    lines.insert(1, longLine);
    log->setPlainText(lines.join(QLatin1Char('\n')));
    dialog->show();
    dialog->activateWindow();
    // The window has to be active before the log takes the focus, because
    // QApplication::focusWidget, read at the end, knows only the focus of the active window.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    log->setFocus();
    // A scroll bar that is not shown still carries the position, so its value tells how far the
    // caret has moved the view.
    QScrollBar* across = log->horizontalScrollBar();
    QScrollBar* down = log->verticalScrollBar();
    QVERIFY(!across->isVisible());

    QTest::keyClick(log, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_Down);
    QTest::keyClick(log, Qt::Key_End);
    QCOMPARE(log->textCursor().block().text(), longLine);
    QCOMPARE(log->textCursor().positionInBlock(), longLine.size());
    QVERIFY(across->value() > 0);
    // With the caret behind the last character the view must have gone all the way to the right,
    // not just part of it.
    QCOMPARE(across->value(), across->maximum());
    QTest::keyClick(log, Qt::Key_Left);
    QTest::keyClick(log, Qt::Key_Home);
    QCOMPARE(across->value(), 0);
    // One step from the line's start must give position 1, which shows that Home moved the caret
    // and not just the view.
    QTest::keyClick(log, Qt::Key_Right);
    QCOMPARE(log->textCursor().positionInBlock(), 1);

    QCOMPARE(down->value(), 0);
    QTest::keyClick(log, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(log->textCursor().block().text(), lines.back());
    QCOMPARE(down->value(), down->maximum());
    QVERIFY(down->maximum() > 0);
    QTest::keyClick(log, Qt::Key_Up);
    QCOMPARE(log->textCursor().block().text(), lines.at(lines.size() - 2));

    // Typing and Backspace must change nothing, while selecting all and copying still work: the
    // clipboard and the control both have to hold the text set at the beginning.
    QTest::keyClicks(log, QStringLiteral("abc"));
    QTest::keyClick(log, Qt::Key_Backspace);
    QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));
    QCOMPARE(log->toPlainText(), lines.join(QLatin1Char('\n')));

    // Tab still leaves the log for the next control.
    QTest::keyClick(log, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->Control(control_id::kDeleteCart));
  }

  // Written in the background: the file soon holds what the field shows.
  void everyKeystrokeReachesTheFile() {
    const auto dialog = StartDialog(scanner_);
    auto* userName = ControlOf<QLineEdit>(*dialog, control_id::kUserName);
    auto* password = ControlOf<QLineEdit>(*dialog, control_id::kPassword);

    for (const QChar character : QStringLiteral("Zä 1")) {
      // The character travels as the text of the event, without a key code, so the letter, the
      // umlaut, the blank and the digit are all entered in the same way.
      QTest::sendKeyEvent(QTest::Click, userName, Qt::Key_unknown, QString(character), Qt::NoModifier);
      // Waiting inside the loop demands each intermediate value: after the second key, for
      // example, the file has to hold USERNAME_INPUT=Zä before the blank is typed.
      QTRY_VERIFY(FileText(SettingsFile())
                      .contains(QStringLiteral("\r\nUSERNAME_INPUT=%1\r\n").arg(userName->text())));
    }
    QTest::keyClicks(password, QStringLiteral("pw"));
    QTest::keyClick(userName, Qt::Key_Backspace);
    // Backspace took away the 1, so the name now ends in a blank, which the file has to keep.
    QTRY_VERIFY(FileText(SettingsFile()).contains(QStringLiteral("\r\nUSERNAME_INPUT=Zä \r\n")));
    // The equals sign is part of the search because the sealed text may contain "pw" by chance.
    QVERIFY(!FileText(SettingsFile()).contains(QStringLiteral("=pw")));
  }

  void theSumUpBoxWritesOneOrZero() {
    const auto dialog = StartDialog(scanner_);
    auto* sumUp = ControlOf<QCheckBox>(*dialog, control_id::kSumUpProducts);
    dialog->show();

    QTest::mouseClick(sumUp, Qt::LeftButton);
    // The second click waits for the 1; otherwise the 0 could be in the file before anyone had
    // looked for the 1.
    QTRY_COMPARE(Setting(settings_keys::kSumUpProducts), std::string("1"));
    QTest::mouseClick(sumUp, Qt::LeftButton);
    QTRY_COMPARE(Setting(settings_keys::kSumUpProducts), std::string("0"));
  }

  void enterAndEscapeLeaveTheWindowOpenAndACloseRequestEndsIt() {
    const auto dialog = StartDialog(scanner_);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // A button, a text field and a list are tried because each kind of widget handles these keys
    // in its own way.
    for (const int id : {control_id::kUploadCart, control_id::kUserName, control_id::kBarcodeList}) {
      dialog->Control(id)->setFocus();
      QTest::keyClick(dialog->Control(id), Qt::Key_Return);
      QTest::keyClick(dialog->Control(id), Qt::Key_Enter);
      QTest::keyClick(dialog->Control(id), Qt::Key_Escape);
      QVERIFY(dialog->isVisible());
    }
    QVERIFY2(prompts_.Shown().empty(), "Enter pressed a button");

    // exec does not return while the window is open, so the close request is queued beforehand and
    // runs inside its event loop.
    QTimer::singleShot(0, dialog.get(), [&dialog] { dialog->close(); });
    QCOMPARE(dialog->exec(), 1);
    QVERIFY(!dialog->isVisible());
  }

  void tabOrderFollowsTheLayout() {
    const auto dialog = StartDialog(scanner_);
    // The control table is the reference: its rows with kTabStop, in table order, are the order in
    // which Tab has to move.
    QList<int> expected;
    for (const ControlRow& row : MainWindowControls()) {
      if ((row.style & kTabStop) != 0) {
        expected.append(row.id);
      }
    }
    // Starts with the first control because the walk below begins at the widget after it and ends
    // on coming back to it; the focus chain is a ring.
    QList<int> actual{expected.front()};
    for (QWidget* widget = dialog->Control(expected.front())->nextInFocusChain();
         widget != dialog->Control(expected.front()); widget = widget->nextInFocusChain()) {
      // The chain also holds widgets that Tab does not stop at and inner parts of controls. Only
      // names of the form "control" plus id count; the prefix has seven letters, so "control12"
      // would give 12.
      if ((widget->focusPolicy() & Qt::TabFocus) != 0 &&
          widget->objectName().startsWith(QStringLiteral("control"))) {
        actual.append(widget->objectName().mid(7).toInt());
      }
    }
    QCOMPARE(actual, expected);
  }

  void startUpConfiguresTheScannerLibraryInOrder_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("messages");
    const QString noDevice = QStringLiteral(
        "No device detected or incompatible device connected.\r\nPlease click 'OK' and connect your "
        "KVR-7100.");
    // The expected timeouts show how the entry is read: 250ms gives 250, abc gives 0, and without
    // an entry it is 1000.
    QTest::newRow("first start") << QByteArray() << QStringList{"ConfigureLink(3)", "SetTimeout(1000)"}
                                 << QStringList{};
    // The 3 in ConfigureLink is not the remembered port, since the first start has none and makes
    // the same call. The remembered port does matter for the box: without AUTO its missing scanner
    // is reported.
    QTest::newRow("remembered port, no scanner")
        << QByteArray("[GLOBAL]\nUSED_PORT=3\nTIMEOUT=250ms\n")
        << QStringList{"ConfigureLink(3)", "SetTimeout(250)"} << QStringList{noDevice};
    QTest::newRow("AUTO waits for a scanner")
        << QByteArray("[GLOBAL]\nUSED_PORT=3\nAUTO=yes\nTIMEOUT=abc\n")
        << QStringList{"ConfigureLink(3)", "SetTimeout(0)"} << QStringList{};
  }

  void startUpConfiguresTheScannerLibraryInOrder() {
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, messages);
    if (!settings.isEmpty()) {
      PresetSettings(settings);
    }
    const auto dialog = StartDialog(scanner_);

    // Only the two configuring calls are compared, in the order they were made; other calls to the
    // library are left out.
    QStringList made;
    for (const std::string& call : scanner_.Calls()) {
      const QString name = QString::fromStdString(call);
      if (name.startsWith(QStringLiteral("ConfigureLink")) || name.startsWith(QStringLiteral("SetTimeout"))) {
        made.append(name);
      }
    }
    QCOMPARE(made, calls);
    QCOMPARE(prompts_.ShownTexts(), messages);
    // No probe answer was scripted, so no scanner is open and both scanner buttons stay disabled
    // in all rows.
    QVERIFY(!dialog->Control(control_id::kReadScanner)->isEnabled());
    QVERIFY(!dialog->Control(control_id::kClearScanner)->isEnabled());
  }

  void startWithoutAScannerShowsNoMessage() {
    const LoadedScannerLibrary library = LoadScannerLibrary(ProgramFolder());
    const auto dialog = StartDialog(library);

    // Unlike the row with a remembered port above, these settings name none, so the missing
    // scanner is no reason for a box.
    QVERIFY2(prompts_.Shown().empty(), qPrintable(prompts_.ShownTexts().join(QStringLiteral(" | "))));
    QCOMPARE(ControlOf<QComboBox>(*dialog, control_id::kPortSelector)->count(), 0);
    QCOMPARE(ControlOf<QListWidget>(*dialog, control_id::kBarcodeList)->count(), 0);
    QVERIFY(!dialog->Control(control_id::kReadScanner)->isEnabled());
    QVERIFY(!dialog->Control(control_id::kClearScanner)->isEnabled());
  }

  // A scanner library that could not be loaded is named once the window is
  // up, before any scanner step, and the window goes on as without a scanner.
  void aScannerLibraryNoticeComesBeforeTheScannerSteps() {
    Prompt notice;
    notice.icon = PromptIcon::Warning;
    notice.caption = QStringLiteral("Scanner-Bibliothek fehlt");
    notice.text = QStringLiteral("Die Scanner-Bibliothek VTX5.dll fehlt im Programmordner");
    // Takes the number of boxes at the first call into the library. 1 means that the notice came
    // before it, 0 that it came later, and an empty value that the library was not called; only 1
    // passes.
    std::optional<std::size_t> boxesAtFirstCall;
    scanner_.OnCall([&](const std::string&) {
      if (!boxesAtFirstCall) {
        boxesAtFirstCall = prompts_.Shown().size();
      }
    });
    DialogServices services = Services(scanner_);
    services.scannerLibraryNotice = notice;
    CKVR7100_DEMODlg dialog(services);
    dialog.OnInitDialog();

    QCOMPARE(prompts_.ShownTexts(), QStringList{notice.text});
    QCOMPARE(prompts_.Shown().front().caption, notice.caption);
    QCOMPARE(boxesAtFirstCall, std::optional<std::size_t>(1));
    QCOMPARE(ControlOf<QComboBox>(dialog, control_id::kPortSelector)->count(), 0);
    QVERIFY(!dialog.Control(control_id::kReadScanner)->isEnabled());
  }

  void aScannerPluggedInLaterIsOpened() {
    const LoadedScannerLibrary library = LoadScannerLibrary(ProgramFolder());
    const auto dialog = StartDialog(library);
    auto* portSelector = ControlOf<QComboBox>(*dialog, control_id::kPortSelector);
    QCOMPARE(portSelector->count(), 0);

    const QString memory = Path(QStringLiteral("memory.txt"));
    WriteFile(memory, "7654321\n");
    // Appears after the window has started, so the port can only be found by watching the folder.
    ScannerSimProcess simulator(Path(QStringLiteral("dev/ttyACM1")).toStdString(), memory.toStdString());

    // Polling lets the event loop run, through which the arrival reaches the window. ttyACM1 shows
    // as COM202 here, as ttyACM0 shows as COM201 in the next test; the settings keep the bare
    // number.
    QTRY_COMPARE(portSelector->currentText(), QStringLiteral("COM202"));
    QVERIFY(dialog->Control(control_id::kReadScanner)->isEnabled());
    QTRY_COMPARE(Setting(settings_keys::kUsedPort), std::string("202"));
    simulator.Stop();
    QTRY_COMPARE(portSelector->count(), 0);

    // The same link comes back, so the window must have let go of the port when the first
    // simulator stopped.
    ScannerSimProcess again(Path(QStringLiteral("dev/ttyACM1")).toStdString(), memory.toStdString());
    // The click has to wait for the port, because the read button is disabled while there is no
    // scanner.
    QTRY_COMPARE(portSelector->count(), 1);
    QTest::mouseClick(ControlOf<QPushButton>(*dialog, control_id::kReadScanner), Qt::LeftButton);
    // Reading by button heads the list with "ausgelesen", the listing at start-up with "gescannt".
    QCOMPARE(Rows(*ControlOf<QListWidget>(*dialog, control_id::kBarcodeList)),
             (QStringList{"1 Barcode(s) ausgelesen", "7654321"}));
    QVERIFY(prompts_.Shown().empty());
  }

  // The whole way from a scanner holding barcodes to an erased scanner, with
  // the real library and the simulator on a pseudo-terminal.
  void listsAndClearsARealScanner() {
    const QString memory = Path(QStringLiteral("memory.txt"));
    // The doubled backslash puts a backslash and a t into the file, and the simulator makes a tab
    // of them. The list shows the tab as four blanks, while the journal keeps it as a tab.
    WriteFile(memory, "123456700005\n7654321\nAB\\tC\n");
    // The journal names the scanner by the last six digits of this serial number: 000A1B2C becomes
    // 0A1B2C.
    ScannerSimProcess simulator(Path(QStringLiteral("dev/ttyACM0")).toStdString(), memory.toStdString(),
                                {"--serial", "000A1B2C"});
    const LoadedScannerLibrary library = LoadScannerLibrary(ProgramFolder());
    const auto dialog = StartDialog(library);
    auto* list = ControlOf<QListWidget>(*dialog, control_id::kBarcodeList);

    QCOMPARE(Rows(*list), (QStringList{"3 Barcode(s) gescannt:", "123456700005", "7654321", "AB    C"}));
    QCOMPARE(ControlOf<QComboBox>(*dialog, control_id::kPortSelector)->currentText(),
             QStringLiteral("COM201"));
    QTRY_COMPARE(Setting(settings_keys::kUsedPort), std::string("201"));
    QVERIFY(dialog->Control(control_id::kClearScanner)->isEnabled());

    // Queued before the click, because the question is asked and answered while the click is still
    // being handled.
    prompts_.QueueAnswer(PromptAnswer::Yes);
    QTest::mouseClick(ControlOf<QPushButton>(*dialog, control_id::kClearScanner), Qt::LeftButton);

    QCOMPARE(prompts_.Shown().size(), std::size_t{1});
    QCOMPARE(prompts_.Shown().front().caption, QStringLiteral("Gescannte Barcodes löschen?"));
    // The simulator keeps the scanner's memory in this file, so its being empty shows that the
    // device was erased and not just the list.
    QCOMPARE(FileText(memory), QString());
    QCOMPARE(Rows(*list), QStringList{"keine Barcodes gefunden"});
    // What was erased is kept in the scan journal beside the settings file.
    const QString journal =
        FileText(QFileInfo(SettingsFile()).dir().filePath(QStringLiteral("KVR_SCANS.LOG")));
    // The anchors at both ends make the pattern cover the whole journal: one block with CRLF line
    // ends, in which only the time and its offset may vary.
    const QRegularExpression block(QStringLiteral(
        "\\A# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d scanner 0A1B2C cleared\r\n"
        "123456700005\r\n7654321\r\nAB\tC\r\n#end\r\n\\z"));
    QVERIFY2(block.match(journal).hasMatch(), qPrintable(journal));
    // This is the whole log, so clearing the scanner adds no line to it.
    QCOMPARE(ControlOf<QPlainTextEdit>(*dialog, control_id::kActivityLog)->toPlainText(),
             QStringLiteral("Scanner-Bibliothek: 64 Bit"));
  }

  // The window is on the screen before the first probe, and its controls
  // take no input until the scanner steps of the start-up are done.
  void theWindowShowsBeforeTheScannerSteps_data() {
    QTest::addColumn<QString>("heldCall");
    QTest::newRow("port discovery") << "ProbePort(201)";
    QTest::newRow("start-up listing") << "ReadBarcodeRecord(0, 2501)";
  }
  void theWindowShowsBeforeTheScannerSteps() {
    QFETCH(QString, heldCall);
    // Gives the port discovery a device to find. The probe answer and the record come from the
    // scripted library, so the target of the link does not matter.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), Path(QStringLiteral("dev/ttyACM0"))));
    scanner_.SetProbeAnswer(201, true);
    scanner_.SetRecords({ScriptedScannerLibrary::Record::Text("7654321")});
    // Holds the call named by the row until Release, which stops start-up at a known point for the
    // timer below to look at the window.
    HeldCall held(scanner_, heldCall.toStdString());
    auto dialog = std::make_unique<CKVR7100_DEMODlg>(Services(scanner_));
    bool looked = false;
    bool shown = false;
    QStringList enabled;
    QTimer poll;
    // The timer fires inside OnInitDialog, which therefore has to keep serving events while the
    // library call is held; otherwise the call would not be released.
    connect(&poll, &QTimer::timeout, [&] {
      // Only the first tick after the call was reached counts; a later one would see the window
      // after start-up had gone on.
      if (!held.Reached() || looked) {
        return;
      }
      looked = true;
      shown = dialog->isVisible();
      for (const ControlRow& row : MainWindowControls()) {
        if (row.id != control_id::kStatic && dialog->Control(row.id)->isEnabled()) {
          enabled.append(dialog->Control(row.id)->objectName());
        }
      }
      // Comes after all the looking, because start-up then continues and enables the controls.
      held.Release();
    });
    poll.start(10);

    dialog->OnInitDialog();
    poll.stop();

    // Guards the checks after it: had the timer not looked, the list of enabled controls would be
    // empty as well.
    QVERIFY(looked);
    QVERIFY(shown);
    QCOMPARE(enabled, QStringList());
    QCOMPARE(Rows(*ControlOf<QListWidget>(*dialog, control_id::kBarcodeList)),
             (QStringList{"1 Barcode(s) gescannt:", "7654321"}));
    QVERIFY(dialog->Control(control_id::kUserName)->isEnabled());
    QVERIFY(dialog->Control(control_id::kReadScanner)->isEnabled());
    // With a single port the selector stays disabled although the scanner is open.
    QVERIFY(!dialog->Control(control_id::kPortSelector)->isEnabled());
    QVERIFY(prompts_.Shown().empty());
  }

  // A scanner plugged in again while "Communication error!" is shown is opened
  // after the box, not before the closing that follows the box.
  void aScannerPluggedInDuringABoxIsOpenedAfterIt() {
    const QString memory = Path(QStringLiteral("memory.txt"));
    WriteFile(memory, "7654321\n");
    const std::string link = Path(QStringLiteral("dev/ttyACM0")).toStdString();
    auto simulator = std::make_unique<ScannerSimProcess>(link, memory.toStdString());
    const LoadedScannerLibrary library = LoadScannerLibrary(ProgramFolder());
    DialogServices services = Services(library);
    services.prompts = nullptr;  // real message boxes, which run their own event loop
    CKVR7100_DEMODlg dialog(services);
    dialog.OnInitDialog();
    auto* list = ControlOf<QListWidget>(dialog, control_id::kBarcodeList);
    auto* readButton = ControlOf<QPushButton>(dialog, control_id::kReadScanner);
    QCOMPARE(Rows(*list), (QStringList{"1 Barcode(s) gescannt:", "7654321"}));
    // Counts the watcher's reports, so that the test can tell the removal of the scanner from its
    // return.
    QSignalSpy notified(dialog.findChild<SerialPortWatcher*>(), &SerialPortWatcher::PortChanged);
    // Destroying the simulator unplugs the scanner; the read that follows then runs into the
    // communication error.
    simulator.reset();
    // The removal has to be reported before the click, or its late report would be taken for the
    // arrival awaited below.
    QTRY_COMPARE(notified.count(), 1);

    QStringList boxes;
    // -1 stands for no box seen so far, since a count of reports cannot be negative.
    int notifiedBeforePlugging = -1;
    // A bound on the wait for the arrival, so that a broken run fails instead of hanging.
    int pollsLeft = 2000;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      QMessageBox* box = ShownBox();
      if (box == nullptr) {
        return;
      }
      // On the first tick with a box, the count is taken before the scanner is plugged in, so that
      // its arrival is sure to raise it.
      if (notifiedBeforePlugging < 0) {
        notifiedBeforePlugging = notified.count();
        simulator = std::make_unique<ScannerSimProcess>(link, memory.toStdString());
      }
      if (notified.count() == notifiedBeforePlugging && --pollsLeft > 0) {
        return;  // the arrival has not been reported yet
      }
      // Reached once the arrival was reported or the bound is used up. The box closes only now, so
      // the arrival falls within the time it was open.
      boxes.append(box->text());
      box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);

    QTest::mouseClick(readButton, Qt::LeftButton);
    QCOMPARE(boxes, QStringList{"Communication error!"});
    // The port has to be open again when the click returns. Had the arrival been handled during
    // the box, the closing after it would have shut the port again.
    QCOMPARE(dialog.Scanner().OpenedPort(), 201);
    QTest::mouseClick(readButton, Qt::LeftButton);
    poll.stop();

    // The timer was still running during the second read, so another error box would have added
    // its text here.
    QCOMPARE(boxes, QStringList{"Communication error!"});
    QCOMPARE(Rows(*list), (QStringList{"1 Barcode(s) ausgelesen", "7654321"}));
  }
};

// Supplies a main function with a QApplication. As the Q_OBJECT class is defined in a source file,
// its moc file has to be included after it.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
