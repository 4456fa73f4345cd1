#include <CartDeletion.h>
#include <FileDigest.h>
#include <LastShopLogin.h>
#include <ScriptedPrompts.h>
#include <ShopChangeCheck.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ShopWindow.h"

namespace {

constexpr char kLoginTarget[] = "/store-api/account/login";
constexpr char kCartTarget[] = "/store-api/checkout/cart";

enum class Change { Host, Bundle, HostAndBundle, BundleWhereThereWasNone };

QString LogOf(const ShopWindow& window) {
  return window.activityLog->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Says Yes to every box; while "Webshop geändert" is open, another account
// puts another authority's file in place of the bundle.
class SwappingPrompts final : public UserPrompts {
 public:
  SwappingPrompts(QString bundle, QString replacement)
      : bundle_(std::move(bundle)), replacement_(std::move(replacement)) {}

  PromptAnswer Ask(const Prompt& prompt) override {
    captions.append(prompt.caption);
    if (prompt.caption == QStringLiteral("Webshop geändert")) {
      QFile::remove(bundle_);
      QFile::copy(replacement_, bundle_);
    }
    return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
  }
  std::optional<QString> AskSaveFileName(const QString&) override { return std::nullopt; }

  QStringList captions;

 private:
  QString bundle_;
  QString replacement_;
};

}  // namespace

Q_DECLARE_METATYPE(Change)

// The cart deletion of one account, whose memory of its last shop lies in a
// temporary folder, against the test server. The server's authority is
// trusted through a copy of its file, so that the test can change the copy.
class ShopChangeTest : public QObject {
  Q_OBJECT

 private:
  struct Account {
    explicit Account(TestHttpsServer& server) : server(server), window(server) {
      QFile::copy(QString::fromStdString(server.CaFile()), Bundle());
      window.form.caBundle = Bundle().toStdString();
      window.form.lastShopLogin = Memory();
      server.Answer("POST", kLoginTarget, {200, R"({"contextToken":"Tok3nFromLogin"})"});
      server.Answer("DELETE", kCartTarget, {204});
    }

    QString Bundle() const { return folder.filePath(QStringLiteral("bundle.pem")); }
    std::filesystem::path Memory() const {
      return std::filesystem::path(folder.path().toStdString()) / "userdata" / "LAST_SHOP.INI";
    }
    // The same authority once more: another file that curl takes all the same.
    void ChangeBundle() {
      QFile copy(Bundle());
      QFile original(QString::fromStdString(server.CaFile()));
      QVERIFY(copy.open(QIODevice::Append) && original.open(QIODevice::ReadOnly));
      copy.write(original.readAll());
    }
    // The same server under another name of its certificate.
    QString OtherHostAddress() const { return QStringLiteral("https://localhost:%1").arg(server.Port()); }

    // "Webshop-Warenkorb löschen", answered Yes, then the given answers.
    void DeleteCart(std::initializer_list<PromptAnswer> answers = {}) {
      prompts.Forget();
      prompts.QueueAnswer(PromptAnswer::Yes);
      for (const PromptAnswer answer : answers) {
        prompts.QueueAnswer(answer);
      }
      ::DeleteCart(window.form, prompts, desktop, window.work);
    }
    QStringList Captions() const {
      QStringList captions;
      for (const Prompt& prompt : prompts.Shown()) {
        captions.append(prompt.caption);
      }
      return captions;
    }

    TestHttpsServer& server;
    QTemporaryDir folder;
    ShopWindow window;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
  };

  const QString kConfirmed = QStringLiteral("Daten übertragen?");
  const QString kDeleted = QStringLiteral("Warenkorb erfolgreich gelöscht!");
  const QString kShopChanged = QStringLiteral("Webshop geändert");

 private slots:
  void theFirstLoginAsksNothingAndIsRemembered() {
    TestHttpsServer server;
    Account account(server);

    account.DeleteCart();

    QCOMPARE(account.Captions(), (QStringList{kConfirmed, kDeleted}));
    QCOMPARE(server.Requests().size(), 2u);
    const std::optional<ShopLogin> remembered = ReadLastShopLogin(account.Memory());
    QVERIFY(remembered.has_value());
    QCOMPARE(remembered->host, "https://127.0.0.1:" + std::to_string(server.Port()));
    QCOMPARE(remembered->address, server.BaseAddress());
    QCOMPARE(remembered->caBundleSha256.size(), 64u);
    struct stat info {};
    QCOMPARE(::stat(account.Memory().c_str(), &info), 0);
    QCOMPARE(info.st_mode & 07777, 0600u);
  }

  // Another path on the same host, or the same address again, asks nothing.
  void theSameHostAndBundleAskNothing_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("same address") << QString();
    QTest::newRow("another path") << QStringLiteral("/shop");
  }

  void theSameHostAndBundleAskNothing() {
    QFETCH(QString, suffix);
    TestHttpsServer server;
    Account account(server);
    account.DeleteCart();
    server.ClearRequests();
    account.window.shopAddress->setText(account.window.shopAddress->text() + suffix);

    account.DeleteCart();

    QVERIFY(!account.Captions().contains(kShopChanged));
    QVERIFY(!server.Requests().empty());
    QCOMPARE(server.Requests().front().target, suffix.toStdString() + kLoginTarget);
  }

  void aChangedShopAsksBeforeThePasswordLeaves_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<QString>("lead");
    const QString host = QStringLiteral("Die Adresse des Webshops hat sich");
    const QString bundle = QStringLiteral("Die Zertifikatsdatei des Webshops (CA_BUNDLE) hat sich");
    QTest::newRow("host, Nein") << Change::Host << PromptAnswer::No << host;
    QTest::newRow("host, Ja") << Change::Host << PromptAnswer::Yes << host;
    QTest::newRow("bundle, Nein") << Change::Bundle << PromptAnswer::No << bundle;
    QTest::newRow("bundle, Ja") << Change::Bundle << PromptAnswer::Yes << bundle;
    QTest::newRow("a bundle where there was none, Nein")
        << Change::BundleWhereThereWasNone << PromptAnswer::No << bundle;
    QTest::newRow("host and bundle, Ja")
        << Change::HostAndBundle << PromptAnswer::Yes
        << QStringLiteral("Die Adresse des Webshops und seine Zertifikatsdatei (CA_BUNDLE) haben sich");
  }

  void aChangedShopAsksBeforeThePasswordLeaves() {
    QFETCH(Change, change);
    QFETCH(PromptAnswer, answer);
    QFETCH(QString, lead);
    TestHttpsServer server;
    Account account(server);
    const QString oldAddress = QString::fromStdString(server.BaseAddress());
    if (change == Change::BundleWhereThereWasNone) {
      // The last login trusted the system's authorities alone.
      QVERIFY(WriteLastShopLogin(
          account.Memory(),
          ShopLogin{"https://127.0.0.1:" + std::to_string(server.Port()), server.BaseAddress(), ""}));
    } else {
      account.DeleteCart();
    }
    const std::optional<ShopLogin> before = ReadLastShopLogin(account.Memory());
    server.ClearRequests();
    if (change == Change::Host || change == Change::HostAndBundle) {
      account.window.shopAddress->setText(account.OtherHostAddress());
    }
    if (change == Change::Bundle || change == Change::HostAndBundle) {
      account.ChangeBundle();
    }
    const QString newAddress = account.window.shopAddress->text();

    account.DeleteCart({answer});

    QCOMPARE(account.Captions().mid(0, 2), (QStringList{kConfirmed, kShopChanged}));
    const Prompt& question = account.prompts.Shown().at(1);
    QCOMPARE(question.icon, PromptIcon::Warning);
    QCOMPARE(question.buttons, PromptButtons::YesNo);
    QVERIFY(question.topmost);
    QVERIFY2(question.text.startsWith(lead + QStringLiteral(" seit Ihrer letzten Anmeldung geändert.")),
             qPrintable(question.text));
    QVERIFY(
        question.text.contains(QStringLiteral("Bisherige Adresse: ") + oldAddress + QStringLiteral("\r\n")));
    QVERIFY(question.text.contains(QStringLiteral("Neue Adresse: ") + newAddress + QStringLiteral("\r\n")));

    const std::optional<ShopLogin> after = ReadLastShopLogin(account.Memory());
    if (answer == PromptAnswer::No) {
      QVERIFY(server.Requests().empty());
      QVERIFY(LogOf(account.window).endsWith(QStringLiteral("']\r\nCancelled by the user")));
      QCOMPARE(account.Captions().size(), qsizetype(2));
      QCOMPARE(after->host, before->host);
      QCOMPARE(after->caBundleSha256, before->caBundleSha256);
    } else {
      QCOMPARE(server.Requests().size(), 2u);
      QCOMPARE(account.Captions().last(), kDeleted);
      QCOMPARE(after->address, newAddress.toStdString());
      QCOMPARE(after->host == before->host, change == Change::Bundle);
      QCOMPARE(after->caBundleSha256 == before->caBundleSha256, change == Change::Host);
    }
  }

  // Only a login the shop accepted is remembered: the next one asks again.
  void aRefusedLoginIsNotRemembered() {
    TestHttpsServer server;
    Account account(server);
    account.DeleteCart();
    account.window.shopAddress->setText(account.OtherHostAddress());
    server.Answer("POST", kLoginTarget, {401, R"({"errors":[]})"});

    account.DeleteCart({PromptAnswer::Yes});
    QCOMPARE(account.Captions(),
             (QStringList{kConfirmed, kShopChanged, QStringLiteral("Authentifizierung fehlgeschlagen")}));
    QCOMPARE(ReadLastShopLogin(account.Memory()).value().address, server.BaseAddress());

    server.Answer("POST", kLoginTarget, {200, R"({"contextToken":"Tok3nFromLogin"})"});
    account.DeleteCart({PromptAnswer::Yes});
    QCOMPARE(account.Captions(), (QStringList{kConfirmed, kShopChanged, kDeleted}));

    account.DeleteCart();
    QCOMPARE(account.Captions(), (QStringList{kConfirmed, kDeleted}));
  }

  // What is asked about is what the login trusts: a bundle swapped while the
  // question is open does not take effect.
  void theLoginTrustsTheBundleAsItWasChecked() {
    TestHttpsServer server;
    TestHttpsServer otherAuthority;
    Account account(server);
    account.DeleteCart();
    account.ChangeBundle();
    const std::optional<HashedFile> checked = ReadHashedFile(account.Bundle().toStdString());
    SwappingPrompts prompts(account.Bundle(), QString::fromStdString(otherAuthority.CaFile()));
    server.ClearRequests();

    ::DeleteCart(account.window.form, prompts, account.desktop, account.window.work);

    QCOMPARE(prompts.captions, (QStringList{kConfirmed, kShopChanged, kDeleted}));
    QCOMPARE(server.Requests().size(), 2u);
    QCOMPARE(ReadLastShopLogin(account.Memory()).value().caBundleSha256, checked.value().sha256);
  }

  void theQuestionNamesBothAddresses() {
    const Prompt question = ShopChangedQuestion(
        ShopLogin{"https://shop.dental-depot.de:443", "https://shop.dental-depot.de/", "ab"},
        LoginTarget{"https://shop.example:443", QStringLiteral("https://shop.example/"), std::nullopt,
                    std::string("ab")});

    QCOMPARE(question.caption, QStringLiteral("Webshop geändert"));
    QCOMPARE(
        question.text,
        QStringLiteral("Die Adresse des Webshops hat sich seit Ihrer letzten Anmeldung geändert.\r\n\r\n"
                       "Bisherige Adresse: https://shop.dental-depot.de/\r\n"
                       "Neue Adresse: https://shop.example/\r\n\r\n"
                       "Die Einstellungen des Programms gelten für alle Benutzer dieses Computers, und "
                       "jeder kann sie ändern. Senden Sie Ihr Passwort nur, wenn Sie oder Ihr Händler die "
                       "Änderung veranlasst haben.\r\n\r\nJetzt anmelden und das Passwort senden?"));
  }
};

QTEST_MAIN(ShopChangeTest)
#include "ShopChangeTest.moc"
