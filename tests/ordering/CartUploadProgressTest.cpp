/*
 * Drives the upload with its real background work against a local HTTPS server and checks that the
 * window stays alive and locked while it waits. A poll timer plays the user: it fires inside the
 * event loop that runs during Upload, looks at the progress window and presses Escape or the
 * cancel button. Held answers keep the upload at a known point until the timer has looked. A
 * cancel counts during the login, but no longer once the articles have left.
 */
#include <ScriptedScannerLibrary.h>
#include <ShopProgressWindow.h>

#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <map>

#include "UploadWindow.h"

namespace {

using Record = ScriptedScannerLibrary::Record;
namespace progress = shop_progress_window;

constexpr int kPollMilliseconds = 20;
const QString kAwaitingAnswer =
    QStringLiteral("Die Artikel sind gesendet. Warten auf die Antwort des Webshops …");
// A broken run lets the held answers go after this, so that it fails instead of hanging.
constexpr int kGiveUpMilliseconds = 20000;

// The window's controls; the progress window is a window of its own.
std::map<QWidget*, bool> EnabledStates(const QWidget& window) {
  std::map<QWidget*, bool> states;
  // Direct children are enough, because a disabled widget disables its own children too.
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) {
      states[child] = child->isEnabled();
    }
  }
  return states;
}

// Tells whether the window is locked as a whole; one enabled control is enough for false.
bool NoneEnabled(const QWidget& window) {
  for (const auto& [child, enabled] : EnabledStates(window)) {
    if (enabled) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The cart upload with the window's real background work: the shop's answer
// is held back while the test acts as the user.
class CartUploadProgressTest : public QObject {
  Q_OBJECT

 private:
  struct Setup {
    Setup() {
      // The first barcode carries its quantity in the last five digits, 00005; the second has none
      // and counts as 1.
      library.SetRecords({Record::Text("123456700005"), Record::Text("7654321")});
      window.link.ListBarcodes(ListingMode::StartUp);
      // Drops the calls made by the listing, so that any call recorded later comes from the
      // upload.
      library.ForgetCalls();
      // A few lines high, so that the log has to scroll to its newest line.
      window.shop.activityLog->setFixedHeight(70);
      window.shop.window.show();
      // The window as context cancels the shot when the window is destroyed, which happens before
      // the server goes, so the captured server is still there whenever this fires.
      QTimer::singleShot(kGiveUpMilliseconds, &window.shop.window, [this] { server.ReleaseHeldAnswers(); });
    }

    void UploadWithYes() {
      window.prompts.QueueAnswer(PromptAnswer::Yes);
      window.Upload();
    }

    // The window is built from server and library and so comes after them. The timer is last and
    // is destroyed first, so it cannot fire into a half-destroyed Setup.
    TestHttpsServer server;
    ScriptedScannerLibrary library;
    UploadWindow window{server, library};
    QTimer poll;
  };

 private slots:
  void whileTheShopsAnswerIsAwaitedTheWindowLivesAndCannotCancel() {
    Setup setup;
    setup.server.Answer("POST", kLoginTarget, {200, std::string(R"({"contextToken":")") + kToken + "\"}"});
    setup.server.Answer("GET", kCartTarget, {200, R"({"lineItems":[]})"});
    ScriptedAnswer held(200, R"({"lineItems":[]})");
    // Only the answer to the line items is held; login and cart reading pass at once, so the
    // upload gets as far as sending.
    held.held = true;
    setup.server.Answer("POST", kLineItemTarget, held);
    const std::map<QWidget*, bool> enabledBefore = EnabledStates(setup.window.shop.window);

    int ticksWhilePending = 0;
    QString shownStep;
    bool cancelOffered = true;
    bool controlsLocked = false;
    connect(&setup.poll, &QTimer::timeout, [&] {
      // Login, cart and line items make three requests, so from here on the order has reached the
      // server. Ticks counted now prove that the event loop keeps running.
      if (setup.server.Requests().size() == 3) {
        ++ticksWhilePending;
      }
      QWidget* shown = progress::Shown();
      // Acts once only, as a filled shownStep marks the work as done, and waits for the step whose
      // text begins with "Die", the one after sending.
      if (shown == nullptr || !shownStep.isEmpty() ||
          !progress::Step(shown).startsWith(QStringLiteral("Die"))) {
        return;
      }
      shownStep = progress::Step(shown);
      cancelOffered = progress::CancelButton(shown)->isEnabled();
      controlsLocked = NoneEnabled(setup.window.shop.window);
      // The user tries anyway: the order has left, so neither counts.
      progress::CancelButton(shown)->click();
      QTest::keyClick(shown, Qt::Key_Escape);
      // Must come last: the states above have to be read while the answer is still pending.
      setup.server.ReleaseHeldAnswers();
    });
    setup.poll.start(kPollMilliseconds);

    setup.UploadWithYes();
    setup.poll.stop();

    QVERIFY(ticksWhilePending > 0);
    QCOMPARE(shownStep, kAwaitingAnswer);
    QVERIFY(!cancelOffered);
    QVERIFY(controlsLocked);
    // The controls return to their former states, so one that was disabled before is not enabled
    // by the unlocking.
    QCOMPARE(EnabledStates(setup.window.shop.window), enabledBefore);
    // The progress window may go a little later than Upload returns, so this keeps the event loop
    // turning while it checks.
    QTRY_COMPARE(progress::Shown(), nullptr);

    // The log reads exactly as the line table has it, and shows its newest line.
    QStringList expected = setup.window.LoginLines();
    // The heading of the cart table ends the log without lines or a total, because the scripted
    // answer holds an empty cart.
    expected << QStringLiteral("Step 4: reading the cart [successful - 0 lines]")
             << QStringLiteral("Loading scanned products:")
             << QStringLiteral(" [1]123456700005 -> gültiger Scan (12-stellig)")
             << QStringLiteral(" [2]7654321 -> gültiger Scan (7-stellig) | Menge 1")
             << QStringLiteral("Step 5: building payload...")
             << QStringLiteral(R"({"items":[{"quantity":5,"sku":"1234567","type":"product"},)"
                               R"({"quantity":1,"sku":"7654321","type":"product"}]})")
             << QStringLiteral("Step 5: upload scans to webshop...")
             << QStringLiteral("Step 6: response from server obtained")
             << QStringLiteral(R"([{"lineItems":[]}])") << QStringLiteral("Step 7: add to cart [successful]")
             << QStringLiteral("Cart: article | label | quantity | unit price | line total");
    QCOMPARE(setup.window.Log(), Lines(expected));
    const QScrollBar* scrollBar = setup.window.shop.activityLog->verticalScrollBar();
    // Without something to scroll, value and maximum would both be 0 and the next check would
    // prove nothing.
    QVERIFY(scrollBar->maximum() > 0);
    QCOMPARE(scrollBar->value(), scrollBar->maximum());

    QCOMPARE(setup.server.Requests().size(), 3u);
    QCOMPARE(setup.window.prompts.Shown().back().caption, QStringLiteral("Scans erfolgreich übertragen!"));
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
  }

  // Button and Escape key must have the same effect.
  void aCancelDuringTheLoginSendsNothingAndErasesNothing_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("Escape") << true;
  }

  void aCancelDuringTheLoginSendsNothingAndErasesNothing() {
    QFETCH(bool, byEscape);
    Setup setup;
    ScriptedAnswer held(200, std::string(R"({"contextToken":")") + kToken + "\"}");
    // The test never releases this answer itself, so Upload can return early only through the
    // cancel.
    held.held = true;
    setup.server.Answer("POST", kLoginTarget, held);
    // Scripted although no such request is expected; a wrongly sent order would show in the
    // request count below.
    setup.server.Answer("POST", kLineItemTarget, {200, R"({"lineItems":[]})"});
    const QStringList rowsBefore = setup.window.Rows();

    QString shownStep;
    connect(&setup.poll, &QTimer::timeout, [&] {
      QWidget* shown = progress::Shown();
      // Waits until the login request has arrived, so that the cancel hits a request under way.
      if (shown == nullptr || !shownStep.isEmpty() || setup.server.Requests().empty()) {
        return;
      }
      shownStep = progress::Step(shown);
      if (byEscape) {
        QTest::keyClick(shown, Qt::Key_Escape);
      } else {
        progress::CancelButton(shown)->click();
      }
    });
    setup.poll.start(kPollMilliseconds);

    setup.UploadWithYes();
    setup.poll.stop();

    QCOMPARE(shownStep, QStringLiteral("Anmeldung beim Webshop …"));
    const QStringList login = setup.window.LoginLines();
    QCOMPARE(setup.window.Log(),
             Lines({QStringLiteral("Step 1: Auth to webshop [failed - cancelled by the user]"), login[1],
                    QStringLiteral("Cancelled by the user")}));
    // Only the login went out, neither the cart reading nor the line items.
    QCOMPARE(setup.server.Requests().size(), 1u);
    QCOMPARE(setup.window.prompts.Shown().size(), 1u);
    QVERIFY(setup.window.desktop.opened.isEmpty());
    // Erasing would need a call to the scanner library, so an empty list shows that the scans were
    // left alone.
    QVERIFY(setup.library.Calls().empty());
    QCOMPARE(setup.window.Rows(), rowsBefore);
  }
};

QTEST_MAIN(CartUploadProgressTest)
#include "CartUploadProgressTest.moc"
