/*
 * Runs the link against simulated scanner processes that appear, vanish, stay silent or hang up,
 * and checks the port list, the open port, the rows and the boxes. Plug() fills a memory file in
 * the harness's folder and starts a process on the port's node, so init() must have built the
 * harness; Unplug() destroys that process object. WatchPorts() passes the watcher's reports to the
 * link; they arrive while events are handled, so the tests wait for their effect with
 * QTRY_COMPARE.
 */
#include <ScannerNotices.h>
#include <ScannerSimProcess.h>
#include <SerialPortNames.h>
#include <SerialPortWatcher.h>
#include <SettingsKeys.h>

#include <QSignalSpy>
#include <QtTest>
#include <map>

#include "LinkHarness.h"

// The scanner link against the program's scanner library (the bridge) and
// simulated scanners on pseudo-terminals linked into the serial folder.
class ScannerHotPlugTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<LinkHarness> harness_;
  std::unique_ptr<SerialPortWatcher> watcher_;
  std::map<std::int32_t, std::unique_ptr<ScannerSimProcess>> scanners_;

  QString MemoryFile(std::int32_t port) const {
    return harness_->FilePath(QStringLiteral("memory-%1").arg(port));
  }

  // A scanner on COM<port> that holds the barcodes of memory (one a line).
  void Plug(std::int32_t port, const QByteArray& memory, std::vector<std::string> options = {}) {
    QFile file(MemoryFile(port));
    // A failure here only leaves Plug(); the test that called it runs on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(memory);
    // Closed before the process starts, so that it finds the whole memory in the file.
    file.close();
    const std::filesystem::path link =
        std::filesystem::path(harness_->SerialFolder().toStdString()) / serialports::NodeNameOfPort(port);
    scanners_[port] =
        std::make_unique<ScannerSimProcess>(link, MemoryFile(port).toStdString(), std::move(options));
  }

  void Unplug(std::int32_t port) { scanners_.erase(port); }

  void WatchPorts() {
    watcher_ = std::make_unique<SerialPortWatcher>(&harness_->window);
    connect(watcher_.get(), &SerialPortWatcher::PortChanged, this,
            [this](PortEvent event, const QString& name) { harness_->link->HandlePortChange(event, name); });
  }

  QStringList ReadRows() {
    harness_->link->ReadScanner();
    return harness_->Rows();
  }

 private slots:
  void init() { harness_ = std::make_unique<LinkHarness>(); }

  void cleanup() {
    // The watcher goes first: it was created on the harness's window, and its slot uses harness_,
    // which must not be reset while a report can still come.
    watcher_.reset();
    scanners_.clear();
    harness_.reset();
  }

  void startUpOpensTheRememberedScanner_data() {
    QTest::addColumn<QString>("usedPort");
    QTest::addColumn<int>("opened");
    QTest::addColumn<QStringList>("rows");
    // A null usedPort writes no setting. COM2 is then opened, the lowest port that answers; with
    // USED_PORT 10 it is passed over.
    QTest::newRow("no USED_PORT") << QString() << 2
                                  << QStringList({"2 Barcode(s) gescannt:", "4006381333931", "1234567"});
    QTest::newRow("USED_PORT 10") << "10" << 10 << QStringList({"1 Barcode(s) gescannt:", "ten"});
  }
  void startUpOpensTheRememberedScanner() {
    QFETCH(QString, usedPort);
    QFETCH(int, opened);
    QFETCH(QStringList, rows);
    if (!usedPort.isNull()) {
      harness_->WriteSetting(settings_keys::kUsedPort, usedPort.toStdString());
    }
    // ttyS1 and ttyS9: COM2 and COM10, which a sort by name would swap.
    Plug(2, "4006381333931\n1234567\n");
    Plug(10, "ten\n");
    Plug(5, "silent\n", {"--silent"});

    harness_->StartUp(false);

    QCOMPARE(harness_->PortEntries(), QStringList({"COM2:2", "COM10:10"}));
    QCOMPARE(harness_->link->OpenedPort(), opened);
    QCOMPARE(harness_->UsedPort(), std::optional<std::int32_t>(opened));
    QCOMPARE(harness_->Rows(), rows);
    QVERIFY(harness_->prompts.Shown().empty());
  }

  void plugAndUnplugRepeatedly() {
    Plug(2, "two\n");
    harness_->StartUp(true);
    QCOMPARE(harness_->link->OpenedPort(), -1);
    QVERIFY(!harness_->readButton->isEnabled());
    // Nothing is open yet: the start-up listing has no scanner to report on.
    QVERIFY(harness_->prompts.Shown().empty());
    harness_->prompts.Forget();
    WatchPorts();

    for (int round = 0; round < 3; ++round) {
      // The text changes with the round, so "ten 1" in the second round can only come from a new
      // read, not from rows left over.
      Plug(10, QByteArray("ten ") + QByteArray::number(round) + "\n");
      QTRY_COMPARE(harness_->PortEntries(), QStringList({"COM2:2", "COM10:10"}));
      QCOMPARE(harness_->SelectedEntry(), QStringLiteral("COM10"));
      QCOMPARE(harness_->link->OpenedPort(), 10);
      QVERIFY(harness_->readButton->isEnabled());
      QCOMPARE(ReadRows(), QStringList({"1 Barcode(s) ausgelesen", QStringLiteral("ten %1").arg(round)}));

      Unplug(10);
      QTRY_COMPARE(harness_->PortEntries(), QStringList({"COM2:2"}));
      // Losing the open port falls back to the one left, COM2, which was not open before the first
      // round.
      QCOMPARE(harness_->link->OpenedPort(), 2);
      QCOMPARE(ReadRows(), QStringList({"1 Barcode(s) ausgelesen", "two"}));
    }
    QCOMPARE(harness_->UsedPort(), std::optional<std::int32_t>(2));
    QCOMPARE(harness_->prompts.ShownTexts(), QStringList());
  }

  void silentScannerStaysOutOfTheList() {
    Plug(2, "two\n");
    harness_->StartUp(false);
    WatchPorts();
    // Has to come after WatchPorts(): Qt calls slots in the order they were connected, and the
    // wait below relies on the link being first.
    QSignalSpy notified(watcher_.get(), &SerialPortWatcher::PortChanged);

    Plug(5, "five\n", {"--silent"});

    // The spy hears the arrival after the link has handled it.
    QTRY_COMPARE(notified.count(), 1);
    QCOMPARE(harness_->PortEntries(), QStringList({"COM2:2"}));
    QCOMPARE(harness_->SelectedEntry(), QStringLiteral("COM2"));
    QCOMPARE(harness_->link->OpenedPort(), 2);
    QVERIFY(harness_->prompts.Shown().empty());
    QCOMPARE(ReadRows(), QStringList({"1 Barcode(s) ausgelesen", "two"}));
  }

  void hangUpClosesThePortUntilTheScannerReturns() {
    Plug(2, "a\nb\nc\n", {"--hang-up-after", "1"});
    WatchPorts();
    harness_->StartUp(false);
    // The hang-up ends the listing at the record it hit: the rows read stay
    // and the count stands.
    QCOMPARE(harness_->Rows(), QStringList({"3 Barcode(s) gescannt:", "a"}));
    // Three counted, one read before the hang-up, two unread. The expected text comes from the
    // program's own function, so its wording is not tested here.
    ListedRecords unread;
    unread.unread = 2;
    QCOMPARE(harness_->prompts.ShownTexts(),
             QStringList({"Communication error!", IncompleteListingNotice(unread, 3).text}));
    QVERIFY(harness_->portSelector->isEnabled());
    QCOMPARE(harness_->link->OpenedPort(), -1);
    QVERIFY(scanners_[2]->WaitForExit(std::chrono::seconds(10)).has_value());
    QTRY_COMPARE(harness_->portSelector->count(), 0);
    harness_->prompts.Forget();

    // With no port open the rows of the last listing stay, and only the communication error is
    // shown, not the notice again.
    QCOMPARE(ReadRows(), QStringList({"3 Barcode(s) gescannt:", "a"}));
    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({"Communication error!"}));
    QVERIFY(harness_->portSelector->isEnabled());
    QCOMPARE(harness_->link->OpenedPort(), -1);

    Plug(2, "a\nb\n");
    QTRY_COMPARE(harness_->link->OpenedPort(), 2);
    QVERIFY(!harness_->portSelector->isEnabled());
    QCOMPARE(ReadRows(), QStringList({"2 Barcode(s) ausgelesen", "a", "b"}));
    // Still the box from the read without a port; the scanner's return and the new listing add
    // none.
    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{1});
  }

  void readsAppendToTheSerialFileAndClearingEmptiesTheScanner() {
    harness_->WriteSetting(settings_keys::kSaveFilePath,
                           harness_->FilePath(QStringLiteral("#SERIAL#-#SERIAL#.txt")).toStdString());
    // The doubled backslashes put escapes into the memory file, which are read back as a tab and
    // the byte E4. The list shows four spaces and ä, while the save file keeps both bytes as they
    // are. The serial loses its leading 00 in the file name.
    Plug(2, "4006381333931\nA\\tB\n\\xE4\n", {"--serial", "000A1B2C"});
    harness_->StartUp(false);
    // Set after start-up, so the file holds just the two reads that follow.
    harness_->link->SetSaveFlag(true);

    QCOMPARE(ReadRows(), QStringList({"3 Barcode(s) ausgelesen", "4006381333931", "A    B", "\u00E4"}));
    ReadRows();

    QFile file(harness_->FilePath(QStringLiteral("0A1B2C-0A1B2C.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray lines("4006381333931\r\nA\tB\r\n\xE4\r\n");
    QCOMPARE(file.readAll(), lines + lines);
    QVERIFY(harness_->prompts.Shown().empty());

    harness_->prompts.QueueAnswer(PromptAnswer::Yes);
    // No file name is given here, and the erase still goes ahead.
    harness_->prompts.QueueSaveFileName(std::nullopt);
    harness_->link->ConfirmAndClearScanner();

    QCOMPARE(harness_->Rows(), QStringList({"keine Barcodes gefunden"}));
    QCOMPARE(QFileInfo(MemoryFile(2)).size(), 0);
    QCOMPARE(harness_->prompts.Shown().size(), std::size_t{1});
  }
};

QTEST_MAIN(ScannerHotPlugTest)
#include "ScannerHotPlugTest.moc"
