/*
 * Holds a chosen library call of the scanner link and checks what the window shows and accepts
 * meanwhile. Each test sets up a HeldCall and a polling timer, then starts the work; the timer
 * fires while the work runs, looks at the progress window, clicks or sends port notifications, and
 * releases the call. This works only because the link keeps handling events while its worker is
 * busy. The scripted library's list of calls then shows what was still done after the release.
 */
#include <HeldCall.h>
#include <ScriptedScannerLibrary.h>

#include <QtTest>
#include <optional>

#include "LinkHarness.h"

namespace {

using Record = ScriptedScannerLibrary::Record;

enum class Work { Listing, Clearing, Discovery, Arrival };

// What the progress window offers: no "Abbrechen", or one that can be
// clicked, or one shown disabled once the step cannot be taken back.
enum class Cancel { None, Enabled, Disabled };

Cancel CancelShown(const QWidget& progressWindow) {
  const QPushButton* button = CancelButton(progressWindow);
  if (button == nullptr) {
    return Cancel::None;
  }
  return button->isEnabled() ? Cancel::Enabled : Cancel::Disabled;
}

}  // namespace

// addColumn and QFETCH need the enums as Qt metatypes, and the macro has to stand outside every
// namespace.
Q_DECLARE_METATYPE(Work)
Q_DECLARE_METATYPE(Cancel)

// The scanner link's library sequences on the worker: what the window shows
// meanwhile, and that port notifications wait for them.
class ScannerWorkTest : public QObject {
  Q_OBJECT

 private:
  ScriptedScannerLibrary library_;
  std::unique_ptr<LinkHarness> harness_;

  QStringList Calls() const { return ToStringList(library_.Calls()); }

  void Run(Work work) {
    switch (work) {
      case Work::Listing:
        harness_->link->ReadScanner();
        break;
      case Work::Clearing:
        // Queued before the call, which asks the question and does the clearing in one go.
        harness_->prompts.QueueAnswer(PromptAnswer::Yes);
        harness_->link->ConfirmAndClearScanner();
        break;
      case Work::Discovery:
        harness_->link->DiscoverPorts();
        break;
      case Work::Arrival:
        // Without an answer the arrival would end after the probe, with nothing opened.
        library_.SetProbeAnswer(5, true);
        harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM5"));
        break;
    }
  }

 private slots:
  // COM3 open, three records listed at start-up.
  void init() {
    library_ = ScriptedScannerLibrary();
    harness_ = std::make_unique<LinkHarness>(library_);
    harness_->AddPortNode(3);
    library_.SetProbeAnswer(3, true);
    library_.SetRecords({Record::Text("A"), Record::Text("B"), Record::Text("C")});
    harness_->StartUp();
    QCOMPARE(harness_->Rows(), QStringList({"3 Barcode(s) gescannt:", "A", "B", "C"}));
    // The start-up has already read the records and probed COM3; those calls must not mix with the
    // ones a test compares.
    library_.ForgetCalls();
  }
  void cleanup() { harness_.reset(); }

  void longWorkShowsItsProgress_data() {
    QTest::addColumn<Work>("work");
    QTest::addColumn<QString>("heldCall");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("step");
    QTest::addColumn<Cancel>("cancel");
    const QString reading = QStringLiteral("Scanner wird ausgelesen");
    // Records count from 0 in the calls and from 1 in the window, so ReadBarcodeRecord(1, 2501) is
    // shown as "Barcode 2 von 3".
    QTest::newRow("listing") << Work::Listing << "ReadBarcodeRecord(1, 2501)" << reading << "Barcode 2 von 3"
                             << Cancel::Enabled;
    QTest::newRow("read before the erase")
        << Work::Clearing << "ReadBarcodeRecord(2, 2501)" << reading << "Barcode 3 von 3" << Cancel::Enabled;
    // The window keeps the caption of the reading during the erase; what changes is the step, and
    // the button is disabled.
    QTest::newRow("erase") << Work::Clearing << "ClearStoredBarcodes()" << reading << "Scanner wird gelöscht"
                           << Cancel::Disabled;
    QTest::newRow("port discovery") << Work::Discovery << "ProbePort(3)"
                                    << "Scanner wird gesucht"
                                    << "COM3 wird geprüft" << Cancel::Enabled;
    QTest::newRow("port arrival") << Work::Arrival << "ProbePort(5)"
                                  << "Scanner wird gesucht"
                                  << "COM5 wird geprüft" << Cancel::None;
  }
  void longWorkShowsItsProgress() {
    QFETCH(Work, work);
    QFETCH(QString, heldCall);
    QFETCH(QString, caption);
    QFETCH(QString, step);
    QFETCH(Cancel, cancel);
    // Set up before the work starts and released by the poll once the window shows the expected
    // step, so the call cannot be over before the window was seen.
    HeldCall held(library_, heldCall.toStdString());
    bool stepShown = false;
    std::optional<Cancel> cancelShown;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      // The window may appear some time after the call is reached, so a tick that does not find
      // it, or finds another step, leaves the call held and the next tick looks again.
      const QWidget* shown = held.Reached() ? ShownWindow(caption) : nullptr;
      if (shown == nullptr || ShownStep(*shown) != step) {
        return;
      }
      stepShown = true;
      cancelShown = CancelShown(*shown);
      held.Release();
    });
    poll.start(20);

    Run(work);
    poll.stop();

    QVERIFY(stepShown);
    QCOMPARE(cancelShown, std::optional<Cancel>(cancel));
    // The window may close a little after the work has ended, so this waits for it while events
    // are handled.
    QTRY_COMPARE(ShownWindow(caption), nullptr);
  }

  // "Abbrechen" in the progress window ends the reading after the record
  // being read; a scanner that claims 100,000 barcodes need not be read to
  // the end. A cancelled read before an erase erases nothing.
  void cancelEndsTheRead_data() {
    QTest::addColumn<Work>("work");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // Records 0 and 1 are read, which leaves 100000 - 2 = 99998. The clearing row keeps the rows
    // listed at start-up, as its cancelled read does not replace them.
    QTest::newRow("listing")
        << Work::Listing << QStringList({"100000 Barcode(s) ausgelesen", "A", "B"})
        << "Nicht alle Barcodes gelesen"
        << "Das Auslesen wurde abgebrochen: 99998 von 100000 Barcodes wurden nicht gelesen "
           "und fehlen in der Liste.";
    QTest::newRow("read before the erase")
        << Work::Clearing << QStringList({"3 Barcode(s) gescannt:", "A", "B", "C"})
        << "Scanner nicht gelöscht"
        << "Das Auslesen wurde abgebrochen.";
  }
  void cancelEndsTheRead() {
    QFETCH(Work, work);
    QFETCH(QStringList, rows);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    // The next count says 100000 although the script holds three records, so it is the click that
    // has to end the reading after the second one.
    library_.QueueCount(100000);
    HeldCall held(library_, "ReadBarcodeRecord(1, 2501)");
    bool clicked = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      const QWidget* shown =
          held.Reached() ? ShownWindow(QStringLiteral("Scanner wird ausgelesen")) : nullptr;
      QPushButton* button = shown != nullptr ? CancelButton(*shown) : nullptr;
      if (button == nullptr || clicked) {
        return;
      }
      // Clicked while the read is still held: the request is in place when record 1 returns, and
      // record 2 is not asked for.
      QTest::mouseClick(button, Qt::LeftButton);
      clicked = true;
      held.Release();
    });
    poll.start(20);

    Run(work);
    poll.stop();

    QVERIFY(clicked);
    const QStringList calls = Calls();
    QCOMPARE(calls.filter(QStringLiteral("ReadBarcodeRecord")),
             QStringList({"ReadBarcodeRecord(0, 2501)", "ReadBarcodeRecord(1, 2501)"}));
    QVERIFY(!calls.contains(QStringLiteral("ClearStoredBarcodes()")));
    QCOMPARE(harness_->Rows(), rows);
    // The clearing asks its question first, so the result is the last box and not the first.
    const Prompt& box = harness_->prompts.Shown().back();
    QCOMPARE(box.caption, caption);
    QVERIFY2(box.text.startsWith(text), qPrintable(box.text));
    QVERIFY(!QFile::exists(harness_->FilePath(QStringLiteral("KVR_SCANS.LOG"))));
  }

  // A laptop's paired phones have Bluetooth ports that may keep each probe
  // waiting: "Abbrechen" ends the search and keeps the scanners found so far.
  void cancelEndsTheSearchForScanners() {
    // With COM3 from init the ports are probed in the order 1, 3, 5, 10. The search is held at the
    // silent COM5, so COM10 is not reached although it would answer.
    for (const std::int32_t port : {1, 5, 10}) {
      harness_->AddPortNode(port);
    }
    library_.SetProbeAnswer(1, true);
    library_.SetProbeAnswer(10, true);
    HeldCall held(library_, "ProbePort(5)");
    bool clicked = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      const QWidget* shown = held.Reached() ? ShownWindow(QStringLiteral("Scanner wird gesucht")) : nullptr;
      QPushButton* button = shown != nullptr ? CancelButton(*shown) : nullptr;
      if (button == nullptr || clicked) {
        return;
      }
      QTest::mouseClick(button, Qt::LeftButton);
      clicked = true;
      held.Release();
    });
    poll.start(20);

    harness_->link->DiscoverPorts();
    poll.stop();

    QVERIFY(clicked);
    QCOMPARE(Calls().filter(QStringLiteral("ProbePort")),
             QStringList({"ProbePort(1)", "ProbePort(3)", "ProbePort(5)"}));
    QCOMPARE(harness_->link->PortList(), (std::vector<std::int32_t>{1, 3}));
    QCOMPARE(harness_->PortEntries(), QStringList({"COM1:1", "COM3:3"}));
  }

  // A scanner plugged in and out while the library is busy is handled once
  // the work is done, in order, as if it came then.
  void portNotificationsWaitForTheRunningWork_data() {
    QTest::addColumn<Work>("work");
    QTest::addColumn<QString>("heldCall");
    QTest::newRow("listing") << Work::Listing << "ReadBarcodeRecord(0, 2501)";
    QTest::newRow("clearing") << Work::Clearing << "ReadBarcodeRecord(0, 2501)";
    QTest::newRow("port discovery") << Work::Discovery << "ProbePort(3)";
  }
  void portNotificationsWaitForTheRunningWork() {
    QFETCH(Work, work);
    QFETCH(QString, heldCall);
    // COM5 answers but has no port node, so the discovery row does not probe it by itself, and
    // ProbePort(5) can only come from the arrival.
    library_.SetProbeAnswer(5, true);
    HeldCall held(library_, heldCall.toStdString());
    bool notified = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      if (!held.Reached() || notified) {
        return;
      }
      // Set before the notifications are sent, so that no later tick sends them again.
      notified = true;
      // Both calls have to return while the library call is held, because the release comes after
      // them; a notification that waited for the library here would block the work it waits for.
      harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM5"));
      harness_->link->HandlePortChange(PortEvent::Removal, QStringLiteral("COM5"));
      held.Release();
    });
    poll.start(20);

    Run(work);
    poll.stop();

    QVERIFY(notified);
    const QStringList calls = Calls();
    // Compared from the first probe of COM5 to the end, so no call of the held work may come after
    // it. The arrival opens port 5, and the removal goes back to port 3.
    QCOMPARE(calls.mid(calls.indexOf(QStringLiteral("ProbePort(5)"))),
             QStringList({"ProbePort(5)", "OpenPort(5)", "OpenPort(3)"}));
    QCOMPARE(harness_->PortEntries(), QStringList({"COM3:3"}));
    QCOMPARE(harness_->link->OpenedPort(), 3);
  }
};

QTEST_MAIN(ScannerWorkTest)
#include "ScannerWorkTest.moc"
