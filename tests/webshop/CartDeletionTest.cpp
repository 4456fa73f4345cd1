/*
 * Runs DeleteCart against a scripted HTTPS server and judges it by what it leaves behind: the
 * requests the server recorded, the activity log, the boxes shown and the addresses opened in the
 * browser. Each test scripts the server's answers and queues the user's reply before the call,
 * since DeleteCart returns only when the operation is over. A deletion takes a confirmation, a
 * login that yields a context token and a DELETE carrying that token. The tests stop this chain at
 * its different points and check that nothing after that point happens.
 */
#include <CartDeletion.h>
#include <ScriptedPrompts.h>

#include <QTest>
#include <QTimer>

#include "ShopProgressWindow.h"
#include "ShopWindow.h"

namespace {

constexpr char kLoginTarget[] = "/store-api/account/login";
constexpr char kCartTarget[] = "/store-api/checkout/cart";

QString Lines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// The control reports its breaks as "\n"; turning them back into "\r\n" makes the result
// comparable with what Lines builds.
QString LogOf(const ShopWindow& window) {
  return window.activityLog->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Notes how many boxes had been shown when the browser was asked to open.
class OrderedDesktop final : public Desktop {
 public:
  // Keeps a reference, so the prompts must be declared before the desktop and outlive it.
  explicit OrderedDesktop(const ScriptedPrompts& prompts) : prompts_(prompts) {}
  void OpenUrl(const QString& address) override {
    opened.append(address);
    boxesBeforeOpening.push_back(prompts_.Shown().size());
  }
  QStringList opened;
  std::vector<std::size_t> boxesBeforeOpening;

 private:
  const ScriptedPrompts& prompts_;
};

}  // namespace

class CartDeletionTest : public QObject {
  Q_OBJECT

 private:
  // The log of a login that succeeded, which opens the expected log of each test that gets as far
  // as the deletion. The slash stands between the server's address and the path, for a shop
  // address that ends in one. The token itself must not appear in the log, only "[***]".
  QStringList LoginLines(const TestHttpsServer& server, const QString& slash = {}) const {
    return {QStringLiteral("Step 1: Auth to webshop [successful]"),
            QStringLiteral("[url='%1%2/store-api/account/login']")
                .arg(QString::fromStdString(server.BaseAddress()), slash),
            QStringLiteral("Step 2: checking auth response [successful - http 200]"),
            QStringLiteral("Step 3: obtaining context token [***]")};
  }

 private slots:
  void anAnswerOtherThanYesChangesNothing_data() {
    QTest::addColumn<PromptAnswer>("answer");
    QTest::newRow("No") << PromptAnswer::No;
    QTest::newRow("Cancel") << PromptAnswer::Cancel;
  }

  // Only the confirmation may appear: no request is sent, and the log still shows the previous
  // operation because it is not even restarted.
  void anAnswerOtherThanYesChangesNothing() {
    QFETCH(PromptAnswer, answer);
    TestHttpsServer server;
    ShopWindow window(server);
    window.activityLog->setPlainText(QStringLiteral("previous operation"));
    ScriptedPrompts prompts;
    prompts.QueueAnswer(answer);
    RecordingDesktop desktop;

    DeleteCart(window.form, prompts, desktop, window.work);

    QCOMPARE(prompts.Shown().size(), 1u);
    const Prompt& confirmation = prompts.Shown().front();
    QCOMPARE(confirmation.icon, PromptIcon::Question);
    QCOMPARE(confirmation.buttons, PromptButtons::YesNoCancel);
    QCOMPARE(confirmation.caption, QStringLiteral("Daten übertragen?"));
    QCOMPARE(confirmation.text,
             QStringLiteral("Möchten Sie alle Produkte aus Ihrem Webshop-Warenkorb löschen?"));
    QVERIFY(confirmation.topmost);
    QVERIFY(server.Requests().empty());
    QCOMPARE(window.activityLog->toPlainText(), QStringLiteral("previous operation"));
    QVERIFY(desktop.opened.isEmpty());
  }

  // Each row scripts the answer to the DELETE; the login before it succeeds in all of them. The
  // tail is what the log shows after the "Step 3a" line, and whatFailed is the text of the error
  // box, empty where the deletion succeeds.
  void theDeletionIsJudgedByItsStatus_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("whatFailed");

    const QString success = Lines({QStringLiteral("Step 6: response from server obtained"),
                                   QStringLiteral("Step 7: delete cart [successful]")});
    QTest::newRow("200 with a body") << 200 << QByteArray(R"({"lineItems":[]})") << false << success << true
                                     << QString();
    QTest::newRow("204 without body") << 204 << QByteArray() << false << success << true << QString();
    // "No error" is the text for the transfer itself: the exchange went through, and it is the
    // status that makes this a failure.
    QTest::newRow("403") << 403 << QByteArray("forbidden") << false
                         << Lines({QStringLiteral("Step 5: checking response [error - http 403]"),
                                   QStringLiteral("error:"), QStringLiteral("No error")})
                         << false
                         << QStringLiteral("Der Webshop hat die Anfrage mit dem Status 403 abgelehnt.");
    // The detail from the JSON answer replaces the full stop in the box's text with ": " and the
    // shop's own sentence. The log stays the same as for a 403 without it.
    QTest::newRow("403 with the shop's detail")
        << 403
        << QByteArray(R"({"errors":[{"status":"403","code":"CHECKOUT__CUSTOMER_NOT_LOGGED_IN",)"
                      R"("title":"Forbidden","detail":"Customer is not logged in."}]})")
        << false
        << Lines({QStringLiteral("Step 5: checking response [error - http 403]"), QStringLiteral("error:"),
                  QStringLiteral("No error")})
        << false
        << QStringLiteral(
               "Der Webshop hat die Anfrage mit dem Status 403 abgelehnt: Customer is not logged in.");
    QTest::newRow("404") << 404 << QByteArray() << false
                         << Lines({QStringLiteral("Step 5: checking response [error - http 404]"),
                                   QStringLiteral("error:"), QStringLiteral("No error")})
                         << false
                         << QStringLiteral("Der Webshop hat die Anfrage mit dem Status 404 abgelehnt.");
    // Not every 2xx status counts: 200 and 204 succeed above, 201 is reported as a rejection.
    QTest::newRow("201 is no success")
        << 201 << QByteArray() << false
        << Lines({QStringLiteral("Step 5: checking response [error - http 201]"), QStringLiteral("error:"),
                  QStringLiteral("No error")})
        << false << QStringLiteral("Der Webshop hat die Anfrage mit dem Status 201 abgelehnt.");
    // The server closes the connection instead of answering, so the scripted status 0 never goes
    // out. The log takes the transfer's error text, while the box has a plain sentence without a
    // status.
    QTest::newRow("transport failure")
        << 0 << QByteArray() << true
        << Lines({QStringLiteral("Step 5: checking response from webshop [error]:"),
                  QStringLiteral("Server returned nothing (no headers, no data) (Empty reply from server)")})
        << false << QStringLiteral("Die Verbindung zum Webshop ist abgebrochen.");
  }

  void theDeletionIsJudgedByItsStatus() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, hangUp);
    QFETCH(QString, tail);
    QFETCH(bool, succeeds);
    QFETCH(QString, whatFailed);
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, R"({"contextToken":"Tok3nFromLogin"})"});
    ScriptedAnswer deletion(status, answer.toStdString());
    deletion.closeWithoutAnswer = hangUp;
    server.Answer("DELETE", kCartTarget, deletion);
    ShopWindow window(server);
    window.activityLog->setPlainText(QStringLiteral("previous operation"));
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    OrderedDesktop desktop(prompts);

    DeleteCart(window.form, prompts, desktop, window.work);

    QStringList expected = LoginLines(server);
    expected << QStringLiteral("Step 3a - URL: [%1/store-api/checkout/cart]")
                    .arg(QString::fromStdString(server.BaseAddress()))
             << tail;
    // The tail is one list entry holding several lines. Joining and splitting again gives one
    // entry per line, so that a mismatch is reported at the line where it occurs.
    QCOMPARE(LogOf(window).split(QStringLiteral("\r\n")),
             QStringList(Lines(expected).split(QStringLiteral("\r\n"))));

    const std::vector<RecordedRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 2u);
    QCOMPARE(requests[1].method, std::string("DELETE"));
    QCOMPARE(requests[1].target, std::string(kCartTarget));
    // The log masks the token, so the recorded request is the place to see that the one from the
    // login answer was really passed on.
    QCOMPARE(requests[1].Header("sw-context-token"), std::string("Tok3nFromLogin"));
    QCOMPARE(requests[1].Header("sw-access-key"), std::string("SWSCKEY123"));
    // The deletion has a handle and so a connection of its own.
    QVERIFY(requests[1].connection != requests[0].connection);

    if (succeeds) {
      QCOMPARE(desktop.opened,
               QStringList{QString::fromStdString(server.BaseAddress()) + QStringLiteral("checkout")});
      // One box, the confirmation, had been shown when the browser was asked to open; the success
      // notice must come after that, as the second.
      QCOMPARE(desktop.boxesBeforeOpening, std::vector<std::size_t>{1});
      QCOMPARE(prompts.Shown().size(), 2u);
      const Prompt& notice = prompts.Shown().back();
      QCOMPARE(notice.icon, PromptIcon::Information);
      QCOMPARE(notice.buttons, PromptButtons::Ok);
      QCOMPARE(notice.caption, QStringLiteral("Warenkorb erfolgreich gelöscht!"));
      QCOMPARE(notice.text, QStringLiteral("Ihr Warenkorb wurde erfolgreich gelöscht!"));
      QVERIFY(notice.topmost);
    } else {
      QVERIFY(desktop.opened.isEmpty());
      // A failure also ends in a second box, so the user always learns how a confirmed deletion
      // went in these cases.
      QCOMPARE(prompts.Shown().size(), 2u);
      const Prompt& notice = prompts.Shown().back();
      QCOMPARE(notice.icon, PromptIcon::Error);
      QCOMPARE(notice.buttons, PromptButtons::Ok);
      QCOMPARE(notice.caption, QStringLiteral("Warenkorb nicht gelöscht"));
      QCOMPARE(notice.text, whatFailed);
      QVERIFY(notice.topmost);
    }
  }

  // Cancels during the second request. The server holds back its answer to the DELETE, so
  // DeleteCart stays busy while its event loop runs the poll timer, which clicks the progress
  // window's cancel button. Afterwards the log ends with the cancel line, the confirmation is
  // still the only box and no browser opens.
  void aCancelWhileTheCartIsEmptiedShowsNoBox() {
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, R"({"contextToken":"Tok3nFromLogin"})"});
    ScriptedAnswer held(204);
    held.held = true;
    server.Answer("DELETE", kCartTarget, held);
    ShopWindow window(server);
    window.window.show();
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    RecordingDesktop desktop;
    QString shownStep;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      QWidget* shown = shop_progress_window::Shown();
      // Two recorded requests mean that the DELETE has arrived, so the click cannot hit the login.
      // The empty shownStep lets the click happen only once, though the timer keeps firing.
      if (shown != nullptr && shownStep.isEmpty() && server.Requests().size() == 2) {
        shownStep = shop_progress_window::Step(shown);
        shop_progress_window::CancelButton(shown)->click();
      }
    });
    poll.start(20);
    // A way out if the cancel never takes effect: after 20 seconds the held answer is released, so
    // the test fails at its checks instead of hanging.
    QTimer::singleShot(20000, &window.window, [&server] { server.ReleaseHeldAnswers(); });

    DeleteCart(window.form, prompts, desktop, window.work);

    QCOMPARE(shownStep, QStringLiteral("Der Warenkorb im Webshop wird geleert …"));
    QStringList expected = LoginLines(server);
    expected << QStringLiteral("Step 3a - URL: [%1/store-api/checkout/cart]")
                    .arg(QString::fromStdString(server.BaseAddress()))
             << QStringLiteral("Cancelled by the user");
    QCOMPARE(LogOf(window), Lines(expected));
    QCOMPARE(prompts.Shown().size(), 1u);
    QVERIFY(desktop.opened.isEmpty());
  }

  // Newer shops send the token only in a header of the login answer.
  void aTokenOnlyInTheLoginAnswersHeaderIsSentOn() {
    TestHttpsServer server;
    // The body is empty, so the header is the only place the token can come from.
    server.Answer("POST", kLoginTarget, {200, "", {"sw-context-token: HeaderTok3n"}});
    server.Answer("DELETE", kCartTarget, {204});
    ShopWindow window(server);
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    RecordingDesktop desktop;

    DeleteCart(window.form, prompts, desktop, window.work);

    QStringList expected = LoginLines(server);
    expected << QStringLiteral("Step 3a - URL: [%1/store-api/checkout/cart]")
                    .arg(QString::fromStdString(server.BaseAddress()))
             << QStringLiteral("Step 6: response from server obtained")
             << QStringLiteral("Step 7: delete cart [successful]");
    QCOMPARE(LogOf(window), Lines(expected));
    const std::vector<RecordedRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 2u);
    QCOMPARE(requests[1].Header("sw-context-token"), std::string("HeaderTok3n"));
    QCOMPARE(prompts.Shown().back().caption, QStringLiteral("Warenkorb erfolgreich gelöscht!"));
  }

  void aFailedLoginSendsNoDeletion() {
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {401, R"({"errors":[]})"});
    // The DELETE would succeed if it were sent, so the single recorded request below shows that
    // the failed login alone ended the operation.
    server.Answer("DELETE", kCartTarget, {204});
    ShopWindow window(server);
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    RecordingDesktop desktop;

    DeleteCart(window.form, prompts, desktop, window.work);

    QCOMPARE(LogOf(window),
             Lines({QStringLiteral("Step 1: Auth to webshop [failed - http 401]"), LoginLines(server).at(1),
                    QStringLiteral("Step 2: checking response [error - http 401]"),
                    QStringLiteral("[{\"errors\":[]}]")}));
    QCOMPARE(server.Requests().size(), 1u);
    QCOMPARE(prompts.Shown().size(), 2u);
    // A failed login ends in a warning, while a failed deletion ends in an error box.
    QCOMPARE(prompts.Shown().back().icon, PromptIcon::Warning);
    QVERIFY(desktop.opened.isEmpty());
  }

  void aSlashAtTheEndOfTheShopAddressIsKept() {
    TestHttpsServer server;
    // The path is appended to the address as entered: with the extra slash, "/" and
    // "/store-api/..." give "//store-api/...". The server is scripted for exactly these targets,
    // so a tidied address would miss them.
    server.Answer("POST", "//store-api/account/login", {200, R"({"contextToken":""})"});
    server.Answer("DELETE", "//store-api/checkout/cart", {204});
    ShopWindow window(server);
    window.shopAddress->setText(window.shopAddress->text() + QLatin1Char('/'));
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    RecordingDesktop desktop;

    DeleteCart(window.form, prompts, desktop, window.work);

    QStringList expected = LoginLines(server, QStringLiteral("/"));
    expected << QStringLiteral("Step 3a - URL: [%1//store-api/checkout/cart]")
                    .arg(QString::fromStdString(server.BaseAddress()))
             << QStringLiteral("Step 6: response from server obtained")
             << QStringLiteral("Step 7: delete cart [successful]");
    QCOMPARE(LogOf(window), Lines(expected));
    QCOMPARE(desktop.opened,
             QStringList{QString::fromStdString(server.BaseAddress()) + QStringLiteral("/checkout")});
    // An empty token still goes out as an empty header.
    const std::vector<RecordedRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 2u);
    // Presence is checked apart from the value, since an absent header must not pass for an empty
    // one.
    QVERIFY(requests[1].HasHeader("sw-context-token"));
    QCOMPARE(requests[1].Header("sw-context-token"), std::string());
  }
};

QTEST_MAIN(CartDeletionTest)
#include "CartDeletionTest.moc"
