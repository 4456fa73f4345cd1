/*
 * Uploads a start-up listing to a local HTTPS server and checks what becomes of a scripted scanner
 * whose contents may have changed since that listing. A table row gives the records before and
 * after the change, the scanner's scripted failures and the expected outcome. The test lists the
 * first set, swaps in the second, runs the upload and compares message boxes, scanner calls, list
 * rows and the whole journal. Order matters: failures are queued and earlier calls forgotten only
 * after the listing, so that they concern the upload alone.
 */
#include <CIniFile.h>
#include <ScriptedScannerLibrary.h>
#include <SettingsKeys.h>

#include <QRegularExpression>
#include <QTest>

#include "UploadWindow.h"

namespace {

using Record = ScriptedScannerLibrary::Record;
using Records = std::vector<Record>;

// The first three are compared with box captions, while kSentLead is the start of a box's text.
const QString kConfirmation = QStringLiteral("Scans an den Webshop-Warenkorb übergeben?");
const QString kSuccess = QStringLiteral("Scans erfolgreich übertragen!");
const QString kNotErased = QStringLiteral("Scanner nicht gelöscht");
const QString kSentLead = QStringLiteral("Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\n");

const Records kListed = {Record::Text("1234567"), Record::Text("7654321")};
const Record kUnreadable{{}, -7};

QByteArray Contents(const QString& path) {
  // A file that cannot be opened yields a marker that no journal pattern matches, so the failure
  // message shows what was wrong.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// QTest keeps column values in QVariants, so the vector type must be declared to Qt, and at global
// scope, hence after the unnamed namespace closes.
Q_DECLARE_METATYPE(Records)

// After a successful upload the scanner is erased only when it holds exactly
// the barcodes the upload took, and only once they are in the scan journal.
// The text file is on (SAVEFILE) throughout: nothing after the upload asks
// for it or writes to it.
class SentScansGuardTest : public QObject {
  Q_OBJECT

 private slots:
  void theScannerIsErasedOnlyWhenItHoldsWhatWasSent_data() {
    QTest::addColumn<Records>("listed");
    QTest::addColumn<Records>("stored");
    QTest::addColumn<int>("failingCount");
    QTest::addColumn<int>("clearResult");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("rows");
    // Does double duty: it lists the barcodes of the "sent" block, and an empty list means that no
    // erase may be asked for.
    QTest::addColumn<QStringList>("journal");
    // The barcodes of the "unsure" and "ordered" blocks; if empty, the "unsure" block is missing
    // while the "ordered" one stays, without lines.
    QTest::addColumn<QStringList>("ordered");

    const QStringList none;
    const QStringList both = {"1234567", "7654321"};
    QTest::newRow("the same barcodes")
        << kListed << kListed << 0 << 0 << kSuccess << QStringList{"keine Barcodes gefunden"}
        << QStringList{"1234567", "7654321"} << both;
    // The barcode with the TAB appears only in the "sent" block: the scanner is erased although
    // nothing is journaled as ordered.
    QTest::newRow("a TAB as the list shows it")
        << Records{Record::Text("12\t34567")} << Records{Record::Text("12\t34567")} << 0 << 0 << kSuccess
        << QStringList{"keine Barcodes gefunden"} << QStringList{"12\t34567"} << none;
    // Two were listed and two are stored, so comparing the counts alone would wrongly erase
    // 9999999. The list is expected to show the new contents instead.
    QTest::newRow("as many, but others")
        << kListed << Records{Record::Text("1234567"), Record::Text("9999999")} << 0 << 0 << kNotErased
        << QStringList{"2 Barcode(s) ausgelesen", "1234567", "9999999"} << none << both;
    QTest::newRow("the same in another order")
        << kListed << Records{Record::Text("7654321"), Record::Text("1234567")} << 0 << 0 << kNotErased
        << QStringList{"2 Barcode(s) ausgelesen", "7654321", "1234567"} << none << both;
    QTest::newRow("fewer") << kListed << Records{Record::Text("1234567")} << 0 << 0 << kNotErased
                           << QStringList{"1 Barcode(s) ausgelesen", "1234567"} << none << both;
    QTest::newRow("a new scan") << kListed
                                << Records{Record::Text("1234567"), Record::Text("7654321"),
                                           Record::Text("1111111")}
                                << 0 << 0 << kNotErased
                                << QStringList{"3 Barcode(s) ausgelesen", "1234567", "7654321", "1111111"}
                                << none << both;
    // Both sides are identical here, yet the erase must not happen: the heading counts 3 records
    // while only two barcodes can be shown.
    QTest::newRow("a record that cannot be read")
        << Records{Record::Text("1234567"), kUnreadable, Record::Text("7654321")}
        << Records{Record::Text("1234567"), kUnreadable, Record::Text("7654321")} << 0 << 0 << kNotErased
        << QStringList{"3 Barcode(s) gescannt:", "1234567", "7654321"} << none << both;
    // Once journaled, the erase was asked for: its failure follows the success box.
    QTest::newRow("the erase fails") << kListed << kListed << 0 << -7 << kSuccess
                                     << QStringList{"2 Barcode(s) ausgelesen", "1234567", "7654321"}
                                     << QStringList{"1234567", "7654321"} << both;
    // The contents match, but a count of -1 leaves nothing to compare them by, so the scanner must
    // keep them.
    QTest::newRow("a failed count") << kListed << kListed << -1 << 0 << kNotErased
                                    << QStringList{"2 Barcode(s) gescannt:", "1234567", "7654321"} << none
                                    << both;
  }

  void theScannerIsErasedOnlyWhenItHoldsWhatWasSent() {
    QFETCH(Records, listed);
    QFETCH(Records, stored);
    QFETCH(int, failingCount);
    QFETCH(int, clearResult);
    QFETCH(QString, box);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, journal);
    QFETCH(QStringList, ordered);
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, std::string(R"({"contextToken":")") + kToken + "\"}"});
    server.Answer("POST", kLineItemTarget, {200, "{}"});
    ScriptedScannerLibrary library;
    // The bytes 0x0A, 0x1B and 0x2C come back as "scanner 0A1B2C" in the headings of the journal
    // blocks.
    library.SetIdentity({0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0});
    UploadWindow window(server, library);
    const QString textFile = window.folder.filePath(QStringLiteral("scans.txt"));
    CIniFile ini;
    ini.SetFileName(window.folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString());
    ini.WriteString(settings_keys::kSaveFilePath, textFile.toStdString());
    window.link.LoadSavePath();
    window.link.SetSaveFlag(true);
    library.SetRecords(listed);
    window.link.ListBarcodes(ListingMode::StartUp);
    // Drops any box of the listing, so that index 0 below is the upload's confirmation.
    window.prompts.Forget();
    // Stands for scans made or removed between the listing and the upload.
    library.SetRecords(stored);
    if (failingCount != 0) {
      library.QueueCount(failingCount);
    }
    if (clearResult != 0) {
      library.QueueClearResult(clearResult);
    }
    library.ForgetCalls();

    window.prompts.QueueAnswer(PromptAnswer::Yes);
    window.Upload();

    QVERIFY(window.Log().endsWith(QStringLiteral("Step 7: add to cart [successful]")));
    QCOMPARE(window.desktop.opened.size(), 1);
    // Confirmation and outcome make two boxes; an erase that fails adds a third with the scanner's
    // error.
    QCOMPARE(window.prompts.Shown().size(), clearResult == 0 ? 2u : 3u);
    QCOMPARE(window.prompts.Shown()[0].caption, kConfirmation);
    if (clearResult != 0) {
      QCOMPARE(window.prompts.ShownTexts().back(), QStringLiteral("Checksum error!"));
    }
    const Prompt& shown = window.prompts.Shown()[1];
    QCOMPARE(shown.caption, box);
    if (box == kNotErased) {
      // The success box promises the erase, so it gives way to one that says both.
      QVERIFY2(shown.text.startsWith(kSentLead), qPrintable(shown.text));
      QVERIFY(shown.topmost);
    }
    const auto& calls = library.Calls();
    const bool erased = !journal.isEmpty();
    // A failing erase counts as well: it is one call, and it must not be repeated.
    QCOMPARE(std::count(calls.begin(), calls.end(), "ClearStoredBarcodes()"), erased ? 1 : 0);
    QCOMPARE(window.Rows(), rows);
    QCOMPARE(window.prompts.SaveDialogsShown(), 0);
    QVERIFY(!QFile::exists(textFile));

    // What the shop took is journaled first, whatever happens to the scanner
    // then; an erase that fails is followed by it once more.
    const auto block = [&window](const QString& reason, const QStringList& barcodes) {
      QString lines;
      for (const QString& barcode : barcodes) {
        lines += barcode + QStringLiteral("\r\n");
      }
      return QStringLiteral("# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d ") +
             QRegularExpression::escape(QStringLiteral("scanner 0A1B2C ") + reason + QLatin1Char(' ') +
                                        window.shop.shopAddress->text() + QStringLiteral("\r\n") + lines +
                                        QStringLiteral("#end\r\n"));
    };
    // Before line items leave, the journal has them as unsure.
    QString blocks = ordered.isEmpty() ? QString() : block(QStringLiteral("unsure"), ordered);
    blocks += block(QStringLiteral("ordered"), ordered);
    if (erased) {
      blocks += block(QStringLiteral("sent"), journal);
    }
    // The row "the erase fails" thus expects four blocks: unsure, ordered, sent, ordered. The row
    // "fewer" expects only the first two.
    if (clearResult != 0) {
      blocks += block(QStringLiteral("ordered"), ordered);
    }
    const QString written =
        QString::fromUtf8(Contents(window.folder.filePath(QStringLiteral("KVR_SCANS.LOG"))));
    // Anchored at both ends, so a surplus, missing or misplaced block fails the test too.
    const QRegularExpression expected(QStringLiteral("\\A") + blocks + QStringLiteral("\\z"));
    QVERIFY2(expected.match(written).hasMatch(), qPrintable(written));
  }
};

QTEST_MAIN(SentScansGuardTest)
#include "SentScansGuardTest.moc"
