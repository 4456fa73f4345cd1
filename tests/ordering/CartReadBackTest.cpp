/*
 * Runs whole uploads against a simulated shop that loses answers, drops requests or delays them,
 * and checks what the user, the journal, the log and the shop's cart show afterwards. Each test
 * builds a Setup with simulator options, queues the answers to the expected boxes and calls
 * Upload. The upload records the quantities held before sending; when the answer is lost, a second
 * reading of the cart leads to success, to "nothing taken" or to an open question. An open
 * question stays in the journal and meets the user at the next upload.
 */
#include <HttpExchange.h>
#include <ScriptedScannerLibrary.h>
#include <ShopSimProcess.h>
#include <TransferHandle.h>
#include <TransferLibrary.h>

#include <QFile>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "ShopCustomer.h"
#include "UploadWindow.h"

namespace {

using Record = ScriptedScannerLibrary::Record;

constexpr char kCart[] = "/store-api/checkout/cart";
constexpr char kA[] = "1234567";
// The digits after the seven of the article are the quantity: 7654321 and 00002, so 2 pieces.
constexpr char kB[] = "765432100002";

const QString kConfirmation = QStringLiteral("Scans an den Webshop-Warenkorb übergeben?");
const QString kSuccess = QStringLiteral("Scans erfolgreich übertragen!");
const QString kUnsure = QStringLiteral("Übertragung ungeklärt");
const QString kNothingTaken = QStringLiteral("Nichts übernommen");
const QString kAnswerMissing = QStringLiteral("Antwort des Webshops fehlt");
const QString kLostSentence =
    QStringLiteral("Der Webshop hat die Artikel übernommen; die Antwort war verloren gegangen.");

}  // namespace

// Lets addColumn and QFETCH carry the vector through QVariant. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(std::vector<std::string>)

// The upload reads the shop's cart before it sends, and again when the
// shop's answer goes missing: the cart, not the user, tells whether the
// shop took the articles. The shop is the local shop simulator.
class CartReadBackTest : public QObject {
  Q_OBJECT

 private:
  // The simulator with the options, the customer of the window, and the
  // scanner 0A1B2C holding the barcodes A and B (two of 7654321), listed.
  struct Setup {
    // The simulator has to get its options here, as it starts with the Setup; the listing comes
    // last, once the scripted scanner holds its barcodes.
    explicit Setup(std::vector<std::string> options) : shop(WithCustomer(std::move(options))) {
      library.SetIdentity({0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0});
      library.SetRecords({Record::Text(kA), Record::Text(kB)});
      // Bounds the wait for a lost answer. It has to stay above the 800 ms delay used below, or
      // the delay alone would already count as a lost answer.
      window.shop.form.limits.answerWait = std::chrono::seconds(2);
      window.link.ListBarcodes(ListingMode::StartUp);
    }

    // Static because it runs while the first member is being built, before the others exist.
    static std::vector<std::string> WithCustomer(std::vector<std::string> options) {
      options.insert(options.end(), {"--access-key", "SWSCKEY123", "--customer", "kunde@example.com",
                                     "--password", "Geheim\"1"});
      return options;
    }

    void Upload(std::initializer_list<PromptAnswer> answers) {
      // Drops the boxes of an earlier upload, so that the indexes and captions a test checks
      // belong to this upload alone.
      window.prompts.Forget();
      for (const PromptAnswer answer : answers) {
        window.prompts.QueueAnswer(answer);
      }
      window.Upload();
    }

    // Requests of the simulator's log to path, in order.
    int RequestsTo(const std::string& path) const {
      QFile log(QString::fromStdString(shop.RequestLogPath()));
      int count = 0;
      if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : log.readAll().split('\n')) {
          // The log holds one JSON object per line. The text after the last line break is an empty
          // piece, which the parser would reject with an exception, so it is skipped first.
          count += !line.isEmpty() && nlohmann::json::parse(line.toStdString()).at("path") == path ? 1 : 0;
        }
      }
      return count;
    }

    QString Journal() const {
      QFile file(window.folder.filePath(QStringLiteral("KVR_SCANS.LOG")));
      // A journal that cannot be opened reads as empty text, so the checks on it fail with a plain
      // mismatch.
      return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The reasons of the journal's blocks, in order.
    QStringList JournalReasons() const {
      QStringList reasons;
      for (const QString& line : Journal().split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("# "))) {
          // Fields count from 0 and the "#" itself is field 0, so this is the fifth word. Fact
          // lines such as "#held 0 ..." have no space after the sign and are not taken for block
          // heads.
          reasons.append(line.section(QLatin1Char(' '), 4, 4));
        }
      }
      return reasons;
    }

    // The order matters: window and customer are built from the shop, and the window also uses the
    // library. Destruction runs backwards, so both outlive the window.
    ShopSimProcess shop;
    ScriptedScannerLibrary library;
    UploadWindow window{shop.Address(), shop.CaFile(), library};
    Customer customer{shop};
  };

  const Quantities kSentOnce = {{"1234567", 1}, {"7654321", 2}};
  // With the quantities sent this gives 1 x 2.50 + 2 x 616.03 = 1234.56, the total expected in the
  // boxes and the log.
  const std::vector<std::string> kPrices = {"--price", "1234567=2.5", "--price", "7654321=616.03"};
  const QStringList kListed = {QStringLiteral("2 Barcode(s) gescannt:"), kA, kB};

 private slots:
  // Qt Test calls the function with the suffix _data first and then runs the test once for each
  // row. The number after "=" is how many requests are hit, here just the upload's one.
  void anAnswerLostAfterTheShopTookEverythingCountsAsOrdered_data() {
    QTest::addColumn<std::vector<std::string>>("loss");
    QTest::newRow("connection lost") << std::vector<std::string>{"--lose-answer",
                                                                 std::string(kLineItemTarget) + "=1"};
    QTest::newRow("a gateway's 504") << std::vector<std::string>{"--gateway-timeout",
                                                                 std::string(kLineItemTarget) + "=1"};
  }

  // Both kinds of loss must end like a plain success, apart from the extra sentence in the box.
  void anAnswerLostAfterTheShopTookEverythingCountsAsOrdered() {
    QFETCH(std::vector<std::string>, loss);
    loss.insert(loss.end(), kPrices.begin(), kPrices.end());
    Setup setup(loss);

    setup.Upload({PromptAnswer::Yes, PromptAnswer::Ok});

    QCOMPARE(setup.window.prompts.ShownCaptions(), (QStringList{kConfirmation, kSuccess}));
    QCOMPARE(setup.window.prompts.Shown()[1].text,
             QStringLiteral("Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\n") +
                 kLostSentence +
                 QStringLiteral("\r\n\r\nIm Warenkorb: 2 Positionen, Summe 1.234,56 €\r\n\r\nBarcodes werden "
                                "vom Scanner gelöscht..."));
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
    QCOMPARE(setup.window.desktop.opened.size(), 1);
    QCOMPARE(setup.customer.Cart(), kSentOnce);
    // A single request shows that the upload did not send again; a repeat would have doubled the
    // quantities in the cart.
    QCOMPARE(setup.RequestsTo(kLineItemTarget), 1);
    // The scans are first noted as unsure; the later blocks settle that, so the next upload has no
    // question left to ask.
    QCOMPARE(setup.JournalReasons(),
             (QStringList{QStringLiteral("unsure"), QStringLiteral("ordered"), QStringLiteral("sent")}));
    // The cart was empty before, hence held 0 for both articles. The quantities judged later are
    // measured against these lines.
    QVERIFY(
        setup.Journal().contains(QStringLiteral("\r\n#held 0 sending 1 article 1234567\r\n"
                                                "#held 0 sending 2 article 7654321\r\n#end\r\n")));
    const QString log = setup.window.Log();
    // The cart is read twice under the same step number: 0 lines before sending, 2 lines after the
    // answer was lost.
    QVERIFY2(log.contains(QStringLiteral("\r\nStep 4: reading the cart [successful - 0 lines]\r\n")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("\r\nStep 4: reading the cart [successful - 2 lines]\r\nThe cart "
                                         "holds every article as sent: taken")),
             qPrintable(log));
  }

  // The cart holds nothing before and after, so each article is still at its old quantity and the
  // shop took none. Only one request is dropped, so the second upload gets through.
  void anAnswerLostBeforeTheShopTookAnythingKeepsTheScans() {
    Setup setup({"--drop-request", std::string(kLineItemTarget) + "=1"});

    setup.Upload({PromptAnswer::Yes});

    QCOMPARE(setup.window.prompts.ShownCaptions(), (QStringList{kConfirmation, kNothingTaken}));
    QCOMPARE(
        setup.window.prompts.Shown()[1].text,
        QStringLiteral("Der Webshop hat nichts übernommen. Die Scans bleiben auf dem Scanner; Sie können "
                       "sie erneut senden."));
    QCOMPARE(setup.window.Rows(), kListed);
    QVERIFY(setup.customer.Cart().empty());
    QCOMPARE(setup.JournalReasons(), (QStringList{QStringLiteral("unsure"), QStringLiteral("untaken")}));

    // The block "untaken" has settled the earlier one, so this upload opens with the usual
    // confirmation and not with the question about unsure scans.
    setup.Upload({PromptAnswer::Yes, PromptAnswer::Ok});

    QCOMPARE(setup.window.prompts.ShownCaptions(), (QStringList{kConfirmation, kSuccess}));
    QCOMPARE(setup.customer.Cart(), kSentOnce);
    QCOMPARE(setup.RequestsTo(kLineItemTarget), 2);
    QCOMPARE(setup.window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
  }

  // Someone changed the cart in the browser while the shop had the line
  // items: the cart cannot tell, and the user is asked, with what was sent
  // and what the cart holds.
  void aCartChangedByHandInBetweenEndsInTheQuestion() {
    // The first answer lost is the one to the 3 pieces put in by hand before
    // (the shop takes them all the same), the second the upload's.
    Setup setup({"--lose-answer", std::string(kLineItemTarget) + "=2", "--delay",
                 std::string(kLineItemTarget) + "=800"});
    // This goes to the line item target as well and so uses up the first of the two lost answers.
    // It must come before the upload, whose first reading then finds 3 pieces.
    setup.customer.Add(kA, 3);
    // Once the upload read the cart, the cart is emptied by hand, long
    // before the shop takes the line items.
    QTimer byHand;
    byHand.setInterval(10);
    connect(&byHand, &QTimer::timeout, this, [&] {
      // One request for the cart means that the upload has done its reading before sending.
      // Checking every 10 ms leaves ample time within the 800 ms delay.
      if (setup.RequestsTo(kCart) == 1) {
        // Stopped first, so that the cart is emptied only once.
        byHand.stop();
        setup.customer.Empty();
      }
    });
    byHand.start();

    setup.Upload({PromptAnswer::Yes});

    // Proves that the emptying really happened during the upload; otherwise the checks below would
    // rest on a cart nobody touched.
    QVERIFY(!byHand.isActive());
    QCOMPARE(setup.window.prompts.ShownCaptions(), (QStringList{kConfirmation, kAnswerMissing}));
    QCOMPARE(setup.window.Rows(), kListed);
    // Article 1234567 was at 3 with 1 sent, so taken would mean 4 and untaken 3, but the cart now
    // holds 1. That 7654321 rose by just what was sent does not outweigh this.
    QVERIFY(setup.window.Log().contains(
        QStringLiteral("\r\nThe cart does not tell what the shop took: the scans stay unsure")));
    // The block stays unsettled, which is why the next upload starts with the question.
    QCOMPARE(setup.JournalReasons(), QStringList{QStringLiteral("unsure")});

    setup.Upload({PromptAnswer::Cancel});

    QCOMPARE(setup.window.prompts.ShownCaptions(), QStringList{kUnsure});
    const QString question = setup.window.prompts.Shown()[0].text;
    QVERIFY2(question.contains(QStringLiteral(
                 "\r\n\r\nGesendet und jetzt im Warenkorb:\r\n"
                 "- Artikel 1234567: 1 gesendet, vorher 3 im Warenkorb, jetzt 1 im Warenkorb\r\n"
                 "- Artikel 7654321: 2 gesendet, vorher 0 im Warenkorb, jetzt 2 im Warenkorb\r\n\r\n")),
             qPrintable(question));
    // One request by hand and one by the first upload: cancelling the question sent nothing more.
    QCOMPARE(setup.RequestsTo(kLineItemTarget), 2);
    QCOMPARE(setup.customer.Cart(), kSentOnce);
  }

  // The rows differ in one price only. Without it the article keeps its line with empty price
  // fields, and box and table go without a total.
  void theSuccessBoxAndTheLogSumUpTheCart_data() {
    QTest::addColumn<std::vector<std::string>>("catalogue");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("table");
    const QString heading = QStringLiteral("Cart: article | label | quantity | unit price | line total");
    QTest::newRow("every price known")
        << std::vector<std::string>{"--label", "1234567=Zahnbürste weich, Größe M",
                                    "--price", "1234567=2.5",
                                    "--price", "7654321=616.03"}
        << QStringLiteral("Im Warenkorb: 2 Positionen, Summe 1.234,56 €")
        << QStringList{heading, QStringLiteral(" 1234567 | Zahnbürste weich, Größe M | 1 | 2,50 € | 2,50 €"),
                       QStringLiteral(" 7654321 | Artikel 7654321 | 2 | 616,03 € | 1.232,06 €"),
                       QStringLiteral("Cart total: 1.234,56 €")};
    // A price the shop does not give is left out, and so is the total.
    QTest::newRow("a price missing")
        << std::vector<std::string>{"--label", "1234567=Zahnbürste weich, Größe M", "--price", "1234567=2.5"}
        << QStringLiteral("Im Warenkorb: 2 Positionen")
        << QStringList{heading, QStringLiteral(" 1234567 | Zahnbürste weich, Größe M | 1 | 2,50 € | 2,50 €"),
                       QStringLiteral(" 7654321 | Artikel 7654321 | 2 |  | ")};
  }

  void theSuccessBoxAndTheLogSumUpTheCart() {
    QFETCH(std::vector<std::string>, catalogue);
    QFETCH(QString, summary);
    QFETCH(QStringList, table);
    Setup setup(catalogue);

    setup.Upload({PromptAnswer::Yes, PromptAnswer::Ok});

    QCOMPARE(setup.window.prompts.ShownCaptions(), (QStringList{kConfirmation, kSuccess}));
    QCOMPARE(setup.window.prompts.Shown()[1].text,
             QStringLiteral("Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\n") + summary +
                 QStringLiteral("\r\n\r\nBarcodes werden vom Scanner gelöscht..."));
    const QStringList lines = setup.window.Log().split(QStringLiteral("\r\n"));
    // Finds the heading's place, or -1 when it is missing. The table has to follow it line by
    // line, without anything in between.
    const qsizetype at = lines.indexOf(table.first());
    QVERIFY2(at > 0, qPrintable(setup.window.Log()));
    QCOMPARE(lines.mid(at, table.size()), table);
  }
};

// Provides main with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(CartReadBackTest)
#include "CartReadBackTest.moc"
