/*
 * Drives the scanner link against a scripted scanner library and checks how stored barcodes are
 * listed, read and erased. A test scripts answers in library_, calls a method on harness_->link
 * and compares the library calls, the rows in the list, the boxes shown and the state of the port.
 * Both objects are renewed for each test. Tests that need an open port begin with
 * StartWithOpenPort, which also drops the calls made so far, so that their call lists start with
 * the action under test.
 */
#include <ScriptedScannerLibrary.h>

#include <QtTest>

#include "LinkHarness.h"

namespace {

using Record = ScriptedScannerLibrary::Record;

// Caption and text are compared character for character with the box of ConfirmAndClearScanner, so
// a change of wording there has to be repeated here.
const QString kClearCaption = QStringLiteral("Gescannte Barcodes löschen?");
const QString kClearText = QStringLiteral(
    "Achtung: mit dieser Aktion werden alle Barcodes vom Scanner gelöscht. Diese Aktion kann nicht mehr "
    "rückgängig gemacht werden!\r\n\r\nMöchten Sie alle Barcodes vom Scanner löschen?");

}  // namespace

class BarcodeListingTest : public QObject {
  Q_OBJECT

 private:
  // Declared before harness_ and therefore destroyed after it, because the harness keeps working
  // on this object: what a test scripts later still reaches the link.
  ScriptedScannerLibrary library_;
  std::unique_ptr<LinkHarness> harness_;

  QStringList Calls() const { return ToStringList(library_.Calls()); }

  // COM3 open, then a listing of the records A, B.
  void StartWithOpenPort() {
    // A port node that also answers the probe is what lets StartUp open the port; the records must
    // be scripted before it, since StartUp lists them at once.
    harness_->AddPortNode(3);
    library_.SetProbeAnswer(3, true);
    library_.SetRecords({Record::Text("A"), Record::Text("B")});
    harness_->StartUp();
    // A failure here returns from this helper alone. The calling test is marked as failed but
    // still runs on.
    QCOMPARE(harness_->Rows(), QStringList({"2 Barcode(s) gescannt:", "A", "B"}));
    library_.ForgetCalls();
  }

 private slots:
  void init() {
    // The script of the test before is wiped first, so the new harness starts on a library without
    // leftover records or queued answers.
    library_ = ScriptedScannerLibrary();
    harness_ = std::make_unique<LinkHarness>(library_);
  }
  // Runs after a failed test too, so the old harness is gone before init overwrites the library
  // under it.
  void cleanup() { harness_.reset(); }

  void listingCallsInOrder() {
    library_.SetRecords({Record::Text("4006381333931"), Record::Text("1234567")});
    // The serial comes from the bytes at index 4 to 7, and the nines around them must not show. 00
    // 0A 1B 2C gives "0A1B2C": the leading zero byte disappears, while 0A keeps its zero.
    library_.SetIdentity({9, 9, 9, 9, 0x00, 0x0A, 0x1B, 0x2C, 9});

    harness_->link->ListBarcodes(ListingMode::StartUp);

    // Two records lead to three reads. Index 2 lies past the count and is asked to find out
    // whether the scanner holds more than it reported.
    QCOMPARE(Calls(), QStringList({"CountStoredBarcodes()", "QueryDeviceStatus()", "ReadDeviceIdentity(9)",
                                   "QueryTextMode()", "QueryTrailerMode()", "ReadBarcodeRecord(0, 2501)",
                                   "ReadBarcodeRecord(1, 2501)", "ReadBarcodeRecord(2, 2501)"}));
    QCOMPARE(harness_->Rows(), QStringList({"2 Barcode(s) gescannt:", "4006381333931", "1234567"}));
    QCOMPARE(harness_->link->DeviceSerial(), QStringLiteral("0A1B2C"));
    QCOMPARE(harness_->link->LastListedCount(), std::optional<std::int32_t>(2));
  }

  void rows_data() {
    QTest::addColumn<bool>("readMode");
    QTest::addColumn<int>("textMode");
    QTest::addColumn<int>("trailerMode");
    QTest::addColumn<std::vector<Record>>("records");
    QTest::addColumn<QStringList>("rows");
    // The middle record holds no data. It gets no row, yet the heading counts it: three barcodes
    // announced, two rows below.
    const std::vector<Record> withGap{Record::Text("A1"), Record::Empty(), Record::Text("C3")};
    QTest::newRow("start-up, a record without data")
        << false << 1 << 0 << withGap << QStringList({"3 Barcode(s) gescannt:", "A1", "C3"});
    QTest::newRow("read, a record without data")
        << true << 1 << 0 << withGap << QStringList({"3 Barcode(s) ausgelesen", "A1", "C3"});
    // A tab is replaced by four spaces wherever it stands, not padded to a tab stop, and one at
    // the end of the text is kept as spaces too.
    QTest::newRow("TAB as four spaces") << true << 1 << 0 << std::vector<Record>{Record::Text("A\tB\t")}
                                        << QStringList({"1 Barcode(s) ausgelesen", "A    B    "});
    // Unlike a record without data, this one does get a row, though an empty one.
    QTest::newRow("text mode 0") << true << 0 << 0 << std::vector<Record>{Record::Text("A1")}
                                 << QStringList({"1 Barcode(s) ausgelesen", ""});
    // With the trailer mode on, the last four characters are cut off: the eight of "ABCDtttt"
    // leave "ABCD".
    QTest::newRow("trailer mode") << true << 1 << 1 << std::vector<Record>{Record::Text("ABCDtttt")}
                                  << QStringList({"1 Barcode(s) ausgelesen", "ABCD"});
    // An empty scanner gives this one row in both modes, in place of a heading with a count of 0.
    QTest::newRow("nothing stored, start-up")
        << false << 1 << 0 << std::vector<Record>{} << QStringList({"keine Barcodes gefunden"});
    QTest::newRow("nothing stored, read")
        << true << 1 << 0 << std::vector<Record>{} << QStringList({"keine Barcodes gefunden"});
  }
  void rows() {
    QFETCH(bool, readMode);
    QFETCH(int, textMode);
    QFETCH(int, trailerMode);
    QFETCH(std::vector<Record>, records);
    QFETCH(QStringList, rows);
    // None of the expected lists contains this row, so a listing that appended to the old rows
    // would fail.
    harness_->barcodeList->addItem(QStringLiteral("earlier row"));
    library_.SetRecords(records);
    library_.SetTextMode(textMode);
    library_.SetTrailerMode(trailerMode);

    harness_->link->ListBarcodes(readMode ? ListingMode::Read : ListingMode::StartUp);

    QCOMPARE(harness_->Rows(), rows);
    // The count follows the scanner and not the rows: the gap rows give 3, and an empty scanner
    // gives 0, which is different from no count at all.
    QCOMPARE(harness_->link->LastListedCount(),
             std::optional<std::int32_t>(static_cast<int>(records.size())));
    QVERIFY(harness_->prompts.Shown().empty());
    // SAVEFILE is off: no listing asks for a file.
    QCOMPARE(harness_->prompts.SaveDialogsShown(), 0);
  }

  // A record that cannot be read leaves a gap the header still counts; a
  // scanner that stops answering ends the listing at once.
  void unreadRecordsAreReported_data() {
    QTest::addColumn<std::vector<Record>>("records");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("recordsAsked");
    // These records carry no data and a negative answer, which is what reading them returns. -7
    // and -8 cost that one record, while -1 counts as a lost connection.
    const Record badChecksum{{}, -7};
    const Record wrongByte{{}, -8};
    const Record noAnswer{{}, -1};
    // Every record and the index past the count.
    QTest::newRow("bad checksum") << std::vector<Record>{Record::Text("A"), badChecksum, Record::Text("C")}
                                  << QStringList({"3 Barcode(s) ausgelesen", "A", "C"}) << 1 << 4;
    QTest::newRow("two wrong bytes") << std::vector<Record>{wrongByte, Record::Text("B"), wrongByte}
                                     << QStringList({"3 Barcode(s) ausgelesen", "B"}) << 2 << 4;
    // Four are counted, A is read and the second answers -1. The third and fourth are not asked
    // for, so two reads leave three barcodes unread.
    QTest::newRow("no answer from the second")
        << std::vector<Record>{Record::Text("A"), noAnswer, Record::Text("C"), Record::Text("D")}
        << QStringList({"4 Barcode(s) ausgelesen", "A"}) << 3 << 2;
  }
  void unreadRecordsAreReported() {
    QFETCH(std::vector<Record>, records);
    QFETCH(QStringList, rows);
    QFETCH(int, unread);
    QFETCH(int, recordsAsked);
    StartWithOpenPort();
    library_.SetRecords(records);
    // A complete run asks one index more than there are records, such as 4 reads for 3 records. A
    // number of reads no larger than the number of records, such as 2 for 4, means the listing was
    // cut short.
    const bool connectionLost = recordsAsked <= static_cast<int>(records.size());

    harness_->link->ReadScanner();

    QCOMPARE(harness_->Rows(), rows);
    const QStringList calls = Calls();
    QCOMPARE(calls.filter(QStringLiteral("ReadBarcodeRecord")).size(), recordsAsked);
    QCOMPARE(calls.contains(QStringLiteral("ClosePort(3)")), connectionLost);
    // The selector is locked while a port is open, so it becomes usable again when the connection
    // is lost.
    QCOMPARE(harness_->portSelector->isEnabled(), connectionLost);
    // A lost connection first raises its own error box and then the warning; otherwise the warning
    // stands alone. It is the last box in both cases.
    QCOMPARE(harness_->prompts.Shown().size(), std::size_t(connectionLost ? 2 : 1));
    if (connectionLost) {
      QCOMPARE(harness_->prompts.ShownTexts().front(), QStringLiteral("Communication error!"));
    }
    const Prompt& warning = harness_->prompts.Shown().back();
    QCOMPARE(warning.caption, QStringLiteral("Nicht alle Barcodes gelesen"));
    QCOMPARE(warning.icon, PromptIcon::Warning);
    QVERIFY(warning.topmost);
    // For the row without an answer this expects the text to begin with "3 von 4 Barcodes".
    QVERIFY2(warning.text.startsWith(QStringLiteral("%1 von %2 Barcodes").arg(unread).arg(records.size())),
             qPrintable(warning.text));
    QVERIFY(warning.text.contains(QStringLiteral("nicht gelöscht")));
  }

  // At the index of the count only an answer greater than 0 is a record:
  // any other answer, -1 included, means no further record.
  void answersPastTheCountEndTheListing_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("-1") << -1;
    QTest::newRow("0") << 0;
    QTest::newRow("-5") << -5;
  }
  void answersPastTheCountEndTheListing() {
    QFETCH(int, answer);
    StartWithOpenPort();
    // The added record sits at index 2 and the queued count stays at 2, so its answer is met
    // exactly one past the count.
    library_.AddRecord(Record{{}, answer});
    library_.QueueCount(2);

    harness_->link->ReadScanner();

    QCOMPARE(harness_->Rows(), QStringList({"2 Barcode(s) ausgelesen", "A", "B"}));
    // Indexes 0, 1 and 2: the listing stops at the first answer past the count.
    QCOMPARE(Calls().filter(QStringLiteral("ReadBarcodeRecord")).size(), 3);
    // The -1 row is the telling one: within the count the same answer would close the port.
    QVERIFY(!Calls().contains(QStringLiteral("ClosePort(3)")));
    QVERIFY(harness_->prompts.Shown().empty());
    QCOMPARE(harness_->link->OpenedPort(), 3);
  }

  // Records listed but not read whole, and records the count left out: the
  // list shows what arrived, the warning names what is missing.
  void incompleteListingsAreReported_data() {
    // Left empty, the library reports the number of its own records; a value replaces the next
    // count it gives.
    QTest::addColumn<std::optional<std::int32_t>>("count");
    QTest::addColumn<std::vector<Record>>("records");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("warning");
    // What a record of 3000 characters is expected to leave in the list: two characters fewer than
    // the buffer size.
    const QString cut(ScannerLibrary::kRecordSize - 2, QLatin1Char('L'));
    const Record overlong = Record::OfLength(3000);
    const QString end =
        QStringLiteral("\r\n\r\nDer Scanner wird nicht gelöscht, bis alle Barcodes gelesen sind.");
    // The read at index 2 returns C, which proves the count wrong. C gets no row; the warning
    // reports that there is more.
    QTest::newRow("count too low")
        << std::optional<std::int32_t>(2)
        << std::vector<Record>{Record::Text("A"), Record::Text("B"), Record::Text("C")}
        << QStringList({"2 Barcode(s) ausgelesen", "A", "B"})
        << "Der Scanner meldet 2 Barcodes, enthält aber mehr. Die übrigen fehlen in der Liste." + end;
    QTest::newRow("a record longer than the buffer")
        << std::optional<std::int32_t>()
        << std::vector<Record>{Record::Text("A"), overlong, Record::Text("C")}
        << QStringList({"3 Barcode(s) ausgelesen", "A", cut, "C"})
        << "Barcode 2 von 3 ist länger, als das Programm ihn lesen kann; die Liste zeigt ihn, soweit er "
           "gelesen "
           "wurde." +
               end;
    // Five records make four rows, since the second is unread. The warning still numbers the long
    // ones by their place in the scanner, 1, 3 and 5, not by their row, and names the unread one
    // first.
    QTest::newRow("three longer, one unread")
        << std::optional<std::int32_t>()
        << std::vector<Record>{overlong, Record{{}, -7}, overlong, Record::Text("D"), overlong}
        << QStringList({"5 Barcode(s) ausgelesen", cut, cut, "D", cut})
        << "1 von 5 Barcodes konnten nicht vom Scanner gelesen werden und fehlen in der Liste.\r\n"
           "Die Barcodes 1, 3 und 5 von 5 sind länger, als das Programm sie lesen kann; die Liste zeigt sie, "
           "soweit sie gelesen wurden." +
               end;
  }
  void incompleteListingsAreReported() {
    QFETCH(std::optional<std::int32_t>, count);
    QFETCH(std::vector<Record>, records);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    StartWithOpenPort();
    library_.SetRecords(records);
    if (count) {
      library_.QueueCount(*count);
    }

    harness_->link->ReadScanner();

    QCOMPARE(harness_->Rows(), rows);
    // Unread and overlong records share a single box.
    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{1});
    const Prompt& shown = harness_->prompts.Shown().front();
    QCOMPARE(shown.caption, QStringLiteral("Nicht alle Barcodes gelesen"));
    QCOMPARE(shown.icon, PromptIcon::Warning);
    QCOMPARE(shown.text, warning);
    // None of these shortfalls is a lost connection, so the port stays open and the selector
    // locked.
    QVERIFY(!harness_->portSelector->isEnabled());
  }

  // The first read stores a serial and asks for a file name. The second finds the scanner empty
  // and must do neither, even though the identity scripted by then is a different one.
  void emptyScannerKeepsSerialAndAsksNoFileName() {
    harness_->link->SetSaveFlag(true);
    harness_->WriteSetting("SAVE_FILE_PATH",
                           harness_->FilePath(QStringLiteral("#SERIAL#.txt")).toStdString());
    // Has to follow WriteSetting, because this is the call that makes the link take up the saved
    // path.
    harness_->link->LoadSavePath();
    library_.SetRecords({Record::Text("A")});
    // The byte at index 4 is 01 here, which puts a single 1 in front: "10A1B2C".
    library_.SetIdentity({0, 0, 0, 0, 0x01, 0x0A, 0x1B, 0x2C, 0});
    harness_->link->ReadScanner();
    QCOMPARE(harness_->link->DeviceSerial(), QStringLiteral("10A1B2C"));
    QCOMPARE(harness_->prompts.SaveDialogsShown(), 1);
    library_.SetRecords({});
    library_.SetIdentity({});
    library_.ForgetCalls();

    harness_->link->ReadScanner();

    // With a count of 0 the listing ends after the status query. The identity is not read, and so
    // the earlier serial survives.
    QCOMPARE(Calls(), QStringList({"CountStoredBarcodes()", "QueryDeviceStatus()"}));
    QCOMPARE(harness_->Rows(), QStringList({"keine Barcodes gefunden"}));
    QCOMPARE(harness_->link->DeviceSerial(), QStringLiteral("10A1B2C"));
    // Still the one dialog of the first read.
    QCOMPARE(harness_->prompts.SaveDialogsShown(), 1);
  }

  void statusCodes_data() {
    QTest::addColumn<bool>("fromStatusQuery");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Codes without a text of their own, here -5, -6 and -100, fall back to the unknown error.
    const std::pair<int, const char*> table[] = {
        {-1, "Communication error!"},    {-2, "Bad parameter!"},   {-3, "Setup error!"},
        {-4, "Invalid command number!"}, {-7, "Checksum error!"},  {-8, "Wrong character received!"},
        {-9, "General error!"},          {-5, "Unknown error!!!"}, {-6, "Unknown error!!!"},
        {-100, "Unknown error!!!"},
    };
    for (const auto& [code, text] : table) {
      QTest::addRow("count %d", code) << false << code << text;
    }
    // Here the count succeeds and the status query after it fails, so the listing gets one call
    // further before it stops.
    QTest::newRow("status -1") << true << -1 << "Communication error!";
    QTest::newRow("status -7") << true << -7 << "Checksum error!";
  }
  void statusCodes() {
    QFETCH(bool, fromStatusQuery);
    QFETCH(int, code);
    QFETCH(QString, text);
    StartWithOpenPort();
    // The code is queued at just one of the two places; the other call answers normally.
    if (fromStatusQuery) {
      library_.QueueStatus(code);
    } else {
      library_.QueueCount(code);
    }

    harness_->link->ReadScanner();

    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({text}));
    const Prompt& box = harness_->prompts.Shown().front();
    QCOMPARE(box.icon, PromptIcon::Error);
    QCOMPARE(box.caption, QStringLiteral("Error"));
    QVERIFY(box.topmost);
    // The expected calls grow with the case: the count alone when it fails, the status query when
    // that one fails, and ClosePort at the end for -1, the one code that gives up the port.
    QStringList calls({"CountStoredBarcodes()"});
    if (fromStatusQuery) {
      calls.append("QueryDeviceStatus()");
    }
    if (code == -1) {
      calls.append("ClosePort(3)");
    }
    QCOMPARE(Calls(), calls);
    // A failed listing leaves the list and its count as they were.
    QCOMPARE(harness_->Rows(), QStringList({"2 Barcode(s) gescannt:", "A", "B"}));
    QCOMPARE(harness_->link->LastListedCount(), std::optional<std::int32_t>(2));
    QCOMPARE(harness_->portSelector->isEnabled(), code == -1);
    // OpenedPort returns -1 when no port is open; it is not the error code of the same value.
    QCOMPARE(harness_->link->OpenedPort(), code == -1 ? -1 : 3);
  }

  void statusTextsOfPositiveCodes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Success raises a box as well when the status is shown on request.
    QTest::newRow("0") << 0 << "Status OK";
    QTest::newRow("2") << 2 << "File not found!";
    QTest::newRow("5") << 5 << "Access denied!";
    QTest::newRow("6") << 6 << "Couldn't open file for writing";
    QTest::newRow("1") << 1 << "Unknown error!!!";
  }
  void statusTextsOfPositiveCodes() {
    QFETCH(int, code);
    QFETCH(QString, text);
    StartWithOpenPort();

    harness_->link->ShowScannerStatus(code);

    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({text}));
    // Showing a status is a matter of the box alone: the scanner is not asked and the port stays
    // as it was.
    QVERIFY(Calls().isEmpty());
    QCOMPARE(harness_->link->OpenedPort(), 3);
    QVERIFY(!harness_->portSelector->isEnabled());
  }

  // No start-up takes place here, so there is no port to close and no earlier listing to keep. A
  // read asked for by the user still shows the error, unlike a start-up listing in the same state.
  void communicationErrorWithoutOpenPortClosesNothing() {
    library_.QueueCount(-1);

    harness_->link->ReadScanner();

    QCOMPARE(Calls(), QStringList({"CountStoredBarcodes()"}));
    QVERIFY(harness_->portSelector->isEnabled());
    QCOMPARE(harness_->link->OpenedPort(), -1);
    QCOMPARE(harness_->link->LastListedCount(), std::nullopt);
    QVERIFY(harness_->Rows().isEmpty());
    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({"Communication error!"}));
  }

  // A start without a scanner has nothing to report; once a port was opened,
  // the same error at start-up is real and shown.
  void startUpListingWithoutOpenPortStaysQuiet() {
    harness_->AddPortNode(3);
    library_.SetProbeAnswer(3, true);
    // Makes opening COM3 fail although the probe found a scanner there, so the start-up listing
    // runs without a port.
    library_.QueueOpenResult(1);
    library_.QueueCount(-1);
    harness_->StartUp();

    // One box, from the failed opening; the -1 that the listing then meets adds no second one.
    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({"Error opening serial port"}));
    QVERIFY(harness_->portSelector->isEnabled());
    QVERIFY(harness_->Rows().isEmpty());

    // Drops the box of the failed opening, so that the check below sees just what the direct
    // listing shows.
    harness_->prompts.Forget();
    library_.QueueCount(-1);
    harness_->link->ListBarcodes(ListingMode::StartUp);
    QVERIFY(harness_->prompts.Shown().empty());
  }

  void clearConfirmation_data() {
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("rows");
    // The list as StartWithOpenPort left it; refusing must not touch it.
    const QStringList listed{"2 Barcode(s) gescannt:", "A", "B"};
    QTest::newRow("No") << PromptAnswer::No << QStringList() << listed;
    QTest::newRow("Cancel") << PromptAnswer::Cancel << QStringList() << listed;
    // Erased only after a read of everything it holds and a count that
    // still matches it, then listed again.
    QTest::newRow("Yes") << PromptAnswer::Yes
                         << QStringList({"CountStoredBarcodes()", "QueryDeviceStatus()",
                                         "ReadDeviceIdentity(9)", "QueryTextMode()", "QueryTrailerMode()",
                                         "ReadBarcodeRecord(0, 2501)", "ReadBarcodeRecord(1, 2501)",
                                         "ReadBarcodeRecord(2, 2501)", "CountStoredBarcodes()",
                                         "ClearStoredBarcodes()", "CountStoredBarcodes()",
                                         "QueryDeviceStatus()"})
                         << QStringList({"keine Barcodes gefunden"});
  }
  // For Yes the scanner is counted three times: before the full read, again right before
  // ClearStoredBarcodes to see that nothing has changed, and in the listing afterwards, which
  // finds 0 and stops after the status query. No and Cancel lead to no library call.
  void clearConfirmation() {
    QFETCH(PromptAnswer, answer);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, rows);
    StartWithOpenPort();
    // Queued before the call, because the scripted prompts reply at once from inside it.
    harness_->prompts.QueueAnswer(answer);

    harness_->link->ConfirmAndClearScanner();

    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{1});
    const Prompt& box = harness_->prompts.Shown().front();
    QCOMPARE(box.caption, kClearCaption);
    QCOMPARE(box.text, kClearText);
    QCOMPARE(box.icon, PromptIcon::Warning);
    QCOMPARE(box.buttons, PromptButtons::YesNoCancel);
    QVERIFY(box.topmost);
    QCOMPARE(Calls(), calls);
    QCOMPARE(harness_->Rows(), rows);
  }

  void failedClearingListsWhatRemains() {
    StartWithOpenPort();
    harness_->link->SetSaveFlag(true);
    const QString file = harness_->FilePath(QStringLiteral("left.txt"));
    harness_->prompts.QueueSaveFileName(file);
    // -9 is an error that keeps the port open, so the link can still list what the scanner holds
    // after the refused erase.
    library_.QueueClearResult(-9);

    harness_->link->ClearScanner();

    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({"General error!"}));
    // One file name is asked for in the whole run, which matches the single name queued above.
    QCOMPARE(harness_->prompts.SaveDialogsShown(), 1);
    QCOMPARE(harness_->Rows(), QStringList({"2 Barcode(s) ausgelesen", "A", "B"}));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file holds the barcodes without the heading, and each line, the last included, ends with
    // \r\n.
    QCOMPARE(written.readAll(), QByteArray("A\r\nB\r\n"));
    QCOMPARE(harness_->link->OpenedPort(), 3);
  }

  // The failed erase closes the port, and the listing that follows fails as well. Both errors are
  // shown, but the port is closed once.
  void clearingCommunicationErrorClosesThePort() {
    StartWithOpenPort();
    library_.QueueClearResult(-1);
    // The counts are used up in order: 2 for the read before the erase, 2 for the comparison right
    // before it, and -1 for the listing after it.
    library_.QueueCount(2);
    library_.QueueCount(2);
    library_.QueueCount(-1);

    harness_->link->ClearScanner();

    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({"Communication error!", "Communication error!"}));
    // The second error finds the port already closed.
    const QStringList calls = Calls();
    // The calls are compared from the erase onwards, since the full read before it is covered by
    // the confirmation test.
    QCOMPARE(calls.mid(calls.indexOf(QStringLiteral("ClearStoredBarcodes()"))),
             QStringList({"ClearStoredBarcodes()", "ClosePort(3)", "CountStoredBarcodes()"}));
    QVERIFY(harness_->portSelector->isEnabled());
  }
};

QTEST_MAIN(BarcodeListingTest)
#include "BarcodeListingTest.moc"
