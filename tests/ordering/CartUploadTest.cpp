/*
 * Checks the cart upload against a scripted scanner library and a scripted HTTPS server, so that
 * each answer of the shop and each state of the scanner can be set exactly. A Setup logs the
 * customer in, lists the given records and forgets the library calls made so far; the test then
 * scripts the shop's answer, uploads with Yes and compares the log, the requests, the boxes, the
 * library calls and the list rows. The common rule behind the cases is that the scanner is cleared
 * only after a readable 200 answer without problems, and only while it still holds what was
 * listed.
 */
#include <ScriptedScannerLibrary.h>

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "UploadWindow.h"

namespace {

// Each line as expected, where "{words}" stands for any text of the transfer library.
bool LinesMatch(const QStringList& lines, const QStringList& expected) {
  // Compared first, because the loop indexes both lists with the same counter; a missing or extra
  // line is a mismatch.
  if (lines.size() != expected.size()) {
    return false;
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Splitting at the placeholder leaves the fixed parts, which are escaped and joined with ".+".
    // "[error] ({words})" thus accepts any text between the parentheses but not an empty pair, and
    // a line without the placeholder must match exactly.
    const QStringList parts = expected[i].split(QStringLiteral("{words}"));
    QStringList escaped;
    for (const QString& part : parts) {
      escaped.append(QRegularExpression::escape(part));
    }
    // Anchored so that a line with additional text before or after the expected one does not
    // match.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(escaped.join(QStringLiteral(".+"))));
    if (!pattern.match(lines[i]).hasMatch()) {
      return false;
    }
  }
  return true;
}

using Record = ScriptedScannerLibrary::Record;
using Records = std::vector<Record>;

// The worked example of the classification, and an article number with a
// byte outside ASCII as the scanner stores it (0xC4, shown as "Ä").
std::vector<Record> ExampleRecords() {
  // Twelve characters are a seven-character article and a five-character quantity, seven are an
  // article with quantity 1, and five are rejected. Article 1234567 occurs three times, as 5, 10
  // and 1. In 98765430A002 the quantity part 0A002 is no number and counts as 0. The last literal
  // is split because B to F are hexadecimal digits and would otherwise be taken into the \xC4
  // escape.
  return {Record::Text("123456700005"),
          Record::Text("7654321"),
          Record::Text("12345"),
          Record::Text("123456700010"),
          Record::Text("1234567"),
          Record::Text("98765430A002"),
          Record::Text("\xC4"
                       "BCDEFG")};
}

// The list after the start-up listing. Its heading says "gescannt"; a list read again after an
// upload says "ausgelesen", so comparing with these rows also shows that no new listing took
// place.
const QStringList kExampleRows = {QStringLiteral("7 Barcode(s) gescannt:"),
                                  QStringLiteral("123456700005"),
                                  QStringLiteral("7654321"),
                                  QStringLiteral("12345"),
                                  QStringLiteral("123456700010"),
                                  QStringLiteral("1234567"),
                                  QStringLiteral("98765430A002"),
                                  QStringLiteral("ÄBCDEFG")};

// The numbers in brackets start at 1 and count rejected scans too. Seven-character scans show
// their implied quantity, while twelve-character ones carry it in the barcode. Scan 6 is logged as
// valid although its quantity comes out as 0.
const QStringList kExampleLogLines = {QStringLiteral("Loading scanned products:"),
                                      QStringLiteral(" [1]123456700005 -> gültiger Scan (12-stellig)"),
                                      QStringLiteral(" [2]7654321 -> gültiger Scan (7-stellig) | Menge 1"),
                                      QStringLiteral(" [3]12345 -> ungültiger Scan (5-stellig)"),
                                      QStringLiteral(" [4]123456700010 -> gültiger Scan (12-stellig)"),
                                      QStringLiteral(" [5]1234567 -> gültiger Scan (7-stellig) | Menge 1"),
                                      QStringLiteral(" [6]98765430A002 -> gültiger Scan (12-stellig)"),
                                      QStringLiteral(" [7]ÄBCDEFG -> gültiger Scan (7-stellig) | Menge 1")};

// Compares field by field, so a failure names the field that differs. A failed QCOMPARE returns
// from this helper only: the test is marked as failed, but the caller's remaining checks still
// run.
void VerifyPrompt(const Prompt& shown, const Prompt& expected) {
  QCOMPARE(shown.icon, expected.icon);
  QCOMPARE(shown.buttons, expected.buttons);
  QCOMPARE(shown.caption, expected.caption);
  QCOMPARE(shown.text, expected.text);
  QCOMPARE(shown.topmost, expected.topmost);
}

// The first box of an upload. Only Yes starts it, and the text already announces that the scans
// will be deleted.
const Prompt kConfirmation{PromptIcon::Question, PromptButtons::YesNoCancel,
                           QStringLiteral("Scans an den Webshop-Warenkorb übergeben?"),
                           QStringLiteral("Daten an den Webshop übertragen und Scans löschen?"), true};
const QString kSuccessText = QStringLiteral(
    "Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\nBarcodes werden vom Scanner gelöscht...");
// The same when the shop's answer was a cart: its line sums it up.
QString WithEmptyCart(const QString& text) {
  // Works on a copy, since replace() changes the string in place. The cart line goes between the
  // first sentence and the note about erasing; a text without that passage would come back
  // unchanged.
  return QString(text).replace(QStringLiteral("übergeben!\r\n\r\n"),
                               QStringLiteral("übergeben!\r\n\r\nIm Warenkorb: 0 Positionen\r\n\r\n"));
}
// After an upload of the example, whose one rejected row is erased unsent.
const Prompt kSuccessNotice{
    PromptIcon::Information, PromptButtons::Ok, QStringLiteral("Scans erfolgreich übertragen!"),
    kSuccessText + QStringLiteral("\r\n\r\n1 Scan wurde nicht erkannt (\"ungültiger Scan\") und nicht "
                                  "übertragen; das Scan-Protokoll bewahrt ihn auf."),
    true};

// The test server has no cart to read.
const QString kNoCart = QStringLiteral("Step 4: reading the cart [error - http 404]");
// Logged when the cart, read once more after a doubtful outcome, cannot settle it. On a server
// without a scripted cart it follows a second kNoCart line.
const QString kUnsettled = QStringLiteral("The cart does not tell what the shop took: the scans stay unsure");
// Heading of the table logged when the answer could be read as a cart. With an empty list of line
// items no row follows it.
const QString kTableHeading = QStringLiteral("Cart: article | label | quantity | unit price | line total");

// For the outcomes in which the line items went out but no answer of the shop itself came back: a
// gateway status 502 or 504, a connection dropped after the body, or silence. Sending again could
// order twice, hence a warning that asks to check the cart first.
const Prompt kAnswerMissing{
    PromptIcon::Warning, PromptButtons::Ok, QStringLiteral("Antwort des Webshops fehlt"),
    QStringLiteral(
        "Die Artikel wurden an den Webshop gesendet, aber seine Antwort ist ausgeblieben. "
        "Möglicherweise hat der Webshop die Artikel bereits in den Warenkorb gelegt.\r\n\r\n"
        "Bitte prüfen Sie den Warenkorb im Browser, bevor Sie die Scans erneut senden. Der Scanner "
        "wurde nicht gelöscht."),
    true};

// What the scripted scanner does between the listing and the end of the upload: hold the same
// records, hold one more, fail when counted, or fail when cleared.
enum class AfterListing { Nothing, NewScan, CountFails, ErasingFails };

// How the shop treats the line-item request.
enum class Delivery { Answer, ConnectionClosed, HangUpAfterBody, NoAnswer };

}  // namespace

// QTest stores the columns as QVariant, so these types must be known to the meta-type system. The
// macro specialises a Qt template and therefore stands outside the unnamed namespace and before
// the first use in a data function.
Q_DECLARE_METATYPE(AfterListing)
Q_DECLARE_METATYPE(Delivery)
Q_DECLARE_METATYPE(Records)

class CartUploadTest : public QObject {
  Q_OBJECT

 private:
  // A customer of the shop with the scanner's barcodes listed as at start-up.
  struct Setup {
    // The listing runs before ForgetCalls(), so Calls() later holds only what the upload asked of
    // the scanner. The text put into the log shows whether an upload replaced it or, after No or
    // Cancel, left it alone.
    explicit Setup(std::vector<Record> records) {
      server.Answer("POST", kLoginTarget, {200, std::string(R"({"contextToken":")") + kToken + "\"}"});
      library.SetRecords(std::move(records));
      window.link.ListBarcodes(ListingMode::StartUp);
      library.ForgetCalls();
      window.shop.activityLog->setPlainText(QStringLiteral("previous operation"));
    }

    // Queues just the answer to the confirmation. It has to be queued before Upload(), which asks
    // during the call.
    void UploadWithYes() {
      window.prompts.QueueAnswer(PromptAnswer::Yes);
      window.Upload();
    }

    // The window refers to the server and the library, so it is declared after them: it is created
    // last and destroyed first.
    TestHttpsServer server;
    ScriptedScannerLibrary library;
    UploadWindow window{server, library};
  };

 private slots:
  void anAnswerOtherThanYesChangesNothing_data() {
    QTest::addColumn<PromptAnswer>("answer");
    QTest::newRow("No") << PromptAnswer::No;
    QTest::newRow("Cancel") << PromptAnswer::Cancel;
  }

  // The confirmation comes before everything else: after No or Cancel there is no request, no
  // library call, no browser page, and both the log and the list are as they were.
  void anAnswerOtherThanYesChangesNothing() {
    QFETCH(PromptAnswer, answer);
    Setup setup(ExampleRecords());
    setup.window.prompts.QueueAnswer(answer);

    setup.window.Upload();

    QCOMPARE(setup.window.prompts.Shown().size(), 1u);
    VerifyPrompt(setup.window.prompts.Shown().front(), kConfirmation);
    QVERIFY(setup.server.Requests().empty());
    QCOMPARE(setup.window.Log(), QStringLiteral("previous operation"));
    QVERIFY(setup.window.desktop.opened.isEmpty());
    QVERIFY(setup.library.Calls().empty());
    QCOMPARE(setup.window.Rows(), kExampleRows);
  }

  void theSuccessPathSendsOpensCheckoutAndErases_data() {
    QTest::addColumn<bool>("sumUp");
    QTest::addColumn<QString>("slash");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("loggedBody");

    // One item per article: 1234567 gets 5 + 10 + 1 = 16. The rejected 12345 is missing, while
    // 9876543 is sent although its quantity is 0.
    const QByteArray summed =
        R"({"items":[{"quantity":16,"sku":"1234567","type":"product"},)"
        R"({"quantity":1,"sku":"7654321","type":"product"},{"quantity":0,"sku":"9876543","type":"product"},)"
        R"({"quantity":1,"sku":"ÄBCDEFG","type":"product"}]})";
    // One item for each valid scan, in the order of scanning, so 1234567 appears three times with
    // 5, 10 and 1.
    const QByteArray unsummed =
        R"({"items":[{"quantity":5,"sku":"1234567","type":"product"},)"
        R"({"quantity":1,"sku":"7654321","type":"product"},{"quantity":10,"sku":"1234567","type":"product"},)"
        R"({"quantity":1,"sku":"1234567","type":"product"},{"quantity":0,"sku":"9876543","type":"product"},)"
        R"({"quantity":1,"sku":"ÄBCDEFG","type":"product"}]})";
    // The log shows the body's bytes in the ANSI code page, not decoded as UTF-8.
    const auto logged = [](const QByteArray& body) {
      // "Ä" is the two bytes 0xC3 0x84 in UTF-8, which the code page shows as two characters, "Ã"
      // and "„".
      return QString::fromUtf8(body).replace(QStringLiteral("Ä"), QStringLiteral("Ã„"));
    };
    QTest::newRow("summed") << true << QString() << summed << logged(summed);
    QTest::newRow("not summed") << false << QString() << unsummed << logged(unsummed);
    // The slash typed after the address stays in the request paths, so the test puts it in front
    // of the scripted targets as well.
    QTest::newRow("address ending in a slash") << true << QStringLiteral("/") << summed << logged(summed);
  }

  // Follows one good upload from end to end: the complete log, the three requests with their
  // headers, the checkout page, the notice, and the exact sequence of library calls up to the new,
  // empty list.
  void theSuccessPathSendsOpensCheckoutAndErases() {
    QFETCH(bool, sumUp);
    QFETCH(QString, slash);
    QFETCH(QByteArray, body);
    QFETCH(QString, loggedBody);
    Setup setup(ExampleRecords());
    const std::string target = slash.toStdString() + kLineItemTarget;
    // Scripted again because the answer given in Setup is for the path without the slash.
    setup.server.Answer("POST", slash.toStdString() + kLoginTarget,
                        {200, std::string(R"({"contextToken":")") + kToken + "\"}"});
    // The bytes 0xC3 0xBC are "ü" in UTF-8 and appear in the log as "Ã¼". The line item has only a
    // label; with this answer neither the cart table nor the line "Im Warenkorb" is expected.
    setup.server.Answer("POST", target, {200, "{\"lineItems\":[{\"label\":\"Zahnb\xC3\xBCrste\"}]}"});
    setup.window.shop.shopAddress->setText(setup.window.shop.shopAddress->text() + slash);
    setup.window.sumUp->setChecked(sumUp);

    setup.UploadWithYes();

    // The whole log is compared, not a part of it, so the text left there by Setup must be gone.
    // The failed reading of the cart is only a line in it and does not stop the upload.
    QStringList expected = setup.window.LoginLines();
    expected << kNoCart << kExampleLogLines << QStringLiteral("Step 5: building payload...") << loggedBody
             << QStringLiteral("Step 5: upload scans to webshop...")
             << QStringLiteral("Step 6: response from server obtained")
             << QStringLiteral("[{\"lineItems\":[{\"label\":\"ZahnbÃ¼rste\"}]}]")
             << QStringLiteral("Step 7: add to cart [successful]");
    QCOMPARE(setup.window.Log().split(QStringLiteral("\r\n")), expected);

    // The cart is read between the login and the line items.
    const std::vector<RecordedRequest> requests = setup.server.Requests();
    // Login, cart, line items. The later indexes rely on this count.
    QCOMPARE(requests.size(), 3u);
    QCOMPARE(requests[1].method, std::string("GET"));
    QCOMPARE(requests[1].target, slash.toStdString() + kCartTarget);
    QCOMPARE(requests[1].Header("sw-context-token"), std::string(kToken));
    QCOMPARE(requests[2].method, std::string("POST"));
    QCOMPARE(requests[2].target, target);
    QCOMPARE(QByteArray::fromStdString(requests[2].body), body);
    QCOMPARE(requests[2].Header("sw-context-token"), std::string(kToken));
    QCOMPARE(requests[2].Header("sw-access-key"), std::string("SWSCKEY123"));
    QCOMPARE(requests[2].Header("Content-Type"), std::string("application/json"));

    QCOMPARE(setup.window.desktop.opened,
             QStringList{setup.window.shop.shopAddress->text() + QStringLiteral("checkout")});
    QCOMPARE(setup.window.prompts.Shown().size(), 2u);
    VerifyPrompt(setup.window.prompts.Shown()[1], kSuccessNotice);
    // The scanner is read in full, found to hold what was sent, counted once
    // more, erased and listed again.
    QCOMPARE(setup.library.Calls(),
             (std::vector<std::string>{
                 "CountStoredBarcodes()", "QueryDeviceStatus()", "ReadDeviceIdentity(9)", "QueryTextMode()",
                 "QueryTrailerMode()", "ReadBarcodeRecord(0, 2501)", "ReadBarcodeRecord(1, 2501)",
                 "ReadBarcodeRecord(2, 2501)", "ReadBarcodeRecord(3, 2501)", "ReadBarcodeRecord(4, 2501)",
                 "ReadBarcodeRecord(5, 2501)", "ReadBarcodeRecord(6, 2501)", "ReadBarcodeRecord(7, 2501)",
                 "CountStoredBarcodes()", "ClearStoredBarcodes()", "CountStoredBarcodes()",
                 "QueryDeviceStatus()"}));
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
  }

  // Neither an empty scanner nor one with only rejected scans is a special case: the upload still
  // posts a list, reports success and clears the scanner.
  void nothingToOrderStillSendsAnEmptyListAndErases_data() {
    QTest::addColumn<Records>("records");
    QTest::addColumn<QStringList>("logLines");
    QTest::addColumn<QString>("notice");
    QTest::newRow("empty scanner") << Records{} << QStringList{QStringLiteral("Loading scanned products:")}
                                   << WithEmptyCart(kSuccessText);
    // An empty record is a scan as well. It is rejected with length 0, and with 12345 it makes
    // two, which calls for the plural wording of the notice.
    QTest::newRow("only rejected scans")
        << Records{Record::Text("12345"), Record::Text("")}
        << QStringList{QStringLiteral("Loading scanned products:"),
                       QStringLiteral(" [1]12345 -> ungültiger Scan (5-stellig)"),
                       QStringLiteral(" [2] -> ungültiger Scan (0-stellig)")}
        << WithEmptyCart(kSuccessText) +
               QStringLiteral(
                   "\r\n\r\n2 Scans wurden nicht erkannt (\"ungültiger Scan\") und nicht übertragen; "
                   "das Scan-Protokoll bewahrt sie auf.");
  }

  // The answer has both "lineItems" and "errors", so it is read as a cart: the table heading is
  // logged and the notice contains the line with 0 Positionen.
  void nothingToOrderStillSendsAnEmptyListAndErases() {
    QFETCH(Records, records);
    QFETCH(QStringList, logLines);
    QFETCH(QString, notice);
    Setup setup(records);
    setup.server.Answer("POST", kLineItemTarget, {200, R"({"lineItems":[],"errors":[]})"});

    setup.UploadWithYes();

    QStringList expected = setup.window.LoginLines();
    expected << kNoCart << logLines << QStringLiteral("Step 5: building payload...")
             << QStringLiteral(R"({"items":[]})") << QStringLiteral("Step 5: upload scans to webshop...")
             << QStringLiteral("Step 6: response from server obtained")
             << QStringLiteral(R"([{"lineItems":[],"errors":[]}])")
             << QStringLiteral("Step 7: add to cart [successful]") << kTableHeading;
    QCOMPARE(setup.window.Log().split(QStringLiteral("\r\n")), expected);
    QCOMPARE(setup.server.Requests().size(), 3u);
    // The request is made even without anything to order; its items list is empty rather than left
    // out.
    QCOMPARE(setup.server.Requests()[2].body, std::string(R"({"items":[]})"));
    QCOMPARE(setup.window.desktop.opened.size(), 1);
    QCOMPARE(setup.window.prompts.Shown().size(), 2u);
    QCOMPARE(setup.window.prompts.Shown()[1].text, notice);
    // Exactly one clearing, so a repeated one would fail as well as a missing one.
    const auto& calls = setup.library.Calls();
    QCOMPARE(std::count(calls.begin(), calls.end(), "ClearStoredBarcodes()"), 1);
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
  }

  // Here "tail" is what the log holds after the line announcing the upload. Two groups exist:
  // refusals, where the scans simply stay on the scanner, and outcomes without the shop's own
  // answer, which add the warning and another reading of the cart.
  void anyOtherOutcomeLeavesTheScannerAlone_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Delivery>("delivery");
    QTest::addColumn<QStringList>("tail");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    const QString failed = QStringLiteral("Übertragung fehlgeschlagen");
    const QString scansKept = QStringLiteral("\r\n\r\nDie Scans bleiben auf dem Scanner.");
    const QString answerMissing = QStringLiteral(
        "No answer after the line items were sent: the shop may have taken them; check the cart before "
        "sending again");
    // The cart, read once more, cannot settle it: this server has none.
    const QStringList unsettled = {kNoCart, kUnsettled};
    // The three parts in log order: the failed answer, the warning, and the cart that could not
    // settle it. The row for the dropped connection extends only the first line.
    const QStringList noAnswer =
        QStringList{QStringLiteral("Step 5: checking response from webshop[error]"), answerMissing} +
        unsettled;
    // Only status 200 counts as accepted. Another status of the 2xx range is treated as a refusal
    // even when its body looks like a cart.
    QTest::newRow("201") << 201 << QByteArray(R"({"lineItems":[]})") << Delivery::Answer
                         << QStringList{QStringLiteral("Step 5: checking response [error - http 201]"),
                                        QStringLiteral(R"([{"lineItems":[]}])")}
                         << failed
                         << QStringLiteral("Der Webshop hat die Anfrage mit dem Status 201 abgelehnt.") +
                                scansKept;
    // The brackets are put around the answer by the log, so an empty body appears as "[]".
    QTest::newRow("204") << 204 << QByteArray() << Delivery::Answer
                         << QStringList{QStringLiteral("Step 5: checking response [error - http 204]"),
                                        QStringLiteral("[]")}
                         << failed
                         << QStringLiteral("Der Webshop hat die Anfrage mit dem Status 204 abgelehnt.") +
                                scansKept;
    // The same detail is shown in two ways: the log has the raw bytes of "ü" as two characters,
    // while the box decodes them as UTF-8.
    QTest::newRow("400")
        << 400 << QByteArray("{\"errors\":[{\"detail\":\"Ung\xC3\xBCltig\"}]}") << Delivery::Answer
        << QStringList{QStringLiteral("Step 5: checking response [error - http 400]"),
                       QStringLiteral("[{\"errors\":[{\"detail\":\"UngÃ¼ltig\"}]}]")}
        << failed
        << QStringLiteral("Der Webshop hat die Anfrage mit dem Status 400 abgelehnt: Ungültig") + scansKept;
    // The body is no JSON with a detail, so the box gives only the status, and the text itself
    // appears just in the log.
    QTest::newRow("500") << 500 << QByteArray("down") << Delivery::Answer
                         << QStringList{QStringLiteral("Step 5: checking response [error - http 500]"),
                                        QStringLiteral("[down]")}
                         << failed
                         << QStringLiteral("Der Webshop hat die Anfrage mit dem Status 500 abgelehnt.") +
                                scansKept;
    // A gateway that gave up may leave the shop adding the articles.
    for (const int gatewayStatus : {502, 504}) {
      // Both statuses get the warning about a missing answer instead of the refusal box, although
      // an HTTP answer did arrive.
      const QString digits = QString::number(gatewayStatus);
      QTest::newRow(qPrintable(QStringLiteral("%1 after the body").arg(digits)))
          << gatewayStatus << QByteArray("<html>Gateway</html>") << Delivery::Answer
          << QStringList{QStringLiteral("Step 5: checking response [error - http %1]").arg(digits),
                         QStringLiteral("[<html>Gateway</html>]"), answerMissing} +
                 unsettled
          << kAnswerMissing.caption << kAnswerMissing.text;
    }
    // The failure's line ends with the transfer library's words; which ones
    // ({words}) depends on the moment the connection goes.
    QTest::newRow("connection closed before the request")
        << 0 << QByteArray() << Delivery::ConnectionClosed
        << QStringList{QStringLiteral("Step 5: checking response from webshop[error] ({words})")} << failed
        << QStringLiteral("Der Webshop war nicht erreichbar.") + scansKept;
    // The transfer library's words are appended to the first line only, so that line is built
    // separately and the others are taken over with mid(1).
    QTest::newRow("connection dropped after the body")
        << 0 << QByteArray() << Delivery::HangUpAfterBody
        << QStringList{noAnswer[0] + QStringLiteral(" (Empty reply from server)")} + noAnswer.mid(1)
        << kAnswerMissing.caption << kAnswerMissing.text;
    // The connection stays open and silent until the wait for an answer ends, so no words of the
    // transfer library follow.
    QTest::newRow("no answer after the body") << 0 << QByteArray() << Delivery::NoAnswer << noAnswer
                                              << kAnswerMissing.caption << kAnswerMissing.text;
  }

  // Whatever the failure, the scanner gets no library call, no checkout page opens, the list is
  // unchanged, and the line items are not sent a second time.
  void anyOtherOutcomeLeavesTheScannerAlone() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(Delivery, delivery);
    QFETCH(QStringList, tail);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    Setup setup(ExampleRecords());
    // Status and body do not matter when one of the two flags below is set; those rows leave them
    // at 0 and empty.
    ScriptedAnswer lineItems(status, answer.toStdString());
    lineItems.closeWithoutAnswer = delivery == Delivery::HangUpAfterBody;
    lineItems.neverAnswer = delivery == Delivery::NoAnswer;
    setup.server.Answer("POST", kLineItemTarget, lineItems);
    if (delivery == Delivery::ConnectionClosed) {
      // The login has the first connection, the line items one of their own.
      setup.server.CloseConnectionsFrom(2);
    }
    // Keeps the row without an answer short. It has to be set before the upload starts.
    setup.window.shop.form.limits.answerWait = std::chrono::seconds(1);

    setup.UploadWithYes();

    QStringList lines = setup.window.Log().split(QStringLiteral("\r\n"));
    // If the line were missing, indexOf() would give -1 and mid(0) the entire log, which then
    // fails the comparison instead of passing unnoticed.
    const QStringList shownTail =
        lines.mid(lines.indexOf(QStringLiteral("Step 5: upload scans to webshop...")) + 1);
    QVERIFY2(LinesMatch(shownTail, tail), qPrintable(shownTail.join(QLatin1Char('\n'))));
    // Sent at most once, even when the shop hangs up without an answer.
    const std::vector<RecordedRequest> requests = setup.server.Requests();
    // Counts by target, since the login and the cart reading are in the same list. When the
    // connection is closed early the server records no such request, hence 0.
    QCOMPARE(std::count_if(requests.begin(), requests.end(),
                           [](const RecordedRequest& request) { return request.target == kLineItemTarget; }),
             delivery == Delivery::ConnectionClosed ? 0 : 1);
    QCOMPARE(setup.window.prompts.Shown().size(), 2u);
    const Prompt& notice = setup.window.prompts.Shown().back();
    // The caption decides the expected icon: a warning where the shop may have taken the articles,
    // an error where it refused them or was not reached.
    QCOMPARE(notice.icon, caption == kAnswerMissing.caption ? PromptIcon::Warning : PromptIcon::Error);
    QCOMPARE(notice.buttons, PromptButtons::Ok);
    QCOMPARE(notice.caption, caption);
    QCOMPARE(notice.text, text);
    QVERIFY(notice.topmost);
    QVERIFY(setup.window.desktop.opened.isEmpty());
    QVERIFY(setup.library.Calls().empty());
    QCOMPARE(setup.window.Rows(), kExampleRows);
  }

  // A refused login ends the upload at once: not even the cart is read, and the scanner and the
  // list stay as they were.
  void aFailedLoginSendsNoLineItems() {
    Setup setup(ExampleRecords());
    // Replaces the successful login scripted by Setup for the same target.
    setup.server.Answer("POST", kLoginTarget, {401, R"({"errors":[]})"});
    // A good answer is ready, so line items sent by mistake would get through and show up in the
    // count of requests.
    setup.server.Answer("POST", kLineItemTarget, {200});

    setup.UploadWithYes();

    const QStringList login = setup.window.LoginLines();
    QCOMPARE(setup.window.Log(),
             Lines({QStringLiteral("Step 1: Auth to webshop [failed - http 401]"), login[1],
                    QStringLiteral("Step 2: checking response [error - http 401]"),
                    QStringLiteral(R"([{"errors":[]}])")}));
    // The login alone; a reading of the cart would already make it two.
    QCOMPARE(setup.server.Requests().size(), 1u);
    QCOMPARE(setup.window.prompts.Shown().size(), 2u);
    QCOMPARE(setup.window.prompts.Shown().back().icon, PromptIcon::Warning);
    QVERIFY(setup.window.desktop.opened.isEmpty());
    QVERIFY(setup.library.Calls().empty());
    QCOMPARE(setup.window.Rows(), kExampleRows);
  }

  // Each row gives the raw JSON of the cart's "errors". Level 0 is logged as a notice, 10 as a
  // warning and 20 as an error; anything but notices makes the upload incomplete and keeps the
  // scanner full.
  void theCartsMessagesDecideWhetherTheScannerIsErased_data() {
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<bool>("incomplete");
    QTest::addColumn<QStringList>("messageLines");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QString>("ending");
    // After the table of the cart the answer carried.
    QTest::addColumn<QStringList>("afterTable");

    // Used where every problem names an article that was sent, so the remaining ones are known to
    // be in the cart.
    const QString othersTaken = QStringLiteral(
        "Die übrigen Artikel liegen im Warenkorb. Der Scanner wurde nicht gelöscht; die Scans bleiben darauf "
        "gespeichert. Beim nächsten Übertragen werden die übernommenen Artikel nicht erneut gesendet.");
    // A problem that names no article sent leaves every article unsure.
    const QString noneCertain = QStringLiteral(
        "Die Meldung nennt keinen der gesendeten Artikel; welche Artikel im Warenkorb liegen, ist deshalb "
        "nicht sicher. Bitte prüfen Sie den Warenkorb im Browser. Der Scanner wurde nicht gelöscht; die "
        "Scans "
        "bleiben darauf gespeichert.");
    const QString untiedLine =
        QStringLiteral("[error] a problem names none of the articles sent: every article counts as unsure");

    // The entry's key is its messageKey followed by the article number. The box gives a German
    // text for this kind of problem, while the log keeps the shop's own message.
    QTest::newRow("one unknown article")
        << QByteArray(
               R"({"product-not-found7654321":{"code":0,"key":"product-not-found7654321","level":20,)"
               R"("message":"The product 7654321 could not be found.","messageKey":"product-not-found"}})")
        << true
        << QStringList{QStringLiteral("Step 7: add to cart [incomplete]"),
                       QStringLiteral("[error] article 7654321: The product 7654321 could not be found.")}
        << QStringList{QStringLiteral("- Artikel 7654321: Artikelnummer im Webshop nicht gefunden")}
        << othersTaken << QStringList();
    // The notice is logged but does not appear among the problems in the box. The warning alone
    // makes the upload incomplete, because less was taken than was scanned.
    QTest::newRow("quantity cut to the stock, and a notice")
        << QByteArray(R"({"n":{"level":0,"message":"Promotion applied","messageKey":"promotion-applied"},)"
                      R"("s":{"key":"product-stock-reached1234567","level":10,)"
                      R"("message":"Only 3 of 1234567 in stock.","messageKey":"product-stock-reached"}})")
        << true
        << QStringList{QStringLiteral("Step 7: add to cart [incomplete]"),
                       QStringLiteral("[notice] Promotion applied"),
                       QStringLiteral("[warning] article 1234567: Only 3 of 1234567 in stock.")}
        << QStringList{QStringLiteral("- Artikel 1234567: Menge auf den Lagerbestand gekürzt")} << othersTaken
        << QStringList();
    // Without a level the entry counts as an error, not as a notice. It names no article either,
    // so every article is unsure and the cart is read once more after the table.
    QTest::newRow("a problem of unknown kind without a level")
        << QByteArray("{\"x\":{\"message\":\"Sperre f\xC3\xBCr Konto\"}}") << true
        << QStringList{QStringLiteral("Step 7: add to cart [incomplete]"),
                       QStringLiteral("[error] Sperre fÃ¼r Konto")}
        << QStringList{QStringLiteral("- Meldung des Webshops: Sperre für Konto")} << noneCertain
        << QStringList{untiedLine, kNoCart, kUnsettled};
    // 4294967296 is 2 to the power of 32; cut to 32 bits it would be 0, a mere notice, and the
    // scanner would be erased. It has to count as an error.
    QTest::newRow("a level beyond the range of int")
        << QByteArray(R"({"x":{"level":4294967296,"message":"Konto gesperrt"}})") << true
        << QStringList{QStringLiteral("Step 7: add to cart [incomplete]"),
                       QStringLiteral("[error] Konto gesperrt")}
        << QStringList{QStringLiteral("- Meldung des Webshops: Konto gesperrt")} << noneCertain
        << QStringList{untiedLine, kNoCart, kUnsettled};
    // A notice is no problem: the upload is successful and the scanner is cleared.
    QTest::newRow("a notice only") << QByteArray(R"({"n":{"level":0,"message":"Promotion applied"}})")
                                   << false
                                   << QStringList{QStringLiteral("Step 7: add to cart [successful]"),
                                                  QStringLiteral("[notice] Promotion applied")}
                                   << QStringList() << QString() << QStringList();
    // The errors are an empty array here, not an object as in the other rows, and must be accepted
    // as free of problems.
    QTest::newRow("no errors") << QByteArray("[]") << false
                               << QStringList{QStringLiteral("Step 7: add to cart [successful]")}
                               << QStringList() << QString() << QStringList();
  }

  // Wraps the row's errors in a cart, uploads, and then expects one of two ends: the warning with
  // its list of problems and an untouched scanner, or the success notice and a cleared one.
  void theCartsMessagesDecideWhetherTheScannerIsErased() {
    QFETCH(QByteArray, errors);
    QFETCH(bool, incomplete);
    QFETCH(QStringList, messageLines);
    QFETCH(QStringList, problems);
    QFETCH(QString, ending);
    QFETCH(QStringList, afterTable);
    Setup setup(ExampleRecords());
    // The cart repeats the token, which lets the expected log line check at the same time that it
    // is shown as "***".
    const QByteArray cart = QByteArray("{\"apiAlias\":\"cart\",\"token\":\"") + kToken +
                            "\",\"lineItems\":[],\"errors\":" + errors + "}";
    setup.server.Answer("POST", kLineItemTarget, {200, cart.toStdString()});

    setup.UploadWithYes();

    QStringList lines = setup.window.Log().split(QStringLiteral("\r\n"));
    // The errors are turned into text with Latin-1, one character per byte, because the log shows
    // the answer's bytes undecoded.
    QStringList expected{QStringLiteral("Step 6: response from server obtained"),
                         QStringLiteral(R"([{"apiAlias":"cart","token":"***","lineItems":[],"errors":)") +
                             QString::fromLatin1(errors) + QStringLiteral("}]")};
    expected << messageLines << kTableHeading << afterTable;
    QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("Step 5: upload scans to webshop...")) + 1), expected);
    // The articles the shop took are in the cart either way.
    QCOMPARE(setup.window.desktop.opened,
             QStringList{setup.window.shop.shopAddress->text() + QStringLiteral("checkout")});
    QCOMPARE(setup.window.prompts.Shown().size(), 2u);
    if (incomplete) {
      VerifyPrompt(
          setup.window.prompts.Shown()[1],
          Prompt{PromptIcon::Warning, PromptButtons::Ok, QStringLiteral("Nicht alle Artikel übernommen"),
                 QStringLiteral("Der Webshop hat nicht alle Artikel so in den Warenkorb übernommen, wie "
                                "sie gesendet wurden:\r\n\r\n") +
                     problems.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + ending,
                 true});
      QVERIFY(setup.library.Calls().empty());
      QCOMPARE(setup.window.Rows(), kExampleRows);
    } else {
      // A copy of the common notice with the cart line added, since this answer carries a cart
      // without positions.
      Prompt success = kSuccessNotice;
      success.text = WithEmptyCart(success.text);
      VerifyPrompt(setup.window.prompts.Shown()[1], success);
      const auto& calls = setup.library.Calls();
      QCOMPARE(std::count(calls.begin(), calls.end(), "ClearStoredBarcodes()"), 1);
      QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
    }
  }

  // Each answer arrives with status 200 but is empty, not JSON, cut short, or of the wrong shape.
  // None of them may be taken for a cart without errors, because that would erase the scanner.
  void anAnswerThatCannotBeReadKeepsTheScans_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("messageLines");
    QTest::addColumn<QString>("problems");
    QTest::newRow("empty") << QByteArray() << QStringList() << QString();
    QTest::newRow("no JSON") << QByteArray("OK") << QStringList() << QString();
    // The text ends inside the errors array, so the part that arrived shows no problem although
    // the shop may have reported some.
    QTest::newRow("cut off") << QByteArray(R"({"lineItems":[],"errors":[)") << QStringList() << QString();
    QTest::newRow("no object") << QByteArray(R"([{"level":0}])") << QStringList() << QString();
    // Valid JSON, but "errors" is neither a list nor an object. Treating it as empty would hide
    // that the shop complained.
    QTest::newRow("errors a string") << QByteArray(R"({"errors":"locked"})") << QStringList() << QString();
    QTest::newRow("errors a number") << QByteArray(R"({"errors":42})") << QStringList() << QString();
    // The array mixes an unreadable entry with a readable one. The readable problem is still
    // reported in the log and the box, but the answer as a whole counts as unread.
    QTest::newRow("an entry that is no object beside a problem")
        << QByteArray(R"({"errors":["locked",{"level":20,"key":"product-not-found7654321",)"
                      R"("message":"Not found","messageKey":"product-not-found"}]})")
        << QStringList{QStringLiteral("[error] article 7654321: Not found")}
        << QStringLiteral(
               "\r\n\r\nGelesen wurden diese Probleme:\r\n\r\n"
               "- Artikel 7654321: Artikelnummer im Webshop nicht gefunden");
  }

  // Status 200 means the shop accepted the request, so the browser still opens. What it took is
  // uncertain, so the cart is read again, the scanner gets no call and the list stays.
  void anAnswerThatCannotBeReadKeepsTheScans() {
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, messageLines);
    QFETCH(QString, problems);
    Setup setup(ExampleRecords());
    setup.server.Answer("POST", kLineItemTarget, {200, answer.toStdString()});

    setup.UploadWithYes();

    QStringList lines = setup.window.Log().split(QStringLiteral("\r\n"));
    QStringList expected{QStringLiteral("Step 6: response from server obtained"),
                         QLatin1Char('[') + QString::fromLatin1(answer) + QLatin1Char(']'),
                         QStringLiteral("Step 7: add to cart [incomplete]")};
    // The problems that could be read come first, then the line about the answer, then the attempt
    // to settle the matter with the cart.
    expected << messageLines << QStringLiteral("[error] the shop's answer could not be read as a whole")
             << kNoCart << kUnsettled;
    QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("Step 5: upload scans to webshop...")) + 1), expected);
    QCOMPARE(setup.window.desktop.opened.size(), 1);
    QCOMPARE(setup.window.prompts.Shown().size(), 2u);
    VerifyPrompt(
        setup.window.prompts.Shown()[1],
        Prompt{PromptIcon::Warning, PromptButtons::Ok, QStringLiteral("Antwort des Webshops unvollständig"),
               QStringLiteral("Der Webshop hat die Artikel angenommen, aber seine Antwort konnte nicht "
                              "vollständig gelesen werden. Ob alle Artikel so im Warenkorb liegen, wie "
                              "sie gesendet wurden, ist nicht sicher.") +
                   problems +
                   QStringLiteral("\r\n\r\nBitte prüfen Sie den Warenkorb im Browser. Der Scanner "
                                  "wurde nicht gelöscht; die Scans bleiben darauf gespeichert."),
               true});
    QVERIFY(setup.library.Calls().empty());
    QCOMPARE(setup.window.Rows(), kExampleRows);
  }

  // Neither the token nor the password shows in the log or a box, in any
  // form the shop may repeat them.
  void noTextFromTheShopShowsASecret_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    // The token stands where %1 is; the password is Geheim"1 (ShopWindow).
    const auto withToken = [](const char* answer) { return QByteArray(answer).replace("%1", kToken); };
    QTest::newRow("cart answer")
        << 200
        << withToken(R"({"token":"%1","contextToken":"%1","extensions":{"note":"cart of %1"},)"
                     R"("errors":[]})");
    QTest::newRow("problem naming the token")
        << 200 << withToken(R"({"token":"%1","errors":{"x":{"level":20,"message":"Cart %1 is locked"}}})");
    // Here %54 is the percent-encoded first letter of the token, so a plain search for the token
    // would miss it.
    QTest::newRow("problem naming the token in a link")
        << 200 << QByteArray(R"({"errors":{"x":{"level":20,"message":"see /cart?t=%54ok3nFromLogin"}}})");
    QTest::newRow("refused") << 400 << withToken(R"({"errors":[{"detail":"Context token %1 expired"}]})");
    QTest::newRow("refused, the token escaped")
        << 400 << QByteArray(R"({"errors":[{"detail":"Context token \u0054ok3nFromLogin expired"}]})");
    // The detail quotes a login request, so the password is JSON inside a JSON string. Its own
    // quotation mark is escaped twice there, and masking must recognise that form.
    QTest::newRow("refused, the login repeated")
        << 400
        << QByteArray(
               "{\"errors\":[{\"detail\":\"After "
               "{\\\"password\\\":\\\"Geheim\\\\\\\"1\\\",\\\"username\\\":\\\"k\\\"}: no\"}]}");
  }

  // Runs with accepted and refused answers alike, since the two take different paths to the log
  // and the boxes.
  void noTextFromTheShopShowsASecret() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    Setup setup(ExampleRecords());
    setup.server.Answer("POST", kLineItemTarget, {status, answer.toStdString()});

    setup.UploadWithYes();

    // The mask must be visible; otherwise the test would also pass if the answer were not logged
    // at all.
    QVERIFY(setup.window.Log().contains(QStringLiteral("***")));
    const QString boxes = setup.window.prompts.ShownTexts().join(QString());
    // The token is searched for without its first letter, so that a form with this letter encoded
    // is found too.
    for (const QString& part : {QStringLiteral("ok3nFromLogin"), QStringLiteral("Geheim")}) {
      QVERIFY2(!setup.window.shop.activityLog->toPlainText().contains(part), qPrintable(setup.window.Log()));
      QVERIFY2(!boxes.contains(part), qPrintable(boxes));
    }
    // Masking concerns only what is shown; the request still carries the real token.
    QCOMPARE(setup.server.Requests().at(1).Header("sw-context-token"), std::string(kToken));
  }

  // The box shows at most 2 KiB of the shop's words, the log at most 64 KiB
  // of the answer's line; both masked before they are cut.
  void aLongRefusalIsCutInTheBoxAndTheLog() {
    Setup setup(ExampleRecords());
    const std::string words(100'000, 'w');
    // The token begins at character 2041 of the detail, just before the 2048 the box may show.
    // Cutting before masking would leave its first 8 characters readable at the end.
    setup.server.Answer(
        "POST", kLineItemTarget,
        {500, "{\"errors\":[{\"detail\":\"" + std::string(2040, 'd') + kToken + words + "\"}]}"});

    setup.UploadWithYes();

    const Prompt& notice = setup.window.prompts.Shown().back();
    QCOMPARE(notice.caption, QStringLiteral("Übertragung fehlgeschlagen"));
    // 2040 "d", the 3 characters of the mask and 5 "w" make 2048. Of the 100,000 "w", 99,995 are
    // left out, which is the number named in the box.
    QCOMPARE(notice.text, QStringLiteral("Der Webshop hat die Anfrage mit dem Status 500 abgelehnt: ") +
                              QString(2040, QLatin1Char('d')) + QStringLiteral("***") +
                              QString(5, QLatin1Char('w')) +
                              QStringLiteral(" … (99995 Bytes nicht angezeigt)") +
                              QStringLiteral("\r\n\r\nDie Scans bleiben auf dem Scanner."));
    // "[", the 22 bytes before the detail, 2040 "d", the mask and 63,470 of
    // the 100,000 "w" make the 65,536 characters shown; 36,530 "w" and the
    // closing "\"}]}]" are left out.
    const QString expectedLine = QStringLiteral("[{\"errors\":[{\"detail\":\"") +
                                 QString(2040, QLatin1Char('d')) + QStringLiteral("***") +
                                 QString(63'470, QLatin1Char('w')) +
                                 QStringLiteral(" … (36535 Bytes nicht angezeigt)");
    QCOMPARE(setup.window.Log().split(QStringLiteral("\r\n")).last(), expectedLine);
  }

  // Newer shops send the token only in a header of the login answer.
  void aTokenOnlyInTheLoginAnswersHeaderIsSentWithTheLineItems() {
    Setup setup(ExampleRecords());
    // The login body is empty, so the header is the only place the token can come from.
    setup.server.Answer("POST", kLoginTarget, {200, "", {"sw-context-token: HeaderTok3n"}});
    // The cart repeats that token, and the log must mask it just like one read from a login body.
    setup.server.Answer("POST", kLineItemTarget, {200, R"({"token":"HeaderTok3n","errors":[]})"});

    setup.UploadWithYes();

    QStringList lines = setup.window.Log().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.mid(0, 4), setup.window.LoginLines());
    // The answer has no "lineItems", so the table heading does not follow and the success line is
    // the last one.
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{QStringLiteral("Step 6: response from server obtained"),
                          QStringLiteral(R"([{"token":"***","errors":[]}])"),
                          QStringLiteral("Step 7: add to cart [successful]")}));
    QCOMPARE(setup.server.Requests().at(1).Header("sw-context-token"), std::string("HeaderTok3n"));
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
  }

  // The stall rule ends once the line items are out: a slow shop has taken them.
  void anAnswerLaterThanTheStallTimeStillCounts() {
    Setup setup(ExampleRecords());
    ScriptedAnswer late(200, R"({"errors":[]})");
    // Ten times the stall time of 200 milliseconds set below. If the stall rule still applied
    // while waiting for the answer, the upload would end as a missing answer.
    late.delay = std::chrono::seconds(2);
    setup.server.Answer("POST", kLineItemTarget, late);
    setup.window.shop.form.limits.stallTime = std::chrono::milliseconds(200);

    setup.UploadWithYes();

    QVERIFY(setup.window.Log().endsWith(QStringLiteral("Step 7: add to cart [successful]")));
    QCOMPARE(setup.server.Requests().size(), 3u);
    // The usual notice is expected without a cart line, since the answer holds only an empty list
    // of errors.
    VerifyPrompt(setup.window.prompts.Shown().back(), kSuccessNotice);
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
  }

  // The cart is read before the line items; a read that fails holds up
  // nothing, and the block written before sending then records no cart.
  void aCartThatCannotBeReadHoldsUpNoUpload_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("line");
    QTest::newRow("refused") << 500 << QByteArray("down") << false
                             << QStringLiteral("Step 4: reading the cart [error - http 500]");
    // Status 200 is not enough: "lineItems" must have the shape of a list, or the cart counts as
    // unreadable.
    QTest::newRow("no cart") << 200 << QByteArray(R"({"lineItems":"none"})") << false
                             << QStringLiteral("Step 4: reading the cart [answer not readable]");
    QTest::newRow("no answer") << 0 << QByteArray() << true
                               << QStringLiteral("Step 4: reading the cart [error]");
  }

  // All three failures must lead to the same end: one line in the log, then the upload goes on to
  // its success notice.
  void aCartThatCannotBeReadHoldsUpNoUpload() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, silent);
    QFETCH(QString, line);
    Setup setup({Record::Text("1234567"), Record::Text("7654321")});
    ScriptedAnswer cart(status, answer.toStdString());
    cart.neverAnswer = silent;
    setup.server.Answer("GET", kCartTarget, cart);
    setup.server.Answer("POST", kLineItemTarget, {200, "{}"});
    // Ends the reading that never gets an answer after 0.3 seconds, so that row does not wait for
    // the normal limit.
    setup.window.shop.form.limits.stallTime = std::chrono::milliseconds(300);

    setup.UploadWithYes();

    // The search includes the start of the following line, which shows that the loading of the
    // scans comes directly after the failed reading.
    QVERIFY2(
        setup.window.Log().contains(QStringLiteral("\r\n") + line + QStringLiteral("\r\nLoading scanned")),
        qPrintable(setup.window.Log()));
    QCOMPARE(setup.window.prompts.Shown().back().caption, kSuccessNotice.caption);
    QCOMPARE(setup.server.Requests().back().target, std::string(kLineItemTarget));
    QFile journal(setup.window.folder.filePath(QStringLiteral("KVR_SCANS.LOG")));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QByteArray written = journal.readAll();
    // The "unsure" block has to be there although the cart was unknown, and must not contain a
    // "#held" entry.
    QVERIFY2(written.contains(" unsure ") && !written.contains("#held"), written.constData());
  }

  // "erased" tells whether clearing is attempted, not whether it succeeds, which is why it is true
  // for the row in which erasing fails.
  void theScannerIsErasedOnlyWhenItHoldsWhatWasListed_data() {
    QTest::addColumn<AfterListing>("afterListing");
    QTest::addColumn<bool>("erased");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("rows");

    const QStringList success = {kConfirmation.caption, kSuccessNotice.caption};
    const QStringList twoRows = {QStringLiteral("2 Barcode(s) ausgelesen"), QStringLiteral("1234567"),
                                 QStringLiteral("7654321")};
    const QStringList none = {QStringLiteral("keine Barcodes gefunden")};
    QTest::newRow("unchanged") << AfterListing::Nothing << true << success << none;
    // The new scan was never sent. Instead of erasing, the upload warns and shows the scanner's
    // present content, now with three barcodes.
    QTest::newRow("scanned after listing")
        << AfterListing::NewScan << false << QStringList{kConfirmation.caption, OtherBarcodesNotice().caption}
        << QStringList{QStringLiteral("3 Barcode(s) ausgelesen"), QStringLiteral("1234567"),
                       QStringLiteral("7654321"), QStringLiteral("1111111")};
    // A count that fails tells nothing: the scanner stays full and the list as it was.
    QTest::newRow("count fails") << AfterListing::CountFails << false
                                 << QStringList{kConfirmation.caption,
                                                QStringLiteral("Scanner nicht gelöscht")}
                                 << QStringList{QStringLiteral("2 Barcode(s) gescannt:"),
                                                QStringLiteral("1234567"), QStringLiteral("7654321")};
    // The order itself succeeded, so the success notice comes first and the error box after it.
    // The new list still shows both barcodes.
    QTest::newRow("erasing fails") << AfterListing::ErasingFails << true
                                   << (QStringList(success) << QStringLiteral("Error")) << twoRows;
  }

  // The shop accepts the order in each row; only the scanner behaves differently. What varies is
  // the clearing, the boxes and the rows, while the request and the opened checkout page stay the
  // same.
  void theScannerIsErasedOnlyWhenItHoldsWhatWasListed() {
    QFETCH(AfterListing, afterListing);
    QFETCH(bool, erased);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, rows);
    Setup setup({Record::Text("1234567"), Record::Text("7654321")});
    setup.server.Answer("POST", kLineItemTarget, {200, "{}"});
    // Happens after Setup has listed two records and before the upload, so the window's list no
    // longer has to agree with the scanner.
    switch (afterListing) {
      case AfterListing::Nothing:
        break;
      case AfterListing::NewScan:
        setup.library.SetRecords({Record::Text("1234567"), Record::Text("7654321"), Record::Text("1111111")});
        break;
      case AfterListing::CountFails:
        // The next count returns this negative number instead of the number of records, and the
        // upload must take it as a failure, not as an empty scanner.
        setup.library.QueueCount(-9);
        break;
      case AfterListing::ErasingFails:
        setup.library.QueueClearResult(-7);
        break;
    }

    setup.UploadWithYes();

    // The body comes from the list shown to the user, so a barcode scanned afterwards is not in
    // it.
    QCOMPARE(setup.server.Requests().at(2).body,
             std::string(R"({"items":[{"quantity":1,"sku":"1234567","type":"product"},)"
                         R"({"quantity":1,"sku":"7654321","type":"product"}]})"));
    // The scanner is asked how much it holds before anything else, in particular before any
    // clearing.
    QCOMPARE(setup.library.Calls().front(), std::string("CountStoredBarcodes()"));
    const auto& calls = setup.library.Calls();
    QCOMPARE(std::count(calls.begin(), calls.end(), "ClearStoredBarcodes()"), erased ? 1 : 0);
    QStringList shownCaptions;
    for (const Prompt& prompt : setup.window.prompts.Shown()) {
      shownCaptions.append(prompt.caption);
    }
    QCOMPARE(shownCaptions, captions);
    if (afterListing == AfterListing::Nothing) {
      // Both scans were valid and the answer "{}" is no cart, so the text has neither the line
      // about rejected scans nor the one about the cart.
      QCOMPARE(setup.window.prompts.Shown().back().text, kSuccessText);
    }
    if (afterListing == AfterListing::NewScan) {
      const Prompt& notice = setup.window.prompts.Shown().back();
      QCOMPARE(notice.icon, PromptIcon::Warning);
      QCOMPARE(notice.buttons, PromptButtons::Ok);
      QVERIFY(notice.topmost);
      QCOMPARE(notice.text, OtherBarcodesNotice().text);
    }
    QCOMPARE(setup.window.Rows(), rows);
    // The articles are in the cart whatever happens to the scanner, so the checkout page opens
    // once in each row.
    QCOMPARE(setup.window.desktop.opened.size(), 1);
  }
};

QTEST_MAIN(CartUploadTest)
#include "CartUploadTest.moc"
