#include <ScriptedScannerLibrary.h>

#include <QProcess>
#include <QTest>
#include <chrono>
#include <csignal>
#include <thread>

#include "UploadWindow.h"

namespace {

using Record = ScriptedScannerLibrary::Record;

constexpr char kA[] = "1234567";
constexpr char kB[] = "765432100002";

QStringList Captions(const std::vector<Prompt>& shown) {
  QStringList captions;
  for (const Prompt& prompt : shown) {
    captions.append(prompt.caption);
  }
  return captions;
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
    QVERIFY(server.WaitForRequests(2));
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

    const QStringList captions = Captions(window.prompts.Shown());
    QVERIFY2(captions == QStringList{QStringLiteral("Übertragung ungeklärt")} ||
                 captions == QStringList{QStringLiteral("Bereits übertragen")},
             qPrintable(captions.join(QStringLiteral(", "))));
    QCOMPARE(LineItemRequests(server), 1u);
  }
};

QTEST_MAIN(KilledUploadTest)
#include "KilledUploadTest.moc"
