/*
 * Erases the scanner through the link against a scripted library and checks the scan journal, the
 * boxes shown, the library calls and the list. init() starts up with A and B listed and forgets
 * the calls made so far; a test then scripts records, answers or an unwritable journal, runs
 * ConfirmClearing() and compares. The link works on library_ itself, so records changed after
 * init() are what the erase reads. A refused erase must show two boxes, make no
 * ClearStoredBarcodes() call and leave the start-up rows listed.
 */
#include <FileSizeLimit.h>
#include <ScriptedScannerLibrary.h>

#include <QRegularExpression>
#include <QtTest>

#include "LinkHarness.h"

namespace {

using Record = ScriptedScannerLibrary::Record;

const QString kNotErased = QStringLiteral("Scanner nicht gelöscht");
const QStringList kListed = {"2 Barcode(s) gescannt:", "A", "B"};

// A file that cannot be opened gives a marker text instead of an empty array, so a test can tell a
// journal that is not there from an empty one.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A block's header line; the time is the local time of the erase.
QString Header(const QString& serialAndReason) {
  return QStringLiteral("# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d ") +
         QRegularExpression::escape(serialAndReason) + QStringLiteral("\\r\\n");
}

enum class Fault { CountFails, StatusFails, RecordFails, NoAnswer, CountTooLow, RecordTooLong };

}  // namespace

// addColumn and QFETCH need the enum as a Qt meta type. The macro specialises a Qt template, so it
// has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

// "Scanner leeren" with the scripted library: what the scan journal gets and
// when the scanner is left full.
class ScannerClearingTest : public QObject {
  Q_OBJECT

 private:
  ScriptedScannerLibrary library_;
  std::unique_ptr<LinkHarness> harness_;

  QString JournalPath() const { return harness_->FilePath(QStringLiteral("KVR_SCANS.LOG")); }
  QStringList Calls() const { return ToStringList(library_.Calls()); }

  // The answer is queued first because the question is asked inside the call. The question counts
  // in prompts.Shown(), so a refusal is the second box there.
  void ConfirmClearing() {
    harness_->prompts.QueueAnswer(PromptAnswer::Yes);
    harness_->link->ConfirmAndClearScanner();
  }

 private slots:
  // COM3 open, the records A and B listed at start-up.
  void init() {
    library_ = ScriptedScannerLibrary();
    // The bytes 0A, 1B and 2C come out as the serial 0A1B2C in the journal headers, without the
    // zero byte ahead of them.
    library_.SetIdentity({0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0});
    harness_ = std::make_unique<LinkHarness>(library_);
    harness_->AddPortNode(3);
    library_.SetProbeAnswer(3, true);
    library_.SetRecords({Record::Text("A"), Record::Text("B")});
    harness_->StartUp();
    QCOMPARE(harness_->Rows(), kListed);
    library_.ForgetCalls();
  }
  void cleanup() { harness_.reset(); }

  // The journal gets what the scanner holds right before the erase, not what
  // the list shows, and each erase appends its own block.
  void eachClearingAppendsWhatItErases() {
    // The list still shows only A and B. The tab has to reach the journal as a tab, the single
    // byte E4 as an ä in UTF-8.
    library_.SetRecords({Record::Text("A"), Record::Text("B"), Record::Text("N\tX"), Record::Text("\xE4")});

    ConfirmClearing();
    library_.SetRecords({Record::Text("C")});
    ConfirmClearing();

    const QString journal = QString::fromUtf8(Contents(JournalPath()));
    const QRegularExpression blocks(QStringLiteral("\\A") + Header(QStringLiteral("scanner 0A1B2C cleared")) +
                                    QStringLiteral("A\\r\\nB\\r\\nN\\tX\\r\\n\u00E4\\r\\n#end\\r\\n") +
                                    Header(QStringLiteral("scanner 0A1B2C cleared")) +
                                    QStringLiteral("C\\r\\n#end\\r\\n\\z"));
    QVERIFY2(blocks.match(journal).hasMatch(), qPrintable(journal));
    QCOMPARE(harness_->Rows(), QStringList({"keine Barcodes gefunden"}));
    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{2});
  }

  void nothingIsErasedWithoutACompleteRead_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    // Each reason is compared with the start of the box's text. The words in brackets follow the
    // library's answer: -9 gives "General error!", -7 "Checksum error!" and -1 "Communication
    // error!".
    QTest::newRow("count fails") << Fault::CountFails
                                 << "Der Scanner konnte nicht ausgelesen werden (General error!).";
    QTest::newRow("status fails") << Fault::StatusFails
                                  << "Der Scanner konnte nicht ausgelesen werden (Checksum error!).";
    QTest::newRow("a record fails")
        << Fault::RecordFails << "Barcode 2 von 3 konnte nicht vom Scanner gelesen werden (Checksum error!).";
    QTest::newRow("no answer")
        << Fault::NoAnswer
        << "Barcode 2 von 3 konnte nicht vom Scanner gelesen werden (Communication error!).";
    QTest::newRow("count too low") << Fault::CountTooLow
                                   << "Der Scanner meldet 2 Barcodes, enthält aber mehr.";
    QTest::newRow("a record longer than the buffer")
        << Fault::RecordTooLong << "Barcode 2 von 3 ist länger, als das Programm ihn lesen kann.";
  }
  void nothingIsErasedWithoutACompleteRead() {
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    switch (fault) {
      case Fault::CountFails:
        library_.QueueCount(-9);
        break;
      case Fault::StatusFails:
        library_.QueueStatus(-7);
        break;
      case Fault::RecordFails:
        library_.SetRecords({Record::Text("A"), Record{{}, -7}, Record::Text("C")});
        break;
      case Fault::NoAnswer:
        library_.SetRecords({Record::Text("A"), Record{{}, -1}, Record::Text("C")});
        break;
      case Fault::CountTooLow:
        // Three records, but the next count answers 2: the erase has to look past the count to
        // find C, or C would be lost unseen.
        library_.SetRecords({Record::Text("A"), Record::Text("B"), Record::Text("C")});
        library_.QueueCount(2);
        break;
      case Fault::RecordTooLong:
        library_.SetRecords({Record::Text("A"), Record::OfLength(2502), Record::Text("C")});
        break;
    }

    ConfirmClearing();

    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{2});
    const Prompt& box = harness_->prompts.Shown().back();
    QCOMPARE(box.caption, kNotErased);
    QCOMPARE(box.icon, PromptIcon::Error);
    QVERIFY(box.topmost);
    QVERIFY2(box.text.startsWith(reason), qPrintable(box.text));
    const QStringList calls = Calls();
    QVERIFY(!calls.contains(QStringLiteral("ClearStoredBarcodes()")));
    // Not even a header is written before the read is complete.
    QVERIFY(!QFile::exists(JournalPath()));
    QCOMPARE(harness_->Rows(), kListed);
    // A scanner that stopped answering is let go, as after any communication error.
    QCOMPARE(calls.contains(QStringLiteral("ClosePort(3)")), fault == Fault::NoAnswer);
    // Only closing the port frees the selector; after the other faults COM3 stays open and the
    // selector locked.
    QCOMPARE(harness_->portSelector->isEnabled(), fault == Fault::NoAnswer);
  }

  // Each block written lets a new scan arrive before the erase: every round
  // reads it, and after the last the scanner keeps them all.
  void aScannerThatKeepsGettingScansIsNotErased() {
    int blocks = 0;
    // Runs on calls to the library and adds one N for each journal block not answered yet. With
    // one header written and blocks at 0 it adds a record and sets blocks to 1; further calls add
    // none until the next header. "# " occurs in headers alone, not in "#end".
    library_.OnCall([this, &blocks](const std::string&) {
      const int written = static_cast<int>(Contents(JournalPath()).count("# "));
      for (; blocks < written; ++blocks) {
        library_.AddRecord(Record::Text("N"));
      }
    });

    ConfirmClearing();
    // The hook refers to the local blocks, and the CountStoredBarcodes() below is a call to the
    // library as well.
    library_.OnCall(nullptr);

    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{2});
    const Prompt& box = harness_->prompts.Shown().back();
    QCOMPARE(box.caption, kNotErased);
    QVERIFY2(box.text.startsWith(QStringLiteral("Während des Löschens kamen immer wieder neue Scans hinzu.")),
             qPrintable(box.text));
    QVERIFY(!Calls().contains(QStringLiteral("ClearStoredBarcodes()")));
    QCOMPARE(blocks, kReadRounds);
    QCOMPARE(library_.CountStoredBarcodes(), 2 + kReadRounds);
    QCOMPARE(harness_->Rows(), kListed);
  }

  void anUnwritableJournalKeepsTheScannerFull_data() {
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder in its place") << false << "an seiner Stelle liegt keine gewöhnliche Datei";
    QTest::newRow("a full disk") << true << "die Datei ist zu groß";
  }
  void anUnwritableJournalKeepsTheScannerFull() {
    QFETCH(bool, diskFull);
    QFETCH(QString, why);
    // Optional, so that the limit is set in one row only and spans just the erase, not the checks.
    std::optional<FileSizeLimit> full;
    if (diskFull) {
      full.emplace(0);
    } else {
      QVERIFY(QDir().mkdir(JournalPath()));
    }

    ConfirmClearing();
    full.reset();

    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{2});
    const Prompt& box = harness_->prompts.Shown().back();
    QCOMPARE(box.caption, kNotErased);
    QCOMPARE(box.icon, PromptIcon::Error);
    QVERIFY2(box.text.contains(JournalPath()) && box.text.contains(why), qPrintable(box.text));
    QVERIFY(!Calls().contains(QStringLiteral("ClearStoredBarcodes()")));
    QCOMPARE(harness_->Rows(), kListed);
    if (diskFull) {
      // Empty but present: the journal was created, yet no partial block may be left in it.
      QCOMPARE(Contents(JournalPath()), QByteArray());
    }
  }
};

QTEST_MAIN(ScannerClearingTest)
#include "ScannerClearingTest.moc"
