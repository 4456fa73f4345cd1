#include <ScannerSimProcess.h>
#include <Vtx5ScannerLibrary.h>

#include <QtTest>
#include <functional>
#include <type_traits>

#include "LinkHarness.h"

namespace {

// ttyACM0 in the harness's serial folder.
constexpr std::int32_t kPort = 201;

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The real library, with a hook that runs before every call on the thread
// that makes it.
class HookedLibrary final : public ScannerLibrary {
 public:
  std::function<void()> beforeCall;

  bool ProbePort(std::int32_t port) override {
    return Hooked([&] { return real_.ProbePort(port); });
  }
  std::int32_t ConfigureLink(std::int32_t mode) override {
    return Hooked([&] { return real_.ConfigureLink(mode); });
  }
  std::int32_t SetTimeout(std::int32_t milliseconds) override {
    return Hooked([&] { return real_.SetTimeout(milliseconds); });
  }
  std::int32_t OpenPort(std::int32_t port) override {
    return Hooked([&] { return real_.OpenPort(port); });
  }
  std::int32_t ClosePort(std::int32_t port) override {
    return Hooked([&] { return real_.ClosePort(port); });
  }
  std::int32_t CountStoredBarcodes() override {
    return Hooked([&] { return real_.CountStoredBarcodes(); });
  }
  std::int32_t QueryDeviceStatus(std::uint8_t* status) override {
    return Hooked([&] { return real_.QueryDeviceStatus(status); });
  }
  std::int32_t ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) override {
    return Hooked([&] { return real_.ReadDeviceIdentity(identity, size); });
  }
  std::int32_t QueryTextMode() override {
    return Hooked([&] { return real_.QueryTextMode(); });
  }
  std::int32_t QueryTrailerMode() override {
    return Hooked([&] { return real_.QueryTrailerMode(); });
  }
  std::int32_t ReadBarcodeRecord(std::uint8_t* record, std::int32_t index, std::int32_t size) override {
    return Hooked([&] { return real_.ReadBarcodeRecord(record, index, size); });
  }
  std::int32_t ClearStoredBarcodes() override {
    return Hooked([&] { return real_.ClearStoredBarcodes(); });
  }

 private:
  template <typename Call>
  std::invoke_result_t<const Call&> Hooked(const Call& call) {
    if (beforeCall) {
      beforeCall();
    }
    return call();
  }

  Vtx5ScannerLibrary real_;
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
    file.close();
    scanner_ = std::make_unique<ScannerSimProcess>(
        std::filesystem::path(harness_->SerialFolder().toStdString()) / "ttyACM0", MemoryFile().toStdString(),
        std::move(options));
  }

  void ConfirmClearing() {
    harness_->prompts.QueueAnswer(PromptAnswer::Yes);
    harness_->link->ConfirmAndClearScanner();
  }

 private slots:
  void init() { harness_ = std::make_unique<LinkHarness>(library_); }

  void cleanup() {
    library_.beforeCall = nullptr;
    if (harness_->link->OpenedPort() != -1) {
      library_.ClosePort(harness_->link->OpenedPort());
    }
    scanner_.reset();
    harness_.reset();
  }

  // In trailer mode a barcode of 2499 characters makes a record of 2505
  // bytes, four more than the buffer takes.
  void aRecordLongerThanTheBufferIsListedButNotErased() {
    const QByteArray longest(2499, 'X');
    Plug(longest + "\nB\n", {"--trailer-mode", "1"});
    harness_->StartUp();
    QCOMPARE(harness_->link->OpenedPort(), kPort);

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
      if (!scanned && QFile::exists(JournalPath())) {
        QFile memory(MemoryFile());
        scanned = memory.open(QIODevice::Append) && memory.write("7777777\n") == 8;
      }
    };

    ConfirmClearing();

    QVERIFY(scanned);
    const QByteArray journal = Contents(JournalPath());
    QCOMPARE(journal.count("# "), 2);
    QVERIFY2(journal.endsWith("cleared\r\n4006381333931\r\n1234567\r\n7777777\r\n#end\r\n"),
             journal.constData());
    QCOMPARE(Contents(MemoryFile()), QByteArray());
    QCOMPARE(harness_->Rows(), QStringList({"keine Barcodes gefunden"}));
    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{1});
  }
};

QTEST_MAIN(ScannerSimFaultsTest)
#include "ScannerSimFaultsTest.moc"
