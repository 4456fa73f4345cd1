#include <HeldCall.h>
#include <ScriptedScannerLibrary.h>

#include <QtTest>

#include "LinkHarness.h"

namespace {

using Record = ScriptedScannerLibrary::Record;

enum class Work { Listing, Clearing, Discovery, Arrival };

}  // namespace

Q_DECLARE_METATYPE(Work)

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
        harness_->prompts.QueueAnswer(PromptAnswer::Yes);
        harness_->link->ConfirmAndClearScanner();
        break;
      case Work::Discovery:
        harness_->link->DiscoverPorts();
        break;
      case Work::Arrival:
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
    library_.ForgetCalls();
  }
  void cleanup() { harness_.reset(); }

  void longWorkShowsItsProgressWithoutCancel_data() {
    QTest::addColumn<Work>("work");
    QTest::addColumn<QString>("heldCall");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("step");
    const QString reading = QStringLiteral("Scanner wird ausgelesen");
    QTest::newRow("listing") << Work::Listing << "ReadBarcodeRecord(1, 2501)" << reading << "Barcode 2 von 3";
    QTest::newRow("read before the erase")
        << Work::Clearing << "ReadBarcodeRecord(2, 2501)" << reading << "Barcode 3 von 3";
    QTest::newRow("erase") << Work::Clearing << "ClearStoredBarcodes()" << reading << "Scanner wird gelöscht";
    QTest::newRow("port discovery") << Work::Discovery << "ProbePort(3)"
                                    << "Scanner wird gesucht"
                                    << "COM3 wird geprüft";
    QTest::newRow("port arrival") << Work::Arrival << "ProbePort(5)"
                                  << "Scanner wird gesucht"
                                  << "COM5 wird geprüft";
  }
  void longWorkShowsItsProgressWithoutCancel() {
    QFETCH(Work, work);
    QFETCH(QString, heldCall);
    QFETCH(QString, caption);
    QFETCH(QString, step);
    HeldCall held(library_, heldCall.toStdString());
    bool stepShown = false;
    bool cancelOffered = true;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      const QWidget* shown = held.Reached() ? ShownWindow(caption) : nullptr;
      if (shown == nullptr || ShownStep(*shown) != step) {
        return;
      }
      stepShown = true;
      cancelOffered = OffersCancel(*shown);
      held.Release();
    });
    poll.start(20);

    Run(work);
    poll.stop();

    QVERIFY(stepShown);
    QVERIFY(!cancelOffered);
    QTRY_COMPARE(ShownWindow(caption), nullptr);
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
    library_.SetProbeAnswer(5, true);
    HeldCall held(library_, heldCall.toStdString());
    bool notified = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      if (!held.Reached() || notified) {
        return;
      }
      notified = true;
      harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM5"));
      harness_->link->HandlePortChange(PortEvent::Removal, QStringLiteral("COM5"));
      held.Release();
    });
    poll.start(20);

    Run(work);
    poll.stop();

    QVERIFY(notified);
    const QStringList calls = Calls();
    QCOMPARE(calls.mid(calls.indexOf(QStringLiteral("ProbePort(5)"))),
             QStringList({"ProbePort(5)", "OpenPort(5)", "OpenPort(3)"}));
    QCOMPARE(harness_->PortEntries(), QStringList({"COM3:3"}));
    QCOMPARE(harness_->link->OpenedPort(), 3);
  }
};

QTEST_MAIN(ScannerWorkTest)
#include "ScannerWorkTest.moc"
