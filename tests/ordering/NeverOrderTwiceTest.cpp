/*
 * Runs uploads against a scripted scanner library and a test HTTPS server, and checks that
 * articles the shop has taken do not go out again unless the user asks for it. Each test builds a
 * Setup, which lists the scanner once, then bends one thing such as the records, the scanner's
 * identity, the shop's answer or the journal file, and calls Upload with the user's answers queued
 * beforehand. Results are read back from four places: the prompts shown, the line-item requests
 * the server received, the rows of the barcode list, and the journal on disk. The server's
 * requests and the journal pile up over the uploads of one Setup, while the prompts are forgotten
 * before each upload.
 */
#include <ScanJournal.h>
#include <ScanJournalReader.h>
#include <ScriptedScannerLibrary.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "UploadWindow.h"

namespace {

using Record = ScriptedScannerLibrary::Record;

// These are the captions by which the tests tell the prompts apart; Captions() returns them in the
// order shown, so an expected list also fixes the order of the dialogs.
const QString kConfirmation = QStringLiteral("Scans an den Webshop-Warenkorb übergeben?");
const QString kSuccess = QStringLiteral("Scans erfolgreich übertragen!");
const QString kNotErased = QStringLiteral("Scanner nicht gelöscht");
const QString kAnswerMissing = QStringLiteral("Antwort des Webshops fehlt");
const QString kAlreadySent = QStringLiteral("Bereits übertragen");
const QString kUnsure = QStringLiteral("Übertragung ungeklärt");
const QString kIncomplete = QStringLiteral("Nicht alle Artikel übernommen");

constexpr char kA[] = "1234567";
// This barcode carries a quantity: the first seven digits are the article 7654321 and the
// remaining 00002 mean two pieces, which is why kBodyAB expects {"7654321", 2}. The seven-digit
// barcodes kA and kC stand for one piece each.
constexpr char kB[] = "765432100002";
constexpr char kC[] = "1111111";

// The expected journal blocks and prompts name this scanner 0A1B2C and the next one FFEE01. The
// two must differ, since orders are remembered per scanner.
const std::array<std::uint8_t, ScannerLibrary::kIdentitySize> kScannerOne = {0,    0,    0,    0, 0x00,
                                                                             0x0A, 0x1B, 0x2C, 0};
const std::array<std::uint8_t, ScannerLibrary::kIdentitySize> kScannerTwo = {0,    0,    0,    0, 0x00,
                                                                             0xFF, 0xEE, 0x01, 0};

// The line-item body of the articles with their quantities, in that order.
std::string Body(std::initializer_list<std::pair<const char*, int>> items) {
  std::string body = R"({"items":[)";
  for (const auto& [sku, quantity] : items) {
    // A comma is due only after a finished item: before the first one the text ends in '[',
    // afterwards in '}'. The two articles of kBodyAB thus give
    // {"items":[{"quantity":1,"sku":"1234567","type":"product"},{"quantity":2,"sku":"7654321","type":"product"}]}.
    // The tests compare request bodies as text, so the order of the keys and the absence of spaces
    // matter too.
    if (body.back() == '}') {
      body += ',';
    }
    body += R"({"quantity":)" + std::to_string(quantity) + R"(,"sku":")" + sku + R"(","type":"product"})";
  }
  return body + "]}";
}

const std::string kBodyAB = Body({{kA, 1}, {"7654321", 2}});

// The time of an upload is not known in advance, so the digits are matched by pattern only. \A and
// \z make the whole tooltip count, so extra text before or after it fails the match.
const QRegularExpression kOrderedTooltip(
    QStringLiteral("\\AAm \\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d an den Webshop übertragen\\z"));

// "Am heute ..." with today's date, as the confirmation names it.
QString Today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

// What keeps the scans on the scanner after the first upload; the test's switch turns each value
// into one scripted disturbance.
enum class Stay { NewScan, Unplugged, EraseFails, AnswerMissing };

}  // namespace

// QFETCH and addColumn need these types known to Qt's meta-type system. The macro specialises a Qt
// template and therefore has to stand outside the unnamed namespace, after the enum is complete.
Q_DECLARE_METATYPE(Stay)
Q_DECLARE_METATYPE(std::vector<std::string>)

// After an upload the scans may stay on the scanner; the program remembers
// in the scan journal what the shop took, so that a second upload never
// orders an article again, also after the program was restarted.
class NeverOrderTwiceTest : public QObject {
  Q_OBJECT

 private:
  // A customer of the shop; the scanner 0A1B2C holds records, and journal
  // (when given) is the scan journal before the start-up listing.
  struct Setup {
    // The order counts: the server's answers and the journal must be in place before the start-up
    // listing, because that listing already greys the rows the journal knows as ordered. With the
    // default empty journal no file is written at all.
    explicit Setup(std::vector<Record> records, const QByteArray& journal = {}) {
      server.Answer("POST", kLoginTarget, {200, std::string(R"({"contextToken":")") + kToken + "\"}"});
      server.Answer("POST", kLineItemTarget, {200, "{}"});
      // Tests with neverAnswer wait this long for the shop, so the limit is cut to one second.
      window.shop.form.limits.answerWait = std::chrono::seconds(1);
      if (!journal.isEmpty()) {
        QFile file(JournalPath());
        // A short write counts as a failure as well. QVERIFY would only return from this
        // constructor and let the test run on with a wrong journal, so qFatal ends the program
        // instead.
        if (!file.open(QIODevice::WriteOnly) || file.write(journal) != journal.size()) {
          qFatal("journal not written");
        }
      }
      library.SetIdentity(kScannerOne);
      library.SetRecords(std::move(records));
      window.link.ListBarcodes(ListingMode::StartUp);
      // Drops the library calls made by the listing, so that Calls() afterwards shows only what an
      // upload did; several tests rely on it being empty.
      library.ForgetCalls();
    }

    // After Restart() uploads have to go through the new link, because the window's own link still
    // exists and still holds what it learnt in the earlier run.
    ScannerLink& Link() { return restarted ? *restarted : window.link; }

    // Answers are used in the order given, one for each question. Forgetting the earlier prompts
    // first makes Captions() and Shown() start at this upload, so index 0 is its first prompt. The
    // lists of answers and prompts need not be equally long: {Yes, Yes} also serves an upload that
    // shows only kAlreadySent.
    void Upload(std::initializer_list<PromptAnswer> answers) {
      window.prompts.Forget();
      for (const PromptAnswer answer : answers) {
        window.prompts.QueueAnswer(answer);
      }
      UploadCart(window.shop.form, *window.barcodeList, *window.sumUp, Link(), window.prompts, window.desktop,
                 window.shop.work);
    }

    // The program started anew on the same settings folder: nothing but the
    // journal is left of the earlier run.
    void Restart() {
      // The new link shares the scanner library, the list widget and the settings folder with the
      // old one, but has to learn from the journal file which scans were ordered. The listing that
      // follows fills the same widget again, which is why Rows() and Marks() can be compared
      // directly with those from before.
      restarted = std::make_unique<ScannerLink>(
          library, window.prompts, window.work, window.settings,
          ScannerControls{window.portSelector, window.barcodeList, window.readButton, window.clearButton},
          window.folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString(),
          window.folder.path().toStdString());
      restarted->ListBarcodes(ListingMode::StartUp);
    }

    // Login requests go to another target and are left out. The list covers the whole life of the
    // Setup, so after a second upload it still begins with the body of the first, and a request
    // that never got an answer is in it too.
    std::vector<std::string> LineItemBodies() const {
      std::vector<std::string> bodies;
      for (const RecordedRequest& request : server.Requests()) {
        if (request.target == kLineItemTarget) {
          bodies.push_back(request.body);
        }
      }
      return bodies;
    }

    QStringList Captions() const { return window.prompts.ShownCaptions(); }

    // Per barcode row: "sent" when it is greyed with the tooltip of an
    // ordered scan, "" when it is shown as ever, "mixed" otherwise.
    QStringList Marks() const {
      const QColor greyed = window.barcodeList->palette().color(QPalette::Disabled, QPalette::Text);
      QStringList marks;
      // Row 0 is the heading, such as "2 Barcode(s) gescannt:", so the marks start at row 1. A
      // list that shows only "keine Barcodes gefunden" gives no marks.
      for (int i = 1; i < window.barcodeList->count(); ++i) {
        const QListWidgetItem* row = window.barcodeList->item(i);
        // A row whose colour was never set returns a default brush, which has the style NoBrush
        // but still reports a colour, black. Without the style check such a row would pass as
        // greyed under a palette whose disabled text is black.
        const bool grey = row->foreground().style() != Qt::NoBrush && row->foreground().color() == greyed;
        const bool tooltip = kOrderedTooltip.match(row->toolTip()).hasMatch();
        // Colour and tooltip must agree. A row with just one of them, or with a tooltip of another
        // form, becomes "mixed", which no test expects, so a half-applied mark cannot slip
        // through.
        marks.append(grey && tooltip                     ? QStringLiteral("sent")
                     : !grey && row->toolTip().isEmpty() ? QString()
                                                         : QStringLiteral("mixed"));
      }
      return marks;
    }

    QString JournalPath() const { return window.folder.filePath(QStringLiteral("KVR_SCANS.LOG")); }

    QString Journal() const {
      QFile file(JournalPath());
      // A file that cannot be opened, for instance because no journal was written yet, reads as
      // empty text, and JournalBlocks() then returns an empty list.
      return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The journal's blocks as "<serial> <reason word>: barcode|barcode", with
    // the shop address when it is not the one in the field; closing lines
    // left out.
    QStringList JournalBlocks() const {
      QStringList blocks;
      static const QRegularExpression header(
          QStringLiteral("\\A# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d (?:serial|scanner) "
                         "(\\S+) (\\S+)(.*)\\z"));
      for (const QString& line : Journal().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Since closing lines are skipped, the result does not tell a finished block from one that
        // was cut off. A test that cares about "#end" has to look at Journal() itself.
        if (line == QStringLiteral("#end")) {
          continue;
        }
        const QRegularExpressionMatch match = header.match(line);
        if (match.hasMatch()) {
          const QString shop = match.captured(3).trimmed();
          // The address of the test server is dropped to keep the expected lists short and fixed.
          // Another address stays visible, so a block written for the wrong shop makes the
          // comparison fail.
          const QString elsewhere =
              shop.isEmpty() || shop == window.shop.shopAddress->text() ? QString() : QLatin1Char(' ') + shop;
          blocks.append(match.captured(1) + QLatin1Char(' ') + match.captured(2) + elsewhere +
                        QLatin1Char(':'));
        } else if (!blocks.isEmpty()) {
          // A block that still ends in ':' has no barcode yet, so the first one follows a space
          // and later ones a '|', giving "0A1B2C sent: 1234567|765432100002". A block without
          // barcodes keeps its bare colon, as in "0A1B2C cleared:". Lines before the first header
          // are dropped.
          blocks.last() +=
              (blocks.last().endsWith(QLatin1Char(':')) ? QStringLiteral(" ") : QStringLiteral("|")) + line;
        }
      }
      return blocks;
    }

    // The order of these members is needed: window is built from server and library, and restarted
    // works on library and on parts of window. Destruction runs the other way round, so the
    // restarted link goes before everything it refers to.
    TestHttpsServer server;
    ScriptedScannerLibrary library;
    UploadWindow window{server, library};
    std::unique_ptr<ScannerLink> restarted;
  };

 private slots:
  // QtTest runs a slot ending in _data first and then calls the test of the same name once per
  // row. The four ways, each with and without a restart, give eight rows, and each starts with a
  // fresh Setup.
  void theFourWaysScansStayOnTheScannerOrderEachArticleOnce_data() {
    QTest::addColumn<Stay>("stay");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QStringList>("firstCaptions");
    QTest::addColumn<QStringList>("rowsAfterFirst");
    QTest::addColumn<QStringList>("marksAfterFirst");
    QTest::addColumn<QStringList>("secondCaptions");
    QTest::addColumn<QStringList>("journal");

    // The heading tells how the list came about: "gescannt" stands over a start-up listing,
    // "ausgelesen" over a list that the upload read anew. In the new-scan case that reading brings
    // in kC, so the list has three rows although only two articles were sent.
    const QStringList listed = {QStringLiteral("2 Barcode(s) gescannt:"), kA, kB};
    const QStringList reread = {QStringLiteral("2 Barcode(s) ausgelesen"), kA, kB};
    const QStringList withNewScan = {QStringLiteral("3 Barcode(s) ausgelesen"), kA, kB, kC};
    const QStringList bothSent = {QStringLiteral("sent"), QStringLiteral("sent")};
    // The three reasons follow the course of an upload: "unsure" is written before the request
    // goes out, "ordered" once the shop has taken the articles or the user says that it has, and
    // "sent" with the erase of the scanner. If the answer goes missing, the journal therefore
    // stops at "unsure" until the question is answered.
    const QString sending = QStringLiteral("0A1B2C unsure: 1234567|765432100002");
    const QString ordered = QStringLiteral("0A1B2C ordered: 1234567|765432100002");
    const QString sentAll = QStringLiteral("0A1B2C sent: 1234567|765432100002");
    for (const bool restart : {false, true}) {
      const char* when = restart ? "after a restart" : "in the same run";
      QTest::addRow("a new scan, %s", when)
          << Stay::NewScan << restart << QStringList{kConfirmation, kNotErased} << withNewScan
          << QStringList{QStringLiteral("sent"), QStringLiteral("sent"), QString()}
          << QStringList{kConfirmation, kSuccess}
          << QStringList{sending, ordered, QStringLiteral("0A1B2C unsure: 1111111"),
                         QStringLiteral("0A1B2C ordered: 1234567|765432100002|1111111"),
                         QStringLiteral("0A1B2C sent: 1234567|765432100002|1111111")};
      QTest::addRow("unplugged, %s", when)
          << Stay::Unplugged << restart << QStringList{kConfirmation, kNotErased} << listed << bothSent
          << QStringList{kAlreadySent} << QStringList{sending, ordered, sentAll};
      // The erase block stands before the failed erase, so the ordered block
      // follows it once more.
      QTest::addRow("the erase fails, %s", when)
          << Stay::EraseFails << restart << QStringList{kConfirmation, kSuccess, QStringLiteral("Error")}
          << reread << bothSent << QStringList{kAlreadySent}
          << QStringList{sending, ordered, sentAll, ordered, sentAll};
      QTest::addRow("the answer goes missing, %s", when)
          << Stay::AnswerMissing << restart << QStringList{kConfirmation, kAnswerMissing} << listed
          << QStringList{QString(), QString()} << QStringList{kUnsure, kAlreadySent}
          << QStringList{sending, ordered, sentAll};
    }
  }

  void theFourWaysScansStayOnTheScannerOrderEachArticleOnce() {
    QFETCH(Stay, stay);
    QFETCH(bool, restart);
    QFETCH(QStringList, firstCaptions);
    QFETCH(QStringList, rowsAfterFirst);
    QFETCH(QStringList, marksAfterFirst);
    QFETCH(QStringList, secondCaptions);
    QFETCH(QStringList, journal);
    Setup setup({Record::Text(kA), Record::Text(kB)});
    // The disturbance comes after Setup, so the start-up listing has still seen a healthy scanner
    // with two records. Set up earlier, the third record would simply be part of the first order,
    // and a queued count error could be used up by the listing.
    switch (stay) {
      case Stay::NewScan:
        setup.library.SetRecords({Record::Text(kA), Record::Text(kB), Record::Text(kC)});
        break;
      case Stay::Unplugged:
        setup.library.QueueCount(ScannerLink::kCommunicationError);
        break;
      case Stay::EraseFails:
        setup.library.QueueClearResult(-7);
        break;
      case Stay::AnswerMissing: {
        ScriptedAnswer lost(200, "{}");
        // The server receives the request but stays silent. The shop may therefore have taken the
        // articles, which is exactly what the program cannot know.
        lost.neverAnswer = true;
        setup.server.Answer("POST", kLineItemTarget, lost);
        break;
      }
    }

    setup.Upload({PromptAnswer::Yes});

    QCOMPARE(setup.LineItemBodies(), std::vector<std::string>{kBodyAB});
    QCOMPARE(setup.Captions(), firstCaptions);
    QCOMPARE(setup.window.Rows(), rowsAfterFirst);
    QCOMPARE(setup.Marks(), marksAfterFirst);
    const auto& calls = setup.library.Calls();
    // Only in the erase-fails case may the erase be tried at all. In the other three something
    // speaks against it beforehand: a record that was not sent, a scanner that does not respond,
    // or an order without an answer.
    QCOMPARE(std::count(calls.begin(), calls.end(), "ClearStoredBarcodes()"),
             stay == Stay::EraseFails ? 1 : 0);
    if (restart) {
      setup.Restart();
      // A restart lists the scanner anew, so the heading changes to the start-up wording with the
      // number of rows below it: four rows with the heading give "3 Barcode(s) gescannt:". The
      // barcodes and their marks must stay the same.
      rowsAfterFirst[0] = QStringLiteral("%1 Barcode(s) gescannt:").arg(rowsAfterFirst.size() - 1);
      QCOMPARE(setup.window.Rows(), rowsAfterFirst);
      QCOMPARE(setup.Marks(), marksAfterFirst);
    }

    setup.server.Answer("POST", kLineItemTarget, {200, "{}"});
    // Makes the later count cover the second upload only: one page for the new scan and for the
    // missing answer, none where the upload merely offers to erase.
    setup.window.desktop.opened.clear();
    // What the two answers are for depends on the row. After a missing answer the first Yes states
    // that the articles are in the cart and the second accepts the erase; in the other rows a
    // single question is asked before the work is done.
    setup.Upload({PromptAnswer::Yes, PromptAnswer::Yes});

    QCOMPARE(setup.Captions(), secondCaptions);
    std::vector<std::string> bodies{kBodyAB};
    if (stay == Stay::NewScan) {
      bodies.push_back(Body({{kC, 1}}));
      QCOMPARE(
          setup.window.prompts.Shown()[0].text,
          QStringLiteral("Daten an den Webshop übertragen und Scans löschen?\r\n\r\n2 Scans wurden bereits "
                         "am %1 übertragen und werden nicht erneut gesendet.")
              .arg(Today()));
    }
    QCOMPARE(setup.LineItemBodies(), bodies);
    // The question comes with the cart in the browser.
    QCOMPARE(setup.window.desktop.opened.size(),
             stay == Stay::AnswerMissing || stay == Stay::NewScan ? 1 : 0);
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
    QCOMPARE(setup.library.CountStoredBarcodes(), 0);
    QCOMPARE(setup.JournalBlocks(), journal);
  }

  void theQuestionAfterAMissingAnswerDecidesWhatIsSent_data() {
    // The answer Yes has no row here, because the missing-answer rows of the test above already
    // cover it.
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("bodies");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("Nein sends them again")
        << PromptAnswer::No << QStringList{kUnsure, kConfirmation, kSuccess} << 2
        << QStringList{QStringLiteral("keine Barcodes gefunden")};
    QTest::newRow("Abbrechen stops") << PromptAnswer::Cancel << QStringList{kUnsure} << 1
                                     << QStringList{QStringLiteral("2 Barcode(s) gescannt:"), kA, kB};
  }

  void theQuestionAfterAMissingAnswerDecidesWhatIsSent() {
    QFETCH(PromptAnswer, answer);
    QFETCH(QStringList, captions);
    QFETCH(int, bodies);
    QFETCH(QStringList, rows);
    Setup setup({Record::Text(kA), Record::Text(kB)});
    ScriptedAnswer lost(200, "{}");
    lost.neverAnswer = true;
    setup.server.Answer("POST", kLineItemTarget, lost);
    setup.Upload({PromptAnswer::Yes});
    setup.server.Answer("POST", kLineItemTarget, {200, "{}"});

    // The second Yes is meant for the confirmation that follows a No. After Cancel the upload ends
    // with the question, and no further prompt appears.
    setup.Upload({answer, PromptAnswer::Yes});

    QCOMPARE(setup.Captions(), captions);
    const Prompt& question = setup.window.prompts.Shown()[0];
    QCOMPARE(question.icon, PromptIcon::Question);
    QCOMPARE(question.buttons, PromptButtons::YesNoCancel);
    QVERIFY(question.topmost);
    const QRegularExpression text(QStringLiteral(
        "\\ADie letzte Übertragung von 2 Scans am \\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d blieb ohne Antwort "
        "des "
        "Webshops\\. Möglicherweise liegen die Artikel bereits im Warenkorb\\.\r\n\r\nBitte prüfen Sie den "
        "Warenkorb im Browser: Liegen die Artikel darin\\?\r\n\r\n\"Ja\": Die Scans gelten als übertragen "
        "und "
        "werden nicht erneut gesendet\\.\r\n\"Nein\": Die Scans werden erneut gesendet\\.\\z"));
    QVERIFY2(text.match(question.text).hasMatch(), qPrintable(question.text));
    // The parentheses matter: they ask for that many copies of kBodyAB. With No both articles go
    // out again in full, so two equal bodies are expected; with Cancel it stays at the one from
    // the first upload.
    QCOMPARE(setup.LineItemBodies(), std::vector<std::string>(static_cast<std::size_t>(bodies), kBodyAB));
    QCOMPARE(setup.window.desktop.opened.first(),
             setup.window.shop.shopAddress->text() + QStringLiteral("checkout"));
    QCOMPARE(setup.window.Rows(), rows);
  }

  void anIncompleteCartSendsOnlyWhatTheShopDidNotTake_data() {
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QStringList>("secondCaptions");
    QTest::addColumn<std::vector<std::string>>("bodies");

    const std::string all = Body({{"1111111", 1}, {"2222222", 1}, {"3333333", 1}});
    // The article is recognised by the number at the end of the problem's key, here
    // product-not-found2222222. Only that article stays unmarked, and the second upload sends it
    // alone.
    QTest::newRow("an article in the middle rejected")
        << QByteArray(
               R"({"nf":{"key":"product-not-found2222222","level":20,"messageKey":"product-not-found",)"
               R"("message":"The product 2222222 could not be found."}})")
        << QStringList{QStringLiteral("sent"), QString(), QStringLiteral("sent")}
        << QStringList{kConfirmation, kSuccess} << std::vector<std::string>{all, Body({{"2222222", 1}})};
    // An article whose quantity was cut to the stock counts as taken, even with nothing left of
    // it. All three rows are marked, and the second upload has nothing to send and only offers the
    // erase.
    QTest::newRow("a quantity cut to the stock")
        << QByteArray(R"({"st":{"key":"product-stock-reached2222222","level":10,)"
                      R"("messageKey":"product-stock-reached","message":"Only 0 of 2222222 left."}})")
        << QStringList{QStringLiteral("sent"), QStringLiteral("sent"), QStringLiteral("sent")}
        << QStringList{kAlreadySent} << std::vector<std::string>{all};
  }

  void anIncompleteCartSendsOnlyWhatTheShopDidNotTake() {
    QFETCH(QByteArray, errors);
    QFETCH(QStringList, marks);
    QFETCH(QStringList, secondCaptions);
    QFETCH(std::vector<std::string>, bodies);
    Setup setup({Record::Text("1111111"), Record::Text("2222222"), Record::Text("3333333")});
    setup.server.Answer("POST", kLineItemTarget, {200, R"({"errors":)" + errors.toStdString() + "}"});

    setup.Upload({PromptAnswer::Yes});

    QCOMPARE(setup.Captions(), (QStringList{kConfirmation, kIncomplete}));
    QVERIFY(setup.window.prompts.Shown()[1].text.endsWith(
        QStringLiteral("Beim nächsten Übertragen werden die übernommenen Artikel nicht erneut gesendet.")));
    QCOMPARE(setup.Marks(), marks);
    // After an incomplete cart the upload does not even count the scanner's records, let alone
    // erase them, since 2222222 may exist nowhere else.
    QVERIFY(setup.library.Calls().empty());

    setup.server.Answer("POST", kLineItemTarget, {200, "{}"});
    setup.Upload({PromptAnswer::Yes, PromptAnswer::Yes});

    QCOMPARE(setup.Captions(), secondCaptions);
    QCOMPARE(setup.LineItemBodies(), bodies);
    // Only the rejected article leads to a second request. The log then still numbers the rows by
    // the full list, so 2222222 keeps its number 2 although it is the only one sent.
    if (bodies.size() == 2) {
      QVERIFY(
          setup.window.Log().contains(QStringLiteral("\r\n [1]1111111 -> bereits übertragen\r\n"
                                                     " [2]2222222 -> gültiger Scan (7-stellig) | Menge 1\r\n"
                                                     " [3]3333333 -> bereits übertragen\r\n")));
    }
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
    // The last block names all three articles though the second request held one at most, as the
    // block records what was erased from the scanner. The check also covers the closing line that
    // JournalBlocks() leaves out.
    QVERIFY(setup.Journal().endsWith(QStringLiteral(" sent ") + setup.window.shop.shopAddress->text() +
                                     QStringLiteral("\r\n1111111\r\n2222222\r\n3333333\r\n#end\r\n")));
  }

  // Blocks of erases only, as every journal held before: nothing counts as
  // ordered, and the upload goes on as it always did.
  void aJournalFromBeforeOrdersWereRemembered() {
    // The first block holds exactly the barcodes now on the scanner, for the same serial, so it
    // would grey both rows if "sent" were taken for a remembered order. The other two blocks cover
    // a different scanner and an erase without barcodes, and none of the three has a closing line.
    const QByteArray earlier =
        "# 2026-03-09T07:05:03+01:00 serial 0A1B2C sent https://shop.example/\r\n1234567\r\n765432100002\r\n"
        "# 2026-03-10T08:00:00+01:00 serial FFEE01 cleared\r\n1234567\r\n"
        "# 2026-03-11T09:30:00+01:00 serial 0A1B2C cleared\r\n";
    Setup setup({Record::Text(kA), Record::Text(kB)}, earlier);
    QCOMPARE(setup.Marks(), (QStringList{QString(), QString()}));

    setup.Upload({PromptAnswer::Yes});

    QCOMPARE(setup.Captions(), (QStringList{kConfirmation, kSuccess}));
    QCOMPARE(setup.window.prompts.Shown()[0].text,
             QStringLiteral("Daten an den Webshop übertragen und Scans löschen?"));
    QCOMPARE(setup.LineItemBodies(), std::vector<std::string>{kBodyAB});
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
    // New blocks are added at the end; what stood in the journal before must survive byte for
    // byte.
    QVERIFY(setup.Journal().startsWith(QString::fromUtf8(earlier)));
    QCOMPARE(setup.JournalBlocks(),
             (QStringList{QStringLiteral("0A1B2C sent https://shop.example/: 1234567|765432100002"),
                          QStringLiteral("FFEE01 cleared: 1234567"), QStringLiteral("0A1B2C cleared:"),
                          QStringLiteral("0A1B2C unsure: 1234567|765432100002"),
                          QStringLiteral("0A1B2C ordered: 1234567|765432100002"),
                          QStringLiteral("0A1B2C sent: 1234567|765432100002")}));
  }

  // The list of one scanner never erases another, even one that holds the
  // same barcodes; each scanner's own scans are ordered once.
  void twoScannersWithDifferentSerials() {
    Setup setup({Record::Text(kA), Record::Text(kB)});
    // Swapped after the listing: the list on screen comes from 0A1B2C while FFEE01 is now
    // connected, holding the same records. Only the serial can tell the two apart, as the barcodes
    // are equal.
    setup.library.SetIdentity(kScannerTwo);

    setup.Upload({PromptAnswer::Yes});

    QCOMPARE(setup.Captions(), (QStringList{kConfirmation, kNotErased}));
    QCOMPARE(setup.window.prompts.Shown()[1].text,
             QStringLiteral(
                 "Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\nDie Barcode-Liste stammt "
                 "vom Scanner 0A1B2C, angeschlossen ist aber der Scanner FFEE01. Der angeschlossene "
                 "Scanner wurde deshalb nicht gelöscht.\r\n\r\nUm den Scanner 0A1B2C zu löschen, "
                 "schließen Sie ihn wieder an und klicken Sie erneut auf \"Artikel in den Warenkorb "
                 "legen\"; bereits übertragene Scans werden dabei nicht noch einmal gesendet."));
    QCOMPARE(setup.window.Rows(), (QStringList{QStringLiteral("2 Barcode(s) gescannt:"), kA, kB}));
    QCOMPARE(setup.Marks(), (QStringList{QStringLiteral("sent"), QStringLiteral("sent")}));
    const auto& calls = setup.library.Calls();
    QCOMPARE(std::count(calls.begin(), calls.end(), "ClearStoredBarcodes()"), 0);

    // The second scanner's own scans were never sent.
    setup.window.link.ReadScanner();
    QCOMPARE(setup.Marks(), (QStringList{QString(), QString()}));
    setup.Upload({PromptAnswer::Yes});
    QCOMPARE(setup.Captions(), (QStringList{kConfirmation, kSuccess}));

    // The first one, plugged in again, is erased without sending anything.
    setup.library.SetIdentity(kScannerOne);
    // The scripted library has one store of records for whichever scanner is connected, and the
    // upload before has just emptied it. It is filled again because the first scanner itself was
    // never erased.
    setup.library.SetRecords({Record::Text(kA), Record::Text(kB)});
    setup.window.link.ReadScanner();
    QCOMPARE(setup.Marks(), (QStringList{QStringLiteral("sent"), QStringLiteral("sent")}));
    setup.Upload({PromptAnswer::Yes});

    QCOMPARE(setup.Captions(), QStringList{kAlreadySent});
    // Two equal bodies are right here, one for each scanner. The third upload adds none.
    QCOMPARE(setup.LineItemBodies(), (std::vector<std::string>{kBodyAB, kBodyAB}));
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
    QCOMPARE(setup.JournalBlocks(), (QStringList{QStringLiteral("0A1B2C unsure: 1234567|765432100002"),
                                                 QStringLiteral("0A1B2C ordered: 1234567|765432100002"),
                                                 QStringLiteral("FFEE01 unsure: 1234567|765432100002"),
                                                 QStringLiteral("FFEE01 ordered: 1234567|765432100002"),
                                                 QStringLiteral("FFEE01 sent: 1234567|765432100002"),
                                                 QStringLiteral("0A1B2C sent: 1234567|765432100002")}));
  }

  // A cart problem keyed by the shop's own product id names none of the
  // articles sent: any of them may be the one the shop did not take.
  void aProblemThatNamesNoArticleLeavesEveryArticleUnsure() {
    Setup setup({Record::Text("1111111"), Record::Text("2222222"), Record::Text("3333333")});
    // The key ends in 0190c1f2a3b4, which is none of the three articles sent, unlike the keys in
    // the test above that end in 2222222. No article can be ruled out, so the journal stays at
    // "unsure" and the next upload asks before it sends anything.
    setup.server.Answer(
        "POST", kLineItemTarget,
        {200, R"({"errors":{"product-not-found0190c1f2a3b4":{"key":"product-not-found0190c1f2a3b4",)"
              R"("level":20,"messageKey":"product-not-found",)"
              R"("message":"The product 0190c1f2a3b4 could not be found."}}})"});

    setup.Upload({PromptAnswer::Yes});

    QCOMPARE(setup.Captions(), (QStringList{kConfirmation, kIncomplete}));
    QCOMPARE(
        setup.window.prompts.Shown()[1].text,
        QStringLiteral("Der Webshop hat nicht alle Artikel so in den Warenkorb übernommen, wie sie "
                       "gesendet wurden:\r\n\r\n- Artikelnummer im Webshop nicht gefunden\r\n\r\nDie "
                       "Meldung nennt keinen der gesendeten Artikel; welche Artikel im Warenkorb liegen, "
                       "ist deshalb nicht sicher. Bitte prüfen Sie den Warenkorb im Browser. Der Scanner "
                       "wurde nicht gelöscht; die Scans bleiben darauf gespeichert."));
    QCOMPARE(setup.Marks(), (QStringList{QString(), QString(), QString()}));
    QVERIFY(setup.window.Log().contains(QStringLiteral(
        "\r\n[error] a problem names none of the articles sent: every article counts as unsure")));
    QCOMPARE(setup.JournalBlocks(), QStringList{QStringLiteral("0A1B2C unsure: 1111111|2222222|3333333")});
    QVERIFY(setup.library.Calls().empty());

    setup.Upload({PromptAnswer::Cancel});

    QCOMPARE(setup.Captions(), QStringList{kUnsure});
    QCOMPARE(setup.LineItemBodies().size(), 1u);
  }

  // Practices order the same goods in the same order: the same barcodes
  // after an erase on the device itself match an old order, and only the
  // user can tell new scans from old ones.
  void theSameBarcodesOnAnEarlierDayMayBeNewScans_data() {
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<std::vector<std::string>>("bodies");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("rows");
    // Sending again goes straight from the offer to the success message: the usual confirmation is
    // not shown, as the user has already decided. No request was made before in this run, so one
    // body means the articles went out once.
    QTest::newRow("Erneut senden") << PromptAnswer::No << std::vector<std::string>{kBodyAB}
                                   << QStringList{kAlreadySent, kSuccess}
                                   << QStringList{QStringLiteral("keine Barcodes gefunden")};
    QTest::newRow("Scanner löschen") << PromptAnswer::Yes << std::vector<std::string>{}
                                     << QStringList{kAlreadySent}
                                     << QStringList{QStringLiteral("keine Barcodes gefunden")};
    QTest::newRow("Abbrechen") << PromptAnswer::Cancel << std::vector<std::string>{}
                               << QStringList{kAlreadySent}
                               << QStringList{QStringLiteral("2 Barcode(s) gescannt:"), kA, kB};
  }

  void theSameBarcodesOnAnEarlierDayMayBeNewScans() {
    QFETCH(PromptAnswer, answer);
    QFETCH(std::vector<std::string>, bodies);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, rows);
    Setup setup({Record::Text(kA), Record::Text(kB)});
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    // The journal is written here and not handed to Setup, because the block has to name the shop
    // address, which is known only once the window exists. The second listing then reads the block
    // and greys the rows.
    QFile journal(setup.JournalPath());
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write(JournalBlock(twoDaysAgo, QStringLiteral("0A1B2C"),
                               OrderedReason(setup.window.shop.shopAddress->text()), {kA, kB}));
    journal.close();
    setup.window.link.ListBarcodes(ListingMode::StartUp);
    QCOMPARE(setup.Marks(), (QStringList{QStringLiteral("sent"), QStringLiteral("sent")}));

    setup.Upload({answer, PromptAnswer::Ok});

    QCOMPARE(setup.Captions(), captions);
    const Prompt& offer = setup.window.prompts.Shown()[0];
    QCOMPARE(offer.buttons, PromptButtons::YesNoCancel);
    // No button is preselected because either wrong choice does harm: erasing loses new scans, and
    // sending again orders old ones twice. An order from the same day gets the plain Yes/No offer
    // instead, as theOfferToEraseCanBeDeclined() shows.
    QVERIFY(offer.noDefault);
    QCOMPARE(offer.yesLabel, QStringLiteral("Scanner löschen"));
    QCOMPARE(offer.noLabel, QStringLiteral("Erneut senden"));
    QCOMPARE(
        offer.text,
        QStringLiteral("Dieselben Barcodes in derselben Reihenfolge wurden am %1 an den Webshop "
                       "übertragen.\r\n\r\nWurde der Scanner seitdem am Gerät selbst gelöscht und "
                       "wurden dieselben Artikel erneut gescannt, dann sind es neue Scans, die noch nicht "
                       "bestellt sind.\r\n\r\n\"Scanner löschen\": Die Scans sind schon übertragen; es "
                       "wird nichts gesendet und der Scanner wird gelöscht.\r\n\"Erneut senden\": Es sind "
                       "neue Scans; die Artikel werden an den Webshop gesendet.")
            .arg(twoDaysAgo.date().toString(QStringLiteral("dd.MM.yyyy"))));
    QCOMPARE(setup.LineItemBodies(), bodies);
    QCOMPARE(setup.window.Rows(), rows);
  }

  // A crash cut the ordered block off before its closing line: its articles
  // are neither ordered nor free to go out again.
  void anOrderedBlockCutOffIsAskedAbout() {
    Setup setup({Record::Text(kA), Record::Text(kB)});
    QFile journal(setup.JournalPath());
    QVERIFY(journal.open(QIODevice::WriteOnly));
    // A finished block ends in "#end" and a line break, so taking off the last two characters
    // removes just that break. Even this small cut leaves the block unfinished: the rows are not
    // marked, and the upload asks instead of sending.
    journal.write(JournalBlock(QDateTime::currentDateTime(), QStringLiteral("0A1B2C"),
                               OrderedReason(setup.window.shop.shopAddress->text()), {kA, kB})
                      .chopped(2));
    journal.close();
    setup.window.link.ListBarcodes(ListingMode::StartUp);
    QCOMPARE(setup.Marks(), (QStringList{QString(), QString()}));

    setup.Upload({PromptAnswer::Cancel});

    QCOMPARE(setup.Captions(), QStringList{kUnsure});
    QVERIFY(setup.LineItemBodies().empty());
  }

  // Nothing goes out that the journal cannot record first.
  void aJournalThatCannotRecordTheTransferSendsNothing() {
    Setup setup({Record::Text(kA), Record::Text(kB)});
    // A folder with the journal's name makes it impossible to open the file for writing, whatever
    // rights the test runs with. The start-up listing has not created the file, or mkdir would
    // fail here.
    QVERIFY(QDir().mkdir(setup.JournalPath()));

    setup.Upload({PromptAnswer::Yes});

    QCOMPARE(setup.Captions(), (QStringList{kConfirmation, QStringLiteral("Nichts übertragen")}));
    QVERIFY2(setup.window.prompts.Shown()[1].text.startsWith(
                 QStringLiteral("Die Artikel wurden nicht an den Webshop gesendet: Das Scan-Protokoll\r\n") +
                 setup.JournalPath() + QStringLiteral("\r\nkonnte sie nicht vorher vermerken (")),
             qPrintable(setup.window.prompts.Shown()[1].text));
    QVERIFY(setup.LineItemBodies().empty());
    QVERIFY(setup.window.Log().contains(
        QStringLiteral("\r\nThe scan journal could not record the line items (")));
    // The upload must stop before this step is reached, so that no request leaves without an
    // "unsure" block that a later run could find.
    QVERIFY(!setup.window.Log().contains(QStringLiteral("Step 5: upload scans to webshop")));
    QCOMPARE(setup.window.Rows(), (QStringList{QStringLiteral("2 Barcode(s) gescannt:"), kA, kB}));
    QVERIFY(setup.library.Calls().empty());
  }

  // "Nein" keeps the scanner and the list as they are.
  void theOfferToEraseCanBeDeclined() {
    Setup setup({Record::Text(kA), Record::Text(kB)});
    // Gets the list into the state the test needs: the articles are ordered, but the scanner could
    // not be reached and keeps its scans. The calls are forgotten afterwards, so an empty list at
    // the end proves that declining leaves the scanner alone.
    setup.library.QueueCount(ScannerLink::kCommunicationError);
    setup.Upload({PromptAnswer::Yes});
    setup.library.ForgetCalls();

    setup.Upload({PromptAnswer::No});

    QCOMPARE(setup.Captions(), QStringList{kAlreadySent});
    const Prompt& offer = setup.window.prompts.Shown()[0];
    QCOMPARE(offer.icon, PromptIcon::Question);
    QCOMPARE(offer.buttons, PromptButtons::YesNo);
    QCOMPARE(offer.text,
             QStringLiteral("Alle Artikel dieser Liste wurden bereits am %1 an den Webshop übertragen; "
                            "es wird nichts erneut gesendet.\r\n\r\nMöchten Sie die Barcodes jetzt vom "
                            "Scanner löschen?")
                 .arg(Today()));
    QVERIFY(setup.library.Calls().empty());
    QCOMPARE(setup.LineItemBodies().size(), 1u);
    QCOMPARE(setup.Marks(), (QStringList{QStringLiteral("sent"), QStringLiteral("sent")}));
  }
};

// Supplies main() and runs the private slots. The class with Q_OBJECT is defined in a .cpp file,
// so the code that moc generates for it has to be included here, after the class.
QTEST_MAIN(NeverOrderTwiceTest)
#include "NeverOrderTwiceTest.moc"
