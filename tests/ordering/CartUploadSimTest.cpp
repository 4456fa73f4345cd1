#include <ScannerSimProcess.h>
#include <Vtx5ScannerLibrary.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "UploadWindow.h"

namespace {

// ttyACM0 in the test's serial folder.
constexpr std::int32_t kPort = 201;

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

bool AppendToFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

}  // namespace

// The cart upload against the scanner simulator on a pseudo-terminal: what
// the success path does to the scanner's memory.
class CartUploadSimTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("dev")));
    qputenv("KVR_SERIAL_DIR", QFile::encodeName(folder->filePath(QStringLiteral("dev"))));
  }

  void cleanup() {
    qunsetenv("KVR_SERIAL_DIR");
    folder.reset();
  }

  void theScannerIsErasedUnlessItGotNewScans_data() {
    QTest::addColumn<QByteArray>("scannedAfterListing");
    QTest::addColumn<QByteArray>("memoryAfter");
    QTest::addColumn<QStringList>("rowsAfter");
    QTest::addColumn<int>("boxes");

    QTest::newRow("nothing new") << QByteArray() << QByteArray()
                                 << QStringList{QStringLiteral("keine Barcodes gefunden")} << 2;
    QTest::newRow("scan after listing")
        << QByteArray("7777777\n") << QByteArray("1234567\n123456700003\n7777777\n")
        << QStringList{QStringLiteral("3 Barcode(s) ausgelesen"), QStringLiteral("1234567"),
                       QStringLiteral("123456700003"), QStringLiteral("7777777")}
        << 2;
  }

  void theScannerIsErasedUnlessItGotNewScans() {
    QFETCH(QByteArray, scannedAfterListing);
    QFETCH(QByteArray, memoryAfter);
    QFETCH(QStringList, rowsAfter);
    QFETCH(int, boxes);
    const QString memory = folder->filePath(QStringLiteral("memory.txt"));
    QVERIFY(AppendToFile(memory, "1234567\n123456700003\n"));
    ScannerSimProcess simulator(folder->filePath(QStringLiteral("dev/ttyACM0")).toStdString(),
                                memory.toStdString());
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, std::string(R"({"contextToken":")") + kToken + "\"}"});
    server.Answer("POST", kLineItemTarget, {200, R"({"lineItems":[]})"});
    Vtx5ScannerLibrary library;
    UploadWindow window(server, library);
    window.sumUp->setChecked(true);

    // The dialog's start-up steps of the scanner link.
    window.link.DiscoverPorts();
    window.link.LoadSavePath();
    library.ConfigureLink(3);
    library.SetTimeout(5000);
    QCOMPARE(window.link.CurrentPort(), kPort);
    window.link.ClearSuppressNextOpen();
    window.link.RequestPortOpen();
    window.link.ListBarcodes(ListingMode::StartUp);
    QCOMPARE(window.Rows(), (QStringList{QStringLiteral("2 Barcode(s) gescannt:"), QStringLiteral("1234567"),
                                         QStringLiteral("123456700003")}));

    QVERIFY(AppendToFile(memory, scannedAfterListing));
    window.prompts.QueueAnswer(PromptAnswer::Yes);
    window.Upload();

    QCOMPARE(server.Requests().size(), 2u);
    QCOMPARE(server.Requests()[1].body,
             std::string(R"({"items":[{"quantity":4,"sku":"1234567","type":"product"}]})"));
    QVERIFY(window.Log().endsWith(QStringLiteral("Step 7: add to cart [successful]")));
    QCOMPARE(window.prompts.Shown().size(), std::size_t(boxes));
    if (!memoryAfter.isEmpty()) {
      QCOMPARE(window.prompts.Shown().back().text, OtherBarcodesNotice().text);
    }
    QCOMPARE(ReadFile(memory), memoryAfter);
    QCOMPARE(window.Rows(), rowsAfter);
    library.ClosePort(window.link.OpenedPort());
  }

 private:
  std::unique_ptr<QTemporaryDir> folder;
};

QTEST_MAIN(CartUploadSimTest)
#include "CartUploadSimTest.moc"
