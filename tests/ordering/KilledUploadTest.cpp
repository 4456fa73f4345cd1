#include <ScriptedScannerLibrary.h>
#include <ShopSimProcess.h>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <csignal>
#include <thread>

#include "ShopCustomer.h"
#include "UploadWindow.h"

namespace {

using Record = ScriptedScannerLibrary::Record;

constexpr char kA[] = "1234567";
constexpr char kB[] = "765432100002";

QString FileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::size_t LineItemRequests(const TestHttpsServer& server) {
  std::size_t count = 0;
  for (const RecordedRequest& request : server.Requests()) {
    count += request.target == kLineItemTarget ? 1 : 0;
  }
  return count;
}

}  // namespace

Q_DECLARE_METATYPE(std::chrono::milliseconds)

// The program ended (killed, the power cut) while the shop had the line
// items or had just taken them: after the restart they never go out again
// unasked.
class KilledUploadTest : public QObject {
  Q_OBJECT

 private slots:
  void aTransferThatNeverEndedIsNeverSentAgainUnasked_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<std::chrono::milliseconds>("afterTheAnswer");
    QTest::newRow("before the answer") << false << std::chrono::milliseconds(0);
    for (const int ms : {0, 2, 10, 20}) {
      QTest::addRow("%d ms after the answer", ms) << true << std::chrono::milliseconds(ms);
    }
  }

  void aTransferThatNeverEndedIsNeverSentAgainUnasked() {
    QFETCH(bool, answered);
    QFETCH(std::chrono::milliseconds, afterTheAnswer);
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, std::string(R"({"contextToken":")") + kToken + "\"}"});
    ScriptedAnswer held(200, R"({"errors":[]})");
    held.held = true;
    server.Answer("POST", kLineItemTarget, held);
    ScriptedScannerLibrary library;
    library.SetIdentity({0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0});
    library.SetRecords({Record::Text(kA), Record::Text(kB)});
    UploadWindow window(server, library);

    QProcess upload;
    upload.start(QStringLiteral(KVR_UPLOAD_PROCESS),
                 {window.folder.path(), window.shop.shopAddress->text(),
                  QString::fromStdString(server.CaFile()), QString::fromLatin1(kA), QString::fromLatin1(kB)});
    QVERIFY(upload.waitForStarted());
    // The login, the read of the cart, the line items.
    QVERIFY(server.WaitForRequests(3));
    QCOMPARE(server.Requests().back().target, std::string(kLineItemTarget));
    if (answered) {
      server.ReleaseHeldAnswers();
      std::this_thread::sleep_for(afterTheAnswer);
    }
    ::kill(static_cast<pid_t>(upload.processId()), SIGKILL);
    QVERIFY(upload.waitForFinished());

    // The next start, on the same settings folder and scanner.
    window.link.ListBarcodes(ListingMode::StartUp);
    server.ReleaseHeldAnswers();
    window.prompts.QueueAnswer(PromptAnswer::Cancel);
    window.Upload();

    const QStringList captions = window.prompts.ShownCaptions();
    QVERIFY2(captions == QStringList{QStringLiteral("Übertragung ungeklärt")} ||
                 captions == QStringList{QStringLiteral("Bereits übertragen")},
             qPrintable(captions.join(QStringLiteral(", "))));
    QCOMPARE(LineItemRequests(server), 1u);
  }

  // The shop took the line items, or never got them, after the program was
  // ended: its cart tells which, before anything is asked.
  void theNextStartDecidesFromTheCart() {
    ShopSimProcess shop({"--access-key", "SWSCKEY123", "--customer", "kunde@example.com", "--password",
                         "Geheim\"1", "--delay", std::string(kLineItemTarget) + "=1500"});
    ScriptedScannerLibrary library;
    library.SetIdentity({0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0});
    library.SetRecords({Record::Text(kA), Record::Text(kB)});
    UploadWindow window(shop.Address(), shop.CaFile(), library);
    const QString journal = window.folder.filePath(QStringLiteral("KVR_SCANS.LOG"));

    QProcess upload;
    upload.start(QStringLiteral(KVR_UPLOAD_PROCESS),
                 {window.folder.path(), window.shop.shopAddress->text(),
                  QString::fromStdString(shop.CaFile()), QString::fromLatin1(kA), QString::fromLatin1(kB)});
    QVERIFY(upload.waitForStarted());
    // The block written before the line items leave holds what the cart held.
    QTRY_VERIFY_WITH_TIMEOUT(FileText(journal).contains(QStringLiteral("#held 0 sending 1 article 1234567")),
                             20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(static_cast<pid_t>(upload.processId()), SIGKILL);
    QVERIFY(upload.waitForFinished());
    // Whatever reached the shop, it has taken by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    window.link.ListBarcodes(ListingMode::StartUp);
    window.prompts.QueueAnswer(PromptAnswer::Yes);
    window.prompts.QueueAnswer(PromptAnswer::Ok);
    window.Upload();

    // Taken: the rows are ordered, and the box offers the erase; not taken:
    // they go out now. Never the question, and each article once in the cart.
    const QStringList captions = window.prompts.ShownCaptions();
    QVERIFY2(captions == QStringList{QStringLiteral("Bereits übertragen")} ||
                 captions == (QStringList{QStringLiteral("Scans an den Webshop-Warenkorb übergeben?"),
                                          QStringLiteral("Scans erfolgreich übertragen!")}),
             qPrintable(captions.join(QStringLiteral(", "))));
    QVERIFY(window.Log().contains(QStringLiteral("Step 4: reading the cart [successful - ")));
    QCOMPARE(window.Rows(), QStringList{QStringLiteral("keine Barcodes gefunden")});
    Customer customer(shop);
    QCOMPARE(customer.Cart(), (Quantities{{"1234567", 1}, {"7654321", 2}}));
  }
};

QTEST_MAIN(KilledUploadTest)
#include "KilledUploadTest.moc"
