/*
 * Drives the real main window through its settings fields and checks what ends up in the settings
 * file, in the prompts and at a local HTTPS server. Before each test, init points the environment
 * at a new temporary folder and resets the scripted scanner and prompts; StartDialog then opens a
 * window on them. Accounts are played by switching XDG_DATA_HOME between windows: the settings
 * file stays shared while the password key changes. The window saves in the background, so a test
 * either closes it or waits for the writer before it reads the file.
 */
#include <CIniFile.h>
#include <CKVR7100_DEMODlg.h>
#include <ControlTable.h>
#include <HeldFolderLock.h>
#include <ProtectedPassword.h>
#include <ScriptedPrompts.h>
#include <ScriptedScannerLibrary.h>
#include <SettingsKeys.h>
#include <SettingsWriter.h>
#include <TestHttpsServer.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The settings fields of the real main window, with the shared folder, the
// accounts' key folders and the serial folder in a temporary folder.
class SettingsWindowTest : public QObject {
  Q_OBJECT

 private:
  // Held by pointer so that init can replace it; the old folder is then removed with its contents.
  std::unique_ptr<QTemporaryDir> folder_;
  // The window gets plain pointers to these three, so they must outlive each dialog. The tests
  // keep their dialogs in local variables.
  ScriptedScannerLibrary scanner_;
  ScriptedPrompts prompts_;
  RecordingDesktop desktop_;

  QString Path(const QString& name) const { return folder_->filePath(name); }
  // Must match the path the program derives from PROGRAMDATA, which init sets to "shared".
  std::string SettingsFile() const {
    return Path(QStringLiteral("shared/veldmark/KVR Companion Application/KVR_APPL.INI")).toStdString();
  }
  // Reads the value as stored, still protected. The default text tells a missing key from an empty
  // one.
  std::string StoredPassword() const {
    CIniFile ini;
    ini.SetFileName(SettingsFile());
    return ini.GetString(settings_keys::kPassword, "(missing)");
  }
  // Each account of the machine has a key folder of its own.
  void SwitchToAccount(const QString& account) {
    // Call it before StartDialog: a protector's key path is fixed when it is made, so a switch is
    // meant for the next window.
    qputenv("XDG_DATA_HOME", Path(QStringLiteral("home-%1").arg(account)).toUtf8());
  }
  // Names the account's key file directly instead of asking for the default one, so a test can
  // open a value of any account, whichever is current.
  PasswordProtector ProtectorOf(const QString& account) const {
    return PasswordProtector(
        std::filesystem::path(Path(QStringLiteral("home-%1").arg(account)).toStdString()) / "veldmark" /
        "KVR Companion Application" / "user.key");
  }
  // An upper limit for the background writer, not a fixed delay.
  static constexpr std::chrono::seconds kWritten{10};

  std::unique_ptr<CKVR7100_DEMODlg> StartDialog() {
    DialogServices services;
    services.scannerLibrary = &scanner_;
    services.prompts = &prompts_;
    services.desktop = &desktop_;
    services.programFolder = Path(QStringLiteral("program")).toStdString();
    auto dialog = std::make_unique<CKVR7100_DEMODlg>(services);
    // The constructor alone is not enough: this second step has to run before a test uses the
    // fields.
    dialog->OnInitDialog();
    return dialog;
  }
  static QLineEdit* Field(const CKVR7100_DEMODlg& dialog, int id) {
    // Gives null when the control is not a line edit.
    return qobject_cast<QLineEdit*>(dialog.Control(id));
  }

 private slots:
  // Qt Test calls this slot before every test function and every data row, so no settings, keys or
  // queued answers carry over.
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    for (const char* name : {"shared", "program", "dev"}) {
      QVERIFY(QDir().mkpath(Path(QString::fromLatin1(name))));
    }
    qputenv("PROGRAMDATA", Path(QStringLiteral("shared")).toUtf8());
    qputenv("KVR_SERIAL_DIR", Path(QStringLiteral("dev")).toUtf8());
    SwitchToAccount(QStringLiteral("anna"));
    // Assigned rather than re-created, so the addresses handed to a dialog stay the same.
    scanner_ = ScriptedScannerLibrary();
    prompts_ = ScriptedPrompts();
  }

  void aSecondAccountKeepsTheFirstAccountsPassword() {
    auto dialog = StartDialog();
    QTest::keyClicks(Field(*dialog, control_id::kPassword), QStringLiteral("annas-geheimnis"));
    // Closing the window comes before reading the file; the test counts on the last typed value
    // being written by then.
    dialog.reset();
    const std::string annas = StoredPassword();
    QCOMPARE(ProtectorOf(QStringLiteral("anna")).Unprotect(annas), std::string("annas-geheimnis"));

    SwitchToAccount(QStringLiteral("ben"));
    dialog = StartDialog();
    // Ben's key does not open Anna's value, so the field is empty. That empty field must not be
    // saved, or merely starting the program would wipe her password.
    QCOMPARE(Field(*dialog, control_id::kPassword)->text(), QString());
    QCOMPARE(StoredPassword(), annas);
    dialog.reset();

    SwitchToAccount(QStringLiteral("anna"));
    dialog = StartDialog();
    // Anna's value survived Ben's visit and opens again with her key.
    QCOMPARE(Field(*dialog, control_id::kPassword)->text(), QStringLiteral("annas-geheimnis"));
    dialog.reset();

    // Only typing replaces the other account's password.
    SwitchToAccount(QStringLiteral("ben"));
    dialog = StartDialog();
    // One typed character is enough to make the password Ben's. From then on the roles are
    // reversed, and Anna sees an empty field while his value stays.
    QTest::keyClicks(Field(*dialog, control_id::kPassword), QStringLiteral("b"));
    dialog.reset();
    QCOMPARE(ProtectorOf(QStringLiteral("ben")).Unprotect(StoredPassword()), std::string("b"));
    const std::string bens = StoredPassword();

    SwitchToAccount(QStringLiteral("anna"));
    dialog = StartDialog();
    QCOMPARE(Field(*dialog, control_id::kPassword)->text(), QString());
    QCOMPARE(StoredPassword(), bens);
  }

  // The shop address is shared by all accounts; each account's password goes
  // to another shop only once its own user has agreed.
  void anotherAccountsShopAddressGetsNoPasswordUnasked() {
    TestHttpsServer server;
    server.Answer("POST", "/store-api/account/login", {200, R"({"contextToken":"Tok3nFromLogin"})"});
    server.Answer("DELETE", "/store-api/checkout/cart", {204});
    // The window has not run yet, so the folder for the settings file has to be made by hand.
    QVERIFY(QDir().mkpath(QFileInfo(QString::fromStdString(SettingsFile())).path()));
    CIniFile ini;
    ini.SetFileName(SettingsFile());
    QVERIFY(ini.WriteString(settings_keys::kShopAddress, server.BaseAddress()));
    QVERIFY(ini.WriteString(settings_keys::kCaBundle, server.CaFile()));
    QVERIFY(ini.WriteString(settings_keys::kApplicationKey, "SWSCTESTKEY"));
    // Presses the delete button and returns the captions of the prompts in order. The first answer
    // agrees to the transfer; the second is used only if the changed-shop question appears.
    // Passing No where none is expected makes a stray question visible, as the deletion would then
    // be missing from the captions.
    const auto deleteCart = [this](const CKVR7100_DEMODlg& dialog, PromptAnswer changedShopAnswer) {
      // Drops earlier prompts and unused answers, so every call starts from nothing.
      prompts_ = ScriptedPrompts();
      prompts_.QueueAnswer(PromptAnswer::Yes);
      prompts_.QueueAnswer(changedShopAnswer);
      qobject_cast<QPushButton*>(dialog.Control(control_id::kDeleteCart))->click();
      QStringList captions;
      for (const Prompt& prompt : prompts_.Shown()) {
        captions.append(prompt.caption);
      }
      return captions;
    };
    const QStringList deleted{QStringLiteral("Daten übertragen?"),
                              QStringLiteral("Warenkorb erfolgreich gelöscht!")};

    auto dialog = StartDialog();
    // An account's first transfer goes to the address found in the file without a further
    // question.
    QCOMPARE(deleteCart(*dialog, PromptAnswer::No), deleted);
    dialog.reset();

    SwitchToAccount(QStringLiteral("ben"));
    dialog = StartDialog();
    QCOMPARE(deleteCart(*dialog, PromptAnswer::No), deleted);
    // The same server answers under this address too, but its text differs from the stored one, so
    // it counts as another shop.
    Field(*dialog, control_id::kShopAddress)
        ->setText(QStringLiteral("https://localhost:%1").arg(server.Port()));
    dialog.reset();

    SwitchToAccount(QStringLiteral("anna"));
    // Forgets the requests made so far, so the counts below cover only Anna's second window.
    server.ClearRequests();
    dialog = StartDialog();
    QCOMPARE(deleteCart(*dialog, PromptAnswer::No),
             (QStringList{QStringLiteral("Daten übertragen?"), QStringLiteral("Webshop geändert")}));
    // After No nothing at all may be sent, not even the login, since that is what carries the
    // password.
    QVERIFY(server.Requests().empty());
    QCOMPARE(deleteCart(*dialog, PromptAnswer::Yes),
             (QStringList{QStringLiteral("Daten übertragen?"), QStringLiteral("Webshop geändert"),
                          QStringLiteral("Warenkorb erfolgreich gelöscht!")}));
    // The login and the deletion of the cart.
    QCOMPARE(server.Requests().size(), 2u);
    // The agreement is remembered: No is queued again, but the question no longer comes.
    QCOMPARE(deleteCart(*dialog, PromptAnswer::No), deleted);
  }

  // An earlier version wrote the file through the Windows profile functions,
  // in the ANSI code page: umlauts in the user name, the clear-text password,
  // CA_BUNDLE and SAVE_FILE_PATH are single bytes there. The password is
  // taken and kept protected as it was typed, and the login sends it.
  void aSettingsFileOfTheEarlierVersionKeepsItsUmlauts() {
    TestHttpsServer server;
    server.Answer("POST", "/store-api/account/login", {200, R"({"contextToken":"T"})"});
    server.Answer("DELETE", "/store-api/checkout/cart", {204});
    const QString bundleFolder = Path(QStringLiteral("Zertifikate für Jürgen"));
    const QString saveFolder = Path(QStringLiteral("Bestellungen Jörg"));
    QVERIFY(QDir().mkpath(bundleFolder) && QDir().mkpath(saveFolder));
    // The server's certificate is checked against this copy, so the login below works only if the
    // umlauts in the CA_BUNDLE path were converted rightly.
    QVERIFY(QFile::copy(QString::fromStdString(server.CaFile()), bundleFolder + QStringLiteral("/ca.pem")));
    // A link named like a serial device in the folder that stands for the device folder, so there
    // is a port to probe.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), Path(QStringLiteral("dev/ttyACM0"))));
    scanner_.SetProbeAnswer(201, true);
    scanner_.SetRecords({ScriptedScannerLibrary::Record::Text("7654321")});
    // Up to U+00FF the code point is taken as the byte, so U+00FC becomes FC; of the characters
    // used here only the euro sign needs a mapping, from U+20AC to 80. Other characters beyond
    // U+00FF would be cut to their low byte.
    const auto windows1252 = [](const QString& text) {
      QByteArray bytes;
      for (const QChar c : text) {
        bytes.append(c == QChar(0x20AC) ? '\x80' : static_cast<char>(c.unicode()));
      }
      return bytes;
    };
    const QString userName = QStringLiteral("jürgen.müller@praxis.example");
    const QString password = QStringLiteral("Grüße-€-2026");
    QVERIFY(QDir().mkpath(QFileInfo(QString::fromStdString(SettingsFile())).path()));
    QFile file(QString::fromStdString(SettingsFile()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written as raw bytes and not through CIniFile, which would choose the encoding itself.
    file.write("[GLOBAL]\r\nUSERNAME_INPUT=" + windows1252(userName) +
               "\r\nPASSWORD_INPUT=" + windows1252(password) +
               "\r\nREST_API_BASKET_URL=" + QByteArray::fromStdString(server.BaseAddress()) +
               "\r\nCONFIG_APP_KEY=SWSCTESTKEY\r\nCA_BUNDLE=" + windows1252(bundleFolder) +
               "/ca.pem\r\nSAVEFILE=1\r\nSAVE_FILE_PATH=" + windows1252(saveFolder) + "/#SERIAL#.txt\r\n");
    file.close();

    auto dialog = StartDialog();

    QCOMPARE(Field(*dialog, control_id::kUserName)->text(), userName);
    QCOMPARE(Field(*dialog, control_id::kPassword)->text(), password);
    // Starting the window was enough to replace the clear text in the file with a protected value;
    // nothing was typed.
    QCOMPARE(QString::fromStdString(ProtectorOf(QStringLiteral("anna")).Unprotect(StoredPassword())),
             password);
    prompts_.QueueAnswer(PromptAnswer::Yes);
    qobject_cast<QPushButton*>(dialog->Control(control_id::kDeleteCart))->click();
    QCOMPARE(prompts_.Shown().back().caption, QStringLiteral("Warenkorb erfolgreich gelöscht!"));
    // The login is the first request. Its body is compared as text, so the order of the keys
    // counts, and the umlauts and the euro sign must arrive as UTF-8.
    QCOMPARE(QString::fromStdString(server.Requests().front().body),
             QStringLiteral(R"({"password":"%1","username":"%2"})").arg(password, userName));
    // No file name means that the user cancels the save dialog. The folder it was opened with is
    // recorded all the same, and that is what the last check reads.
    prompts_.QueueSaveFileName(std::nullopt);
    qobject_cast<QPushButton*>(dialog->Control(control_id::kReadScanner))->click();
    QCOMPARE(prompts_.SaveDialogFolders(), QStringList{saveFolder});
  }

  // Qt Test pairs this slot with the test of the same name by its _data ending, and runs that test
  // once per row. Breaks stand at the start, in the middle and at the end, as CR, LF or both.
  void lineBreaksNeverEnterASettingsField_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("pasted");  // else committed by an input method, as typed text arrives
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user name pasted") << control_id::kUserName << true << QStringLiteral("Praxis\r\nMüller\n")
                                      << QStringLiteral("PraxisMüller");
    QTest::newRow("user name typed") << control_id::kUserName << false << QStringLiteral("\rDr. Roth\r")
                                     << QStringLiteral("Dr. Roth");
    QTest::newRow("password pasted") << control_id::kPassword << true << QStringLiteral("geh\neim\r\n")
                                     << QStringLiteral("geheim");
    QTest::newRow("shop address pasted")
        << control_id::kShopAddress << true << QStringLiteral("https://shop.example/\r\n")
        << QStringLiteral("https://shop.example/");
    QTest::newRow("shop address typed")
        << control_id::kShopAddress << false << QStringLiteral("\nhttps://\nshop.example/")
        << QStringLiteral("https://shop.example/");
  }
  void lineBreaksNeverEnterASettingsField() {
    QFETCH(int, id);
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const auto dialog = StartDialog();
    QLineEdit* field = Field(*dialog, id);

    if (pasted) {
      QGuiApplication::clipboard()->setText(input);
      field->paste();
    } else {
      // A commit from an input method reaches the field as a whole string, breaks included, which
      // single key clicks could not do.
      QInputMethodEvent event;
      event.setCommitString(input);
      QCoreApplication::sendEvent(field, &event);
    }

    QCOMPARE(field->text(), expected);
    // The cursor must count the cleaned text: "geh\neim\r\n" has 9 characters, but the cursor
    // belongs at 6.
    QCOMPARE(field->cursorPosition(), static_cast<int>(expected.size()));
    QVERIFY(dialog->Settings().WaitUntilWritten(kWritten));
    CIniFile ini;
    ini.SetFileName(SettingsFile());
    // Maps each tested field to its key in the file. A new row with another field needs an entry
    // here, or at() throws.
    const std::map<int, const char*> keys{{control_id::kUserName, settings_keys::kUserName},
                                          {control_id::kPassword, settings_keys::kPassword},
                                          {control_id::kShopAddress, settings_keys::kShopAddress}};
    std::string stored = ini.GetString(keys.at(id));
    // The password is stored sealed under Anna's key, so it has to be opened before it can be
    // compared.
    if (id == control_id::kPassword) {
      stored = ProtectorOf(QStringLiteral("anna")).Unprotect(stored);
    }
    QCOMPARE(QString::fromStdString(stored), expected);
  }

  void aLineBreakPastedInsideTheTextLeavesTheCursorAfterThePaste() {
    const auto dialog = StartDialog();
    QLineEdit* field = Field(*dialog, control_id::kUserName);
    QTest::keyClicks(field, QStringLiteral("PraxisRoth"));
    field->setCursorPosition(6);
    QGuiApplication::clipboard()->setText(QStringLiteral("\r\n Dr.\r\n "));
    field->paste();
    QCOMPARE(field->text(), QStringLiteral("Praxis Dr. Roth"));
    // The pasted text shrinks to " Dr. ", 5 characters, so the cursor moves from 6 to 11, just
    // before "Roth".
    QCOMPARE(field->cursorPosition(), 11);
  }

  // Another account keeps the settings folder's lock: the window starts and
  // takes typing all the same, says once that the settings are not saved,
  // and saves the last value once the lock is free.
  void aKeptLockFreezesNothingAndIsToldOnce() {
    const QString settingsFolder = QFileInfo(QString::fromStdString(SettingsFile())).path();
    QVERIFY(QDir().mkpath(settingsFolder));
    // Taken before the window starts, so even its first attempt to save meets the lock.
    HeldFolderLock holder(settingsFolder.toStdString());
    QVERIFY(holder.Held());

    const auto dialog = StartDialog();
    QTest::keyClicks(Field(*dialog, control_id::kUserName), QStringLiteral("anna"));

    // Keeps the event loop running while it waits, so the background failure can reach the window
    // and raise the prompt.
    QTRY_COMPARE_WITH_TIMEOUT(prompts_.Shown().size(), 1u, 10000);
    const Prompt& notice = prompts_.Shown().front();
    QCOMPARE(notice.caption, QStringLiteral("Einstellungen nicht gespeichert"));
    QCOMPARE(notice.icon, PromptIcon::Warning);
    QCOMPARE(notice.text,
             QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:\r\n%1\r\n\r\nEin anderes "
                            "Programm oder Benutzerkonto hält die Datei gesperrt. Das Fenster zeigt die "
                            "Einstellungen weiter an, und das Programm versucht im Hintergrund, sie zu "
                            "speichern.")
                 .arg(QString::fromStdString(SettingsFile())));
    // Typed while the lock is still held, and after the notice. The value to be saved is therefore
    // newer than the one that failed.
    QTest::keyClicks(Field(*dialog, control_id::kUserName), QStringLiteral("-roth"));
    QCOMPARE(holder.Release(), 0);
    // The writer must succeed by itself once the lock is gone; nothing more is typed to trigger
    // it.
    QVERIFY(dialog->Settings().WaitUntilWritten(kWritten));
    CIniFile ini;
    ini.SetFileName(SettingsFile());
    QCOMPARE(ini.GetString(settings_keys::kUserName), std::string("anna-roth"));
    // Still one prompt: neither the further typing nor the repeated attempts raised a second
    // notice.
    QCOMPARE(prompts_.Shown().size(), 1u);
  }

  // Uses setText, so the cleaning must also cover text set by code, not just typing and pasting.
  // The two halves are joined without a gap, and the joined key is what reaches the file.
  void theApplicationKeyFieldHoldsOneLineAsWell() {
    const auto dialog = StartDialog();
    QLineEdit* field = Field(*dialog, control_id::kApplicationKey);
    field->setText(QStringLiteral("SWSC0123456789\r\nABCDEFGHIJKL"));
    QCOMPARE(field->text(), QStringLiteral("SWSC0123456789ABCDEFGHIJKL"));
    QVERIFY(dialog->Settings().WaitUntilWritten(kWritten));
    CIniFile ini;
    ini.SetFileName(SettingsFile());
    QCOMPARE(ini.GetString(settings_keys::kApplicationKey), std::string("SWSC0123456789ABCDEFGHIJKL"));
  }
};

// Supplies main with the application object that widgets need. The include after it brings in the
// moc output, which a Q_OBJECT class declared in a .cpp file requires.
QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
