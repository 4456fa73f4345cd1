/*
 * Runs the scanner link against scripted records and checks the text file a read leaves behind:
 * its bytes, where it lies, and which boxes appear when lines can't be written. init() gives each
 * test a fresh library and harness with the save flag on. A test scripts records, then sets a save
 * path or queues a dialog answer, then runs a read or a listing and compares file, rows and
 * prompts. The path setting takes effect through LoadSavePath(), and a name chosen in the dialog
 * replaces it until the next load.
 */
#include <FileSizeLimit.h>
#include <ScriptedScannerLibrary.h>
#include <SettingsKeys.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QtTest>

#include "LinkHarness.h"

namespace {

using Record = ScriptedScannerLibrary::Record;

const QString kCannotWrite = QStringLiteral("Couldn't open file for writing");

// Returns a marker text for a file that can't be opened, so that an absent file and an empty one
// compare differently. The test with the held file relies on this.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The text fills the record up to its last byte after the two header bytes, while the reported
// length of 5000 claims more than the record holds.
Record OversizeRecord() {
  Record record = Record::Text(std::string(ScannerLibrary::kRecordSize - 2, 'x'));
  record.reportedLength = 5000;
  return record;
}

}  // namespace

class BarcodeTextFileTest : public QObject {
  Q_OBJECT

 private:
  ScriptedScannerLibrary library_;
  std::unique_ptr<LinkHarness> harness_;

  // Writing the setting is not enough: the link works with the path it took over in
  // LoadSavePath().
  void UseSavePath(const QString& path) {
    harness_->WriteSetting(settings_keys::kSaveFilePath, path.toStdString());
    harness_->link->LoadSavePath();
  }

 private slots:
  void init() {
    // Qt Test runs all slots on one object, so records and modes of the previous test must be
    // dropped here.
    library_ = ScriptedScannerLibrary();
    // The bytes 0A, 1B and 2C are the ones expected as "0A1B2C" where a path holds #SERIAL#.
    library_.SetIdentity({0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0});
    harness_ = std::make_unique<LinkHarness>(library_);
    harness_->link->SetSaveFlag(true);
  }
  // The harness works on library_ itself, since tests script records after it is made. It
  // therefore goes away before init() assigns a new library.
  void cleanup() { harness_.reset(); }

  // A setting that is absent gives the program folder, while one that is present but empty gives
  // an empty path.
  void savePathDefaultsToTheProgramFolder() {
    harness_->link->LoadSavePath();
    QCOMPARE(harness_->link->SavePath(), harness_->ProgramFolder());
    UseSavePath(QString());
    QCOMPARE(harness_->link->SavePath(), QString());
  }

  void lines_data() {
    QTest::addColumn<int>("textMode");
    QTest::addColumn<int>("trailerMode");
    QTest::addColumn<std::vector<Record>>("records");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("boxes");
    // Three records give two lines, as the empty one adds none. Byte E4 reaches the file
    // unconverted, and the TAB stays a TAB, unlike in a list row.
    QTest::newRow("raw bytes, TAB kept")
        << 1 << 0
        << std::vector<Record>{Record::Text("4006381333931"), Record::Text("M\xE4rz\tB"), Record::Empty()}
        << QByteArray("4006381333931\r\nM\xE4rz\tB\r\n") << QStringList();
    // Without text each record still writes its line end, so two records give two bare line ends.
    QTest::newRow("text mode 0") << 0 << 0 << std::vector<Record>{Record::Text("A"), Record::Text("B")}
                                 << QByteArray("\r\n\r\n") << QStringList();
    // Of the 12 bytes the trailer takes the last 4. In the remaining 8 the text ends at the zero
    // byte and is padded on the left to 8 again: six spaces and "AB".
    QTest::newRow("trailer and zero byte")
        << 1 << 1 << std::vector<Record>{Record::Text(std::string("AB\0D5678tttt", 12))}
        << QByteArray("      AB\r\n") << QStringList();
    // Written as far as it was read; the warning says it is not whole.
    QTest::newRow("longer than a line buffer") << 1 << 0 << std::vector<Record>{OversizeRecord()}
                                               << QByteArray(ScannerLibrary::kRecordSize - 2, 'x') + "\r\n"
                                               << QStringList({"Nicht alle Barcodes gelesen"});
  }
  void lines() {
    QFETCH(int, textMode);
    QFETCH(int, trailerMode);
    QFETCH(std::vector<Record>, records);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, boxes);
    library_.SetRecords(records);
    library_.SetTextMode(textMode);
    library_.SetTrailerMode(trailerMode);
    const QString path = harness_->FilePath(QStringLiteral("scans.txt"));
    // No save path is loaded here; the file name comes from the answered save dialog.
    harness_->prompts.QueueSaveFileName(path);

    harness_->link->ReadScanner();

    QCOMPARE(Contents(path), contents);
    QStringList shown;
    for (const Prompt& prompt : harness_->prompts.Shown()) {
      shown.append(prompt.caption);
    }
    QCOMPARE(shown, boxes);
  }

  // The save flag is on and a path is configured, yet a start-up listing neither asks for a name
  // nor creates the file.
  void startUpListingWritesNoFile() {
    library_.SetRecords({Record::Text("A")});
    const QString path = harness_->FilePath(QStringLiteral("scans.txt"));
    UseSavePath(path);

    harness_->link->ListBarcodes(ListingMode::StartUp);

    QCOMPARE(harness_->prompts.SaveDialogsShown(), 0);
    QVERIFY(!QFile::exists(path));
  }

  void readsAppendToTheSerialFile() {
    library_.SetRecords({Record::Text("A1"), Record::Text("B2")});
    // The folder has to exist beforehand: a path in a missing folder counts as unwritable and is
    // reported.
    QVERIFY(QDir(harness_->ProgramFolder()).mkdir(QStringLiteral("0A1B2C")));
    // #SERIAL# is replaced in folder and file name alike, but the match is case-sensitive, so
    // #serial# stays as it is.
    UseSavePath(harness_->FilePath(QStringLiteral("#SERIAL#/scan-#SERIAL#-#serial#.txt")));
    const QString path = harness_->FilePath(QStringLiteral("0A1B2C/scan-0A1B2C-#serial#.txt"));
    {
      QFile earlier(path);
      QVERIFY(earlier.open(QIODevice::WriteOnly));
      earlier.write("old\r\n");
    }

    harness_->link->ReadScanner();
    library_.SetRecords({Record::Text("C3")});
    harness_->link->ReadScanner();

    QCOMPARE(Contents(path), QByteArray("old\r\nA1\r\nB2\r\nC3\r\n"));
    // Each read shows the save dialog. With no answer queued, the configured path stays in use.
    QCOMPARE(harness_->prompts.SaveDialogsShown(), 2);
    QVERIFY(harness_->prompts.Shown().empty());
  }

  void chosenFileIsKeptForTheRun() {
    library_.SetRecords({Record::Text("A1")});
    UseSavePath(harness_->FilePath(QStringLiteral("configured.txt")));
    const QString chosen = harness_->FilePath(QStringLiteral("chosen-#SERIAL#.txt"));
    // One answer serves two reads: the second dialog gets none, and the link goes on with the file
    // chosen before.
    harness_->prompts.QueueSaveFileName(chosen);

    harness_->link->ReadScanner();
    harness_->link->ReadScanner();

    QCOMPARE(Contents(harness_->FilePath(QStringLiteral("chosen-0A1B2C.txt"))), QByteArray("A1\r\nA1\r\n"));
    QVERIFY(!QFile::exists(harness_->FilePath(QStringLiteral("configured.txt"))));
    // The link keeps the chosen name with its placeholder and fills in the serial number when it
    // writes, so the file on disk has another name than SavePath() returns.
    QCOMPARE(harness_->link->SavePath(), chosen);
    harness_->link->LoadSavePath();
    QCOMPARE(harness_->link->SavePath(), harness_->FilePath(QStringLiteral("configured.txt")));
  }

  void unwritableFileIsReportedAndTheListFilled_data() {
    QTest::addColumn<QString>("savePath");
    // The default path is a folder, which can't be opened as a file.
    QTest::newRow("program folder") << QString();
    QTest::newRow("missing folder") << "missing/scans.txt";
  }
  void unwritableFileIsReportedAndTheListFilled() {
    QFETCH(QString, savePath);
    library_.SetRecords({Record::Text("A1"), Record::Text("B2")});
    // With no setting written, LoadSavePath() falls back to the program folder. UseSavePath()
    // would store a setting and so miss this case.
    if (savePath.isEmpty()) {
      harness_->link->LoadSavePath();
    } else {
      UseSavePath(harness_->FilePath(savePath));
    }

    harness_->link->ReadScanner();

    QCOMPARE(harness_->prompts.SaveDialogsShown(), 1);
    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({kCannotWrite}));
    // QCOMPARE leaves the function on a mismatch, so there is a box to look at here.
    const Prompt& box = harness_->prompts.Shown().front();
    QCOMPARE(box.icon, PromptIcon::Error);
    QCOMPARE(box.caption, QStringLiteral("Error"));
    QVERIFY(box.topmost);
    QCOMPARE(harness_->Rows(), QStringList({"2 Barcode(s) ausgelesen", "A1", "B2"}));
  }

  // As on a full disk: lines that do not fit leave nothing of themselves,
  // the list is filled, and a box says how many the file lacks.
  void linesThatDoNotFitAreReported() {
    library_.SetRecords({Record::Text("A1"), Record::Text("BBBB"), Record::Text("CC"), Record::Text("D")});
    const QString path = harness_->FilePath(QStringLiteral("scans.txt"));
    {
      QFile earlier(path);
      QVERIFY(earlier.open(QIODevice::WriteOnly));
      earlier.write("old\r\n");
    }
    UseSavePath(path);
    {
      // Room for the old line, "A1" and "BBBB", and two bytes more.
      const FileSizeLimit full(17);
      harness_->link->ReadScanner();
    }

    // The first three lines take 5 + 4 + 6 = 15 of 17 bytes. "CC" with its line end needs 4 and
    // "D" needs 3, so neither fits in the last 2, and no part of them may remain.
    QCOMPARE(Contents(path), QByteArray("old\r\nA1\r\nBBBB\r\n"));
    QCOMPARE(harness_->Rows(), QStringList({"4 Barcode(s) ausgelesen", "A1", "BBBB", "CC", "D"}));
    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{1});
    const Prompt& box = harness_->prompts.Shown().front();
    QCOMPARE(box.caption, QStringLiteral("Textdatei unvollständig"));
    QCOMPARE(box.icon, PromptIcon::Warning);
    QVERIFY(box.topmost);
    QVERIFY2(box.text.startsWith(QStringLiteral("2 von 4 Barcodes")) && box.text.contains(path),
             qPrintable(box.text));
  }

  void fileHeldByAnotherWriterIsNotTouched() {
    library_.SetRecords({Record::Text("A1")});
    const QString path = harness_->FilePath(QStringLiteral("held.txt"));
    UseSavePath(path);
    // O_CREAT makes the file exist and empty, so the later check can tell that the read wrote
    // nothing to it.
    const int other = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(other >= 0);
    // flock() locks belong to the open file, not the process, so this lock also holds against the
    // link's own open in the same process.
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);

    harness_->link->ReadScanner();

    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({kCannotWrite}));
    QCOMPARE(Contents(path), QByteArray());
    QCOMPARE(harness_->Rows(), QStringList({"1 Barcode(s) ausgelesen", "A1"}));

    ::close(other);
    // Closing the descriptor released the lock. The old box is dropped so that the check below
    // counts only those of the second read.
    harness_->prompts.Forget();
    harness_->link->ReadScanner();
    QVERIFY(harness_->prompts.Shown().empty());
    QCOMPARE(Contents(path), QByteArray("A1\r\n"));
  }
};

QTEST_MAIN(BarcodeTextFileTest)
#include "BarcodeTextFileTest.moc"
