/*
 * Runs the whole upload, from the port search to the journal, against a scanner simulator process
 * and a scripted HTTPS server. Each test fills a memory file that stands for the scanner's
 * storage, starts the simulator on it, lists the barcodes through the loaded scanner library and
 * uploads with a queued Yes. The outcome is read from the memory file, the requests, the box
 * captions, the list rows and KVR_SCANS.LOG. Order matters: init() sets the serial folder before
 * the port search, and the listing comes before the memory file changes or the scanner is
 * unplugged.
 */
#include <ProgramFolder.h>
#include <ScannerLibraryLoader.h>
#include <ScannerSimProcess.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "UploadWindow.h"

namespace {

// ttyACM0 in the test's serial folder.
constexpr std::int32_t kPort = 201;

const QString kNotErased = QStringLiteral("Scanner nicht gelöscht");

// An unreadable file gives a text of its own instead of an empty array, so a missing memory file
// cannot pass for an erased one, which is expected to be empty.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

// Append mode creates a missing file and keeps what an existing one holds. Empty bytes write 0 of
// 0 and count as success, so data rows without a later scan need no special case. The file is
// closed on return, before the caller goes on.
bool AppendToFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

}  // namespace

// The cart upload against the scanner simulator on a pseudo-terminal: what
// the success path does to the scanner's memory and the scan journal.
class CartUploadSimTest : public QObject {
  Q_OBJECT

 private slots:
  // QTest calls this before each data row, so every row starts with an empty folder and no memory
  // file from the row before. The dev folder must exist before a simulator is given a node inside
  // it.
  void init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("dev")));
    qputenv("KVR_SERIAL_DIR", QFile::encodeName(folder->filePath(QStringLiteral("dev"))));
  }

  // Runs after the test function has returned, when its local simulator and window are already
  // gone, so the folder is deleted last.
  void cleanup() {
    qunsetenv("KVR_SERIAL_DIR");
    folder.reset();
  }

  void theScannerIsErasedOnlyWhenItHoldsWhatWasSent_data() {
    QTest::addColumn<QStringList>("simulatorOptions");
    QTest::addColumn<QByteArray>("scannedAfterListing");
    QTest::addColumn<QStringList>("listingBoxes");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("uploadBox");
    QTest::addColumn<QStringList>("rowsAfter");
    QTest::addColumn<bool>("erased");
    QTest::addColumn<QString>("ordered");

    const QString listedBoth = QStringLiteral("1234567\r\n123456700003\r\n");
    // With summing on, both scans become one item: 1234567 has seven digits and counts 1,
    // 123456700003 is article 1234567 with quantity 00003, and 1 + 3 = 4.
    const QByteArray both = R"({"items":[{"quantity":4,"sku":"1234567","type":"product"}]})";
    const QStringList listed = {QStringLiteral("2 Barcode(s) gescannt:"), QStringLiteral("1234567"),
                                QStringLiteral("123456700003")};
    QTest::newRow("nothing new") << QStringList() << QByteArray() << QStringList() << both
                                 << QStringLiteral("Scans erfolgreich übertragen!")
                                 << QStringList{QStringLiteral("keine Barcodes gefunden")} << true
                                 << listedBoth;
    // The third scan reaches the memory file between listing and upload. It is neither sent nor
    // journaled as ordered, so erasing would lose it: the scanner stays full and the list is read
    // anew with three rows.
    QTest::newRow("scan after listing")
        << QStringList() << QByteArray("7777777\n") << QStringList() << both << kNotErased
        << QStringList{QStringLiteral("3 Barcode(s) ausgelesen"), QStringLiteral("1234567"),
                       QStringLiteral("123456700003"), QStringLiteral("7777777")}
        << false << listedBoth;
    // The tenth answer is the count after the upload (after the probe's
    // identity and the listing's count, status, identity, modes, both records
    // and the look past the count).
    QTest::newRow("failed count after the upload")
        << QStringList{"--corrupt-checksum", "10"} << QByteArray() << QStringList() << both << kNotErased
        << listed << false << listedBoth;
    // The eighth answer is the second record's (after the probe's identity
    // and the listing's count, status, identity, modes and first record).
    QTest::newRow("bad checksum in the listing")
        << QStringList{"--corrupt-checksum", "8"} << QByteArray()
        << QStringList{QStringLiteral("Nicht alle Barcodes gelesen")}
        << QByteArray(R"({"items":[{"quantity":1,"sku":"1234567","type":"product"}]})") << kNotErased
        << QStringList{QStringLiteral("2 Barcode(s) ausgelesen"), QStringLiteral("1234567"),
                       QStringLiteral("123456700003")}
        << false << QStringLiteral("1234567\r\n");
  }

  // Lists, changes the memory file if the row says so, uploads once, and then compares the shop's
  // view (request body), the user's view (boxes and rows), the scanner's memory and the journal
  // with the row.
  void theScannerIsErasedOnlyWhenItHoldsWhatWasSent() {
    QFETCH(QStringList, simulatorOptions);
    QFETCH(QByteArray, scannedAfterListing);
    QFETCH(QStringList, listingBoxes);
    QFETCH(QByteArray, body);
    QFETCH(QString, uploadBox);
    QFETCH(QStringList, rowsAfter);
    QFETCH(bool, erased);
    QFETCH(QString, ordered);
    const QString memory = folder->filePath(QStringLiteral("memory.txt"));
    const QByteArray stored = "1234567\n123456700003\n";
    QVERIFY(AppendToFile(memory, stored));
    std::vector<std::string> options;
    for (const QString& option : simulatorOptions) {
      options.push_back(option.toStdString());
    }
    ScannerSimProcess simulator(folder->filePath(QStringLiteral("dev/ttyACM0")).toStdString(),
                                memory.toStdString(), options);
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, std::string(R"({"contextToken":")") + kToken + "\"}"});
    server.Answer("POST", kLineItemTarget, {200, R"({"lineItems":[]})"});
    // The library is used by reference out of this object, so it has to outlive the window; being
    // declared earlier, it is destroyed later.
    const LoadedScannerLibrary loaded = LoadScannerLibrary(ProgramFolder());
    ScannerLibrary& library = *loaded.library;
    UploadWindow window(server, library);
    // Without this the two scans would go out as separate items with quantities 1 and 3 instead of
    // one with 4.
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
    QCOMPARE(window.prompts.ShownCaptions(), listingBoxes);
    // Drops the boxes of the listing, so that the captions compared after the upload are those of
    // the upload alone.
    window.prompts.Forget();

    // Must stand between the listing and the upload: the bytes play a scan made after the list was
    // shown. Rows with empty bytes leave the memory as it was.
    QVERIFY(AppendToFile(memory, scannedAfterListing));
    window.prompts.QueueAnswer(PromptAnswer::Yes);
    window.Upload();

    // The login, the read of the cart, the line items.
    QCOMPARE(server.Requests().size(), 3u);
    QCOMPARE(QByteArray::fromStdString(server.Requests()[2].body), body);
    QVERIFY(window.Log().endsWith(QStringLiteral(
        "Step 7: add to cart [successful]\r\nCart: article | label | quantity | unit price | line total")));
    QCOMPARE(window.prompts.ShownCaptions(),
             (QStringList{QStringLiteral("Scans an den Webshop-Warenkorb übergeben?"), uploadBox}));
    // The memory file is compared byte for byte: either empty, or the stored scans followed by the
    // later one, with nothing dropped or reordered.
    QCOMPARE(ReadFile(memory), erased ? QByteArray() : stored + scannedAfterListing);
    QCOMPARE(window.Rows(), rowsAfter);

    // What the shop took is journaled whether or not the scanner is erased.
    const QString time = QStringLiteral("# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d ");
    // Builds the pattern of one journal block: time, scanner number, reason and shop address on
    // the first line, the barcodes, then "#end". Only the time is a real pattern; the rest is
    // escaped because the address may contain characters with a meaning in a regular expression.
    const auto block = [&](const QString& reason, const QString& barcodes) {
      return time + QRegularExpression::escape(QStringLiteral("scanner 000001 ") + reason + QLatin1Char(' ') +
                                               window.shop.shopAddress->text() + QStringLiteral("\r\n") +
                                               barcodes + QStringLiteral("#end\r\n"));
    };
    // The order is part of the check: "unsure" comes before "ordered", and "sent" follows only
    // when the scanner was erased.
    QString blocks = block(QStringLiteral("unsure"), ordered) + block(QStringLiteral("ordered"), ordered);
    if (erased) {
      blocks += block(QStringLiteral("sent"), QStringLiteral("1234567\r\n123456700003\r\n"));
    }
    const QString written =
        QString::fromUtf8(ReadFile(window.folder.filePath(QStringLiteral("KVR_SCANS.LOG"))));
    // Anchored at both ends, so an additional, missing or repeated block fails the test, not only
    // a wrong one.
    const QRegularExpression expected(QStringLiteral("\\A") + blocks + QStringLiteral("\\z"));
    QVERIFY2(expected.match(written).hasMatch(), qPrintable(written));
    // -1 means that no port is open. An open one is closed while the library is still loaded.
    if (window.link.OpenedPort() != -1) {
      library.ClosePort(window.link.OpenedPort());
    }
  }

  // Unplugged after its listing, the scanner keeps its scans through the
  // upload; plugged in again, the next upload sends nothing and erases it.
  // Another scanner plugged in instead, even with the same scans, is never
  // erased for that list.
  void anUnpluggedScannerIsOrderedOnce_data() {
    QTest::addColumn<QStringList>("pluggedInOptions");
    QTest::addColumn<bool>("erased");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("the same scanner")
        << QStringList() << true << QStringList{QStringLiteral("Bereits übertragen")};
    // Same barcodes but another serial number: the box about the earlier transfer appears here
    // too, followed by the one saying that the scanner was not erased.
    QTest::newRow("another scanner with the same scans")
        << QStringList{"--serial", "00FFEE01"} << false
        << QStringList{QStringLiteral("Bereits übertragen"), kNotErased};
  }

  // Uploads twice around a change of the plug. The first upload has no scanner and must send the
  // list; the second has one again and must send nothing, and erases it only if it is the scanner
  // that was listed.
  void anUnpluggedScannerIsOrderedOnce() {
    QFETCH(QStringList, pluggedInOptions);
    QFETCH(bool, erased);
    QFETCH(QStringList, captions);
    const QString memory = folder->filePath(QStringLiteral("memory.txt"));
    const QString otherMemory = folder->filePath(QStringLiteral("other-memory.txt"));
    const QByteArray stored = "1234567\n123456700003\n";
    QVERIFY(AppendToFile(memory, stored));
    QVERIFY(AppendToFile(otherMemory, stored));
    const std::string node = folder->filePath(QStringLiteral("dev/ttyACM0")).toStdString();
    // Held by pointer because the test ends this process in the middle to unplug the scanner and
    // later starts another one on the same node.
    auto simulator = std::make_unique<ScannerSimProcess>(node, memory.toStdString());
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, std::string(R"({"contextToken":")") + kToken + "\"}"});
    server.Answer("POST", kLineItemTarget, {200, R"({"lineItems":[]})"});
    const LoadedScannerLibrary loaded = LoadScannerLibrary(ProgramFolder());
    ScannerLibrary& library = *loaded.library;
    UploadWindow window(server, library);
    window.sumUp->setChecked(true);
    window.link.DiscoverPorts();
    window.link.LoadSavePath();
    library.ConfigureLink(3);
    library.SetTimeout(5000);
    window.link.ClearSuppressNextOpen();
    window.link.RequestPortOpen();
    window.link.ListBarcodes(ListingMode::StartUp);
    const QStringList listed = window.Rows();
    // The heading row and the two barcodes, which is why the tooltips below are read from items 1
    // and 2.
    QCOMPARE(listed.size(), 3);

    simulator.reset();
    // The test delivers the port event itself. It has to follow the end of the simulator, and
    // names the port COM201 although the node is ttyACM0.
    window.link.HandlePortChange(PortEvent::Removal, QStringLiteral("COM%1").arg(kPort));
    window.prompts.QueueAnswer(PromptAnswer::Yes);
    window.Upload();

    QCOMPARE(server.Requests().size(), 3u);
    QCOMPARE(window.prompts.ShownCaptions(),
             (QStringList{QStringLiteral("Scans an den Webshop-Warenkorb übergeben?"), kNotErased}));
    QCOMPARE(window.Rows(), listed);
    QVERIFY(window.barcodeList->item(1)->toolTip().endsWith(QStringLiteral(" an den Webshop übertragen")));
    QVERIFY(window.barcodeList->item(2)->toolTip().endsWith(QStringLiteral(" an den Webshop übertragen")));

    std::vector<std::string> options;
    for (const QString& option : pluggedInOptions) {
      options.push_back(option.toStdString());
    }
    // The erased flag also picks the file: the same scanner comes back with its own memory, the
    // other one with a copy of equal content, so only the identity differs.
    const QString pluggedInMemory = erased ? memory : otherMemory;
    simulator = std::make_unique<ScannerSimProcess>(node, pluggedInMemory.toStdString(), options);
    window.link.HandlePortChange(PortEvent::Arrival, QStringLiteral("COM%1").arg(kPort));
    // The arrival alone must reopen the port; the test makes no second request to open it.
    QCOMPARE(window.link.OpenedPort(), kPort);
    window.prompts.Forget();
    window.prompts.QueueAnswer(PromptAnswer::Yes);
    window.Upload();

    // Nothing was sent again.
    QCOMPARE(server.Requests().size(), 3u);
    QCOMPARE(window.prompts.ShownCaptions(), captions);
    QCOMPARE(ReadFile(pluggedInMemory), erased ? QByteArray() : stored);
    // In the second row this is the unplugged scanner's file, which must be untouched as well; in
    // the first row it is the file just compared.
    QCOMPARE(ReadFile(memory), erased ? QByteArray() : stored);
    const QString journal =
        QString::fromUtf8(ReadFile(window.folder.filePath(QStringLiteral("KVR_SCANS.LOG"))));
    QVERIFY2(journal.contains(QStringLiteral(" scanner 000001 ordered ") + window.shop.shopAddress->text() +
                              QStringLiteral("\r\n1234567\r\n123456700003\r\n#end\r\n")),
             qPrintable(journal));
    // A "sent" block may exist only if the scanner was really erased; the "ordered" block is there
    // in both rows.
    QCOMPARE(journal.contains(QStringLiteral(" scanner 000001 sent ")), erased);
    if (window.link.OpenedPort() != -1) {
      library.ClosePort(window.link.OpenedPort());
    }
  }

 private:
  // Replaced by init() and released by cleanup(); deleting the object removes the folder with the
  // memory files and the serial node.
  std::unique_ptr<QTemporaryDir> folder;
};

QTEST_MAIN(CartUploadSimTest)
#include "CartUploadSimTest.moc"
