/*
 * Runs a whole cart deletion against a local HTTPS server while the proxy variables of the
 * environment vary. Each data row names a Route, which the test turns into the simulator's
 * options, the proxy address and the exclusion list. Afterwards it compares four views of the same
 * run: the activity log, the server's requests, the proxy's request log and the last message box.
 * The order counts: the simulator must have reported its address before the variables are set, and
 * they must be set before the deletion starts.
 */
#include <ActivityLog.h>
#include <CartDeletion.h>
#include <ScriptedPrompts.h>
#include <SpawnedProgram.h>
#include <StoreLogin.h>
#include <TransferLibrary.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ShopWindow.h"

enum class Route { Proxy, ProxyWithLoginInItsAddress, ProxyWantsALogin, ProxyGone, NoProxyForTheShop };
// Lets QTest carry a Route in a data column. The macro must stand at global scope, which is why
// the enum is declared outside the unnamed namespace.
Q_DECLARE_METATYPE(Route)

namespace {

constexpr char kLoginTarget[] = "/store-api/account/login";
constexpr char kProxyLogin[] = "praxis:Geheim-7";

// kvr-proxy-sim, with the requests it was asked for in a file.
class ProxySim {
 public:
  explicit ProxySim(bool wantsLogin) {
    std::vector<std::string> arguments{KVR_BIN_DIR "/kvr-proxy-sim", "--request-log", log_.toStdString()};
    if (wantsLogin) {
      arguments.insert(arguments.end(), {"--login", kProxyLogin});
    }
    program_ = std::make_unique<SpawnedProgram>(arguments);
    // The address is the first line the simulator prints, so it is known once the constructor
    // returns and stays readable after Stop().
    address_ = QString::fromStdString(program_->ReadLine());
  }

  // "http://127.0.0.1:PORT"
  const QString& Address() const { return address_; }
  void Stop() { program_->Stop(); }
  // One line per request: its request line and the status of the answer.
  QStringList Requests() const {
    QFile file(log_);
    // A log that cannot be opened counts as no requests, so a simulator that was never asked need
    // not have created the file.
    if (!file.open(QIODevice::ReadOnly)) {
      return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private:
  // The order of the members matters: log_ is a path inside folder_, and program_ is destroyed
  // before the directory is removed.
  QTemporaryDir folder_;
  QString log_ = folder_.filePath(QStringLiteral("requests.log"));
  std::unique_ptr<SpawnedProgram> program_;
  QString address_;
};

// The variables libcurl reads on Linux, set for one test.
class ProxyVariables {
 public:
  ProxyVariables(const QString& proxy, const QString& noProxy) {
    // Variables inherited from the caller's environment, such as all_proxy or an upper-case
    // spelling, would otherwise compete with the two set here.
    Clear();
    setenv("https_proxy", proxy.toUtf8().constData(), 1);
    setenv("no_proxy", noProxy.toUtf8().constData(), 1);
  }
  ~ProxyVariables() { Clear(); }
  // A copy would unset the variables in its destructor while the first object still needs them.
  ProxyVariables(const ProxyVariables&) = delete;
  ProxyVariables& operator=(const ProxyVariables&) = delete;

 private:
  static void Clear() {
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      unsetenv(name);
    }
  }
};

}  // namespace

// The login and the cart deletion through a proxy server, chosen by the
// variables that libcurl reads on Linux.
class ShopProxyTest : public QObject {
  Q_OBJECT

 private:
  ScriptedPrompts prompts;

 private slots:
  void init() { prompts.Forget(); }

  void theShopIsReachedAsTheVariablesSay_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("proxyAnswer");  // the proxy's request log; {shop}: the shop's port
    QTest::addColumn<QString>("sentence");     // of the box; {proxy}: the proxy's address
    const QString tunnel = QStringLiteral("CONNECT 127.0.0.1:{shop} HTTP/1.1 ");
    QTest::newRow("through the proxy") << Route::Proxy << true << tunnel + QStringLiteral("200") << QString();
    QTest::newRow("proxy login in its address")
        << Route::ProxyWithLoginInItsAddress << true << tunnel + QStringLiteral("200") << QString();
    QTest::newRow("proxy wants a login")
        << Route::ProxyWantsALogin << false << tunnel + QStringLiteral("407")
        << QStringLiteral(
               "Der Proxy-Server {proxy} hat die Verbindung abgelehnt: er verlangt eine Anmeldung, "
               "die ihm dieses Benutzerkonto nicht geben kann. Es wurde nichts an den Webshop "
               "gesendet; bitte wenden Sie sich an Ihren Administrator.");
    // The empty proxyAnswer stands for an empty request log: the simulator is stopped before the
    // deletion starts.
    QTest::newRow("proxy gone") << Route::ProxyGone << false << QString()
                                << QStringLiteral(
                                       "Der Proxy-Server {proxy} hat die Verbindung abgelehnt. Es "
                                       "wurde nichts an den Webshop gesendet; bitte wenden Sie "
                                       "sich an Ihren Administrator.");
    QTest::newRow("no_proxy names the shop") << Route::NoProxyForTheShop << true << QString() << QString();
  }

  void theShopIsReachedAsTheVariablesSay() {
    QFETCH(Route, route);
    QFETCH(bool, loggedIn);
    QFETCH(QString, proxyAnswer);
    QFETCH(QString, sentence);
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, R"({"contextToken":"t"})"});
    server.Answer("DELETE", "/store-api/checkout/cart", {204});
    // Both login routes start a simulator that demands credentials; they differ only in whether
    // the variable carries them.
    ProxySim proxy(route == Route::ProxyWantsALogin || route == Route::ProxyWithLoginInItsAddress);
    QString variable = proxy.Address();
    if (route == Route::ProxyWithLoginInItsAddress) {
      variable.replace(QStringLiteral("http://"),
                       QStringLiteral("http://%1@").arg(QLatin1String(kProxyLogin)));
    }
    // Stopped only now, because the variable needs the address that the running simulator
    // reported.
    if (route == Route::ProxyGone) {
      proxy.Stop();
    }
    const ProxyVariables variables(variable, route == Route::NoProxyForTheShop
                                                 ? QStringLiteral("localhost, 127.0.0.1")
                                                 : QStringLiteral("shop.dealer.de"));
    ShopWindow window(server);
    prompts.QueueAnswer(PromptAnswer::Yes);
    RecordingDesktop desktop;

    DeleteCart(window.form, prompts, desktop, window.work);

    const QString log = window.activityLog->toPlainText();
    const bool throughProxy = route != Route::NoProxyForTheShop;
    // The proxy is logged by its plain address, without the login, even where it refused the
    // connection.
    QCOMPARE(log.contains(QStringLiteral("\n[proxy='%1']\n").arg(proxy.Address())), throughProxy);
    QVERIFY2(!log.contains(QLatin1String(kProxyLogin)), qPrintable(log));
    QCOMPARE(server.Requests().size(), loggedIn ? 2u : 0u);
    QStringList tunnels;
    if (!proxyAnswer.isEmpty()) {
      // The login and the deletion each open a tunnel of their own.
      const QString line =
          QString(proxyAnswer).replace(QStringLiteral("{shop}"), QString::number(server.Port()));
      tunnels = loggedIn ? QStringList{line, line} : QStringList{line};
    }
    // The whole lists are compared, so an additional attempt would fail the test as well as a
    // lacking one.
    QCOMPARE(proxy.Requests(), tunnels);
    const Prompt& box = prompts.Shown().back();
    if (sentence.isEmpty()) {
      QCOMPARE(box.caption, QStringLiteral("Warenkorb erfolgreich gelöscht!"));
    } else {
      QCOMPARE(box.caption, QStringLiteral("Proxy-Server lehnt ab"));
      QCOMPARE(box.icon, PromptIcon::Error);
      QCOMPARE(box.text, sentence.replace(QStringLiteral("{proxy}"), proxy.Address()));
      QVERIFY2(log.endsWith(QLatin1Char(')')), qPrintable(log));
    }
  }
};

QTEST_MAIN(ShopProxyTest)
#include "ShopProxyTest.moc"
