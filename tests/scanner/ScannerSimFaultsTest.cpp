/*
 * Runs the scanner link with the real library against a simulated scanner process, and checks that
 * barcodes are erased only once they have been read and journaled. Plug writes the memory file and
 * starts the simulator on it; start-up lists the barcodes, and ConfirmClearing has them read
 * again, journaled and erased. HookedLibrary sits between the link and the library, so that a test
 * can change the memory file between two calls.
 */
#include <ProgramFolder.h>
#include <ScannerLibraryLoader.h>
#include <ScannerSimProcess.h>

#include <QtTest>
#include <functional>
#include <type_traits>

#include "LinkHarness.h"

namespace {

// ttyACM0 in the harness's serial folder.
constexpr std::int32_t kPort = 201;

// The marker keeps a missing file apart from an empty one, so a check for an emptied memory cannot
// pass just because the file is gone.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The program's scanner library, with a hook that runs before every call on
// the thread that makes it.
class HookedLibrary final : public ScannerLibrary {
 public:
  // May be empty; the calls then go straight through.
  std::function<void()> beforeCall;
  // Loaded once the serial folder is set, which the bridge takes along.
  LoadedScannerLibrary real;

  bool ProbePort(std::int32_t port) override {
    return Hooked([&] { return real.library->ProbePort(port); });
  }
  std::int32_t ConfigureLink(std::int32_t mode) override {
    return Hooked([&] { return real.library->ConfigureLink(mode); });
  }
  std::int32_t SetTimeout(std::int32_t milliseconds) override {
    return Hooked([&] { return real.library->SetTimeout(milliseconds); });
  }
  std::int32_t OpenPort(std::int32_t port) override {
    return Hooked([&] { return real.library->OpenPort(port); });
  }
  std::int32_t ClosePort(std::int32_t port) override {
    return Hooked([&] { return real.library->ClosePort(port); });
  }
  std::int32_t CountStoredBarcodes() override {
    return Hooked([&] { return real.library->CountStoredBarcodes(); });
  }
  std::int32_t QueryDeviceStatus(std::uint8_t* status) override {
    return Hooked([&] { return real.library->QueryDeviceStatus(status); });
  }
  std::int32_t ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) override {
    return Hooked([&] { return real.library->ReadDeviceIdentity(identity, size); });
  }
  std::int32_t QueryTextMode() override {
    return Hooked([&] { return real.library->QueryTextMode(); });
  }
  std::int32_t QueryTrailerMode() override {
    return Hooked([&] { return real.library->QueryTrailerMode(); });
  }
  std::int32_t ReadBarcodeRecord(std::uint8_t* record, std::int32_t index, std::int32_t size) override {
    return Hooked([&] { return real.library->ReadBarcodeRecord(record, index, size); });
  }
  std::int32_t ClearStoredBarcodes() override {
    return Hooked([&] { return real.library->ClearStoredBarcodes(); });
  }

 private:
  // The return type follows the wrapped call, bool for ProbePort and std::int32_t for the others,
  // so one wrapper serves the whole interface.
  template <typename Call>
  std::invoke_result_t<const Call&> Hooked(const Call& call) {
    if (beforeCall) {
      beforeCall();
    }
    return call();
  }
};

}  // namespace

// The scanner link against the real library and a simulated scanner whose
// memory file the test changes: what a faulty or busy scanner leads to.
class ScannerSimFaultsTest : public QObject {
  Q_OBJECT

 private:
  HookedLibrary library_;
  std::unique_ptr<LinkHarness> harness_;
  std::unique_ptr<ScannerSimProcess> scanner_;

  QString MemoryFile() const { return harness_->FilePath(QStringLiteral("memory.txt")); }
  QString JournalPath() const { return harness_->FilePath(QStringLiteral("KVR_SCANS.LOG")); }

  void Plug(const QByteArray& memory, std::vector<std::string> options = {}) {
    QFile file(MemoryFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(memory);
    // Closing writes out the buffer, so the simulator finds the whole memory when it starts.
    file.close();
    scanner_ = std::make_unique<ScannerSimProcess>(
        std::filesystem::path(harness_->SerialFolder().toStdString()) / "ttyACM0", MemoryFile().toStdString(),
        std::move(options));
  }

  void ConfirmClearing() {
    // Queued first, because the question is asked and answered within the next call.
    harness_->prompts.QueueAnswer(PromptAnswer::Yes);
    harness_->link->ConfirmAndClearScanner();
  }

 private slots:
  void init() {
    harness_ = std::make_unique<LinkHarness>(library_);
    library_.real = LoadScannerLibrary(ProgramFolder());
  }

  void cleanup() {
    // The hook goes first, as it may refer to a local variable of the finished test function. The
    // library goes last, since the link's calls run through it for as long as the harness exists.
    library_.beforeCall = nullptr;
    scanner_.reset();
    harness_.reset();
    library_.real = {};
  }

  // In trailer mode a barcode of 2499 characters makes a record of 2505
  // bytes, four more than the buffer takes.
  void aRecordLongerThanTheBufferIsListedButNotErased() {
    const QByteArray longest(2499, 'X');
    Plug(longest + "\nB\n", {"--trailer-mode", "1"});
    harness_->StartUp();
    QCOMPARE(harness_->link->OpenedPort(), kPort);

    // All 2499 characters reach the list although the record does not fit; the box tells the user
    // that it was too long.
    QCOMPARE(harness_->Rows(), QStringList({"2 Barcode(s) gescannt:", QString::fromLatin1(longest), "B"}));
    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{1});
    QCOMPARE(harness_->prompts.Shown().front().caption, QStringLiteral("Nicht alle Barcodes gelesen"));
    QVERIFY(harness_->prompts.Shown().front().text.startsWith(QStringLiteral("Barcode 1 von 2 ist länger")));

    ConfirmClearing();

    const Prompt& box = harness_->prompts.Shown().back();
    QCOMPARE(box.caption, QStringLiteral("Scanner nicht gelöscht"));
    QVERIFY2(
        box.text.startsWith(QStringLiteral("Barcode 1 von 2 ist länger, als das Programm ihn lesen kann.")),
        qPrintable(box.text));
    // The clearing gives up at the first barcode, before the journal is written and before the
    // erase, so the short barcode B stays in the scanner as well.
    QCOMPARE(Contents(MemoryFile()), longest + "\nB\n");
    QVERIFY(!QFile::exists(JournalPath()));
  }

  // A scan stored once the block is written, before the erase: the count
  // right before the erase finds it, and it is read and journaled too.
  void aScanStoredWhileTheBlockIsWrittenIsJournaled() {
    Plug("4006381333931\n1234567\n");
    harness_->StartUp();
    QCOMPARE(harness_->link->OpenedPort(), kPort);
    bool scanned = false;
    library_.beforeCall = [this, &scanned] {
      // The journal file appears when the block is written, so the first library call after that
      // finds it and the scan lands before the erase. The flag lets this happen once; 8 is the
      // seven digits and the newline.
      if (!scanned && QFile::exists(JournalPath())) {
        // Closed at the end of this block, before the hooked call goes on, so the simulator can
        // already see the new line.
        QFile memory(MemoryFile());
        scanned = memory.open(QIODevice::Append) && memory.write("7777777\n") == 8;
      }
    };

    ConfirmClearing();

    QVERIFY(scanned);
    const QByteArray journal = Contents(JournalPath());
    // The late scan leads to a second block. That block repeats the first two barcodes and adds
    // the third, so the last one in the journal is complete by itself. "#end" has no blank after
    // the # and is not counted.
    QCOMPARE(journal.count("# "), 2);
    QVERIFY2(journal.endsWith("cleared\r\n4006381333931\r\n1234567\r\n7777777\r\n#end\r\n"),
             journal.constData());
    QCOMPARE(Contents(MemoryFile()), QByteArray());
    QCOMPARE(harness_->Rows(), QStringList({"keine Barcodes gefunden"}));
    // One box for start-up and clearing together: no error follows the question that
    // ConfirmClearing answers.
    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{1});
  }
};

QTEST_MAIN(ScannerSimFaultsTest)
#include "ScannerSimFaultsTest.moc"
