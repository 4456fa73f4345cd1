/*
 * Drives the scanner link through start-up and port notifications against a scripted library, and
 * checks the library calls, the port list and the state of the buttons. Plug says which ports
 * exist and which answer; StartUp then searches them, and HandlePortChange delivers later arrivals
 * and removals. The link's state carries over from one notification to the next within a test,
 * while init gives each test function and data row a fresh script and harness. Several tests
 * forget the start-up calls first, so that the compared list holds just the work of the
 * notification.
 */
#include <ScriptedScannerLibrary.h>
#include <SettingsKeys.h>

#include <QtTest>

#include "LinkHarness.h"

namespace {

const QString kNoDevice = QStringLiteral(
    "No device detected or incompatible device connected.\r\nPlease click 'OK' and connect your KVR-7100.");
const QString kOpenError = QStringLiteral("Error opening serial port");

}  // namespace

class ScannerPortsTest : public QObject {
  Q_OBJECT

 private:
  ScriptedScannerLibrary library_;
  std::unique_ptr<LinkHarness> harness_;

  QStringList Calls() const { return ToStringList(library_.Calls()); }

  // Scanners answer on the given ports; every node in nodes is present.
  void Plug(std::initializer_list<std::int32_t> nodes, std::initializer_list<std::int32_t> answering) {
    // A port can answer without having a node: discovery passes it over, and it is found when its
    // arrival is notified. Plug({3, 10}, {3, 10, 1, 7}) starts with COM3 and COM10 and leaves COM1
    // and COM7 to arrive later.
    for (const std::int32_t port : nodes) {
      harness_->AddPortNode(port);
    }
    for (const std::int32_t port : answering) {
      library_.SetProbeAnswer(port, true);
    }
  }

  // The state after an open request: the port is stored as USED_PORT, the selector is locked and
  // both buttons work. A failed comparison leaves just this helper, so the caller runs on after
  // it.
  void VerifyOpenedBy(std::int32_t port) {
    QCOMPARE(harness_->link->OpenedPort(), port);
    QCOMPARE(harness_->UsedPort(), std::optional<std::int32_t>(port));
    QVERIFY(!harness_->portSelector->isEnabled());
    QVERIFY(harness_->readButton->isEnabled());
    QVERIFY(harness_->clearButton->isEnabled());
  }

 private slots:
  void init() {
    // Assigned in place, so the harness built next starts on a script without the answers and
    // calls of the previous row.
    library_ = ScriptedScannerLibrary();
    harness_ = std::make_unique<LinkHarness>(library_);
  }
  void cleanup() { harness_.reset(); }

  void startUpSelectsAndOpens_data() {
    QTest::addColumn<QString>("usedPort");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("opened");
    // A null string means that the setting is not written at all, unlike the "0" of the last row.
    QTest::newRow("no USED_PORT") << QString() << "COM3" << 3;
    QTest::newRow("USED_PORT listed") << "10"
                                      << "COM10" << 10;
    QTest::newRow("USED_PORT not listed") << "7"
                                          << "COM3" << 3;
    QTest::newRow("USED_PORT of a silent port") << "1"
                                                << "COM3" << 3;
    QTest::newRow("USED_PORT 0") << "0"
                                 << "COM3" << 3;
  }
  void startUpSelectsAndOpens() {
    QFETCH(QString, usedPort);
    QFETCH(QString, selected);
    QFETCH(int, opened);
    if (!usedPort.isNull()) {
      harness_->WriteSetting(settings_keys::kUsedPort, usedPort.toStdString());
    }
    // COM1 exists but stays silent, so a stored 1 helps no more than the unlisted 7: both fall
    // back to COM3, the first port that answers.
    Plug({1, 3, 10}, {3, 10});

    harness_->StartUp(false, 750);

    // The open request of the discovery comes before the library is configured and must be swallowed.
    const QString open = QStringLiteral("OpenPort(%1)").arg(opened);
    // The silent COM1 is probed too. The 3 in ConfigureLink(3) is a mode and not the port: it is
    // the same in the row that opens COM10.
    QCOMPARE(Calls(), QStringList({"ProbePort(1)", "ProbePort(3)", "ProbePort(10)", "ConfigureLink(3)",
                                   "SetTimeout(750)", open, "CountStoredBarcodes()", "QueryDeviceStatus()"}));
    QCOMPARE(harness_->PortEntries(), QStringList({"COM3:3", "COM10:10"}));
    QCOMPARE(harness_->SelectedEntry(), selected);
    QCOMPARE(harness_->link->CurrentPort(), opened);
    QCOMPARE(harness_->link->PortList(), std::vector<std::int32_t>({3, 10}));
    VerifyOpenedBy(opened);
    QCOMPARE(harness_->Rows(), QStringList({"keine Barcodes gefunden"}));
    QVERIFY(harness_->prompts.Shown().empty());
  }

  void startUpWithoutScanner_data() {
    QTest::addColumn<QString>("usedPort");
    QTest::addColumn<bool>("autoFlag");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("first start") << QString() << false << QStringList();
    QTest::newRow("USED_PORT 0") << "0" << false << QStringList();
    // The error box needs a stored port other than 0 and a start without the auto flag; a first
    // start without a scanner stays quiet.
    QTest::newRow("USED_PORT 3") << "3" << false << QStringList({kNoDevice});
    QTest::newRow("USED_PORT 3, AUTO") << "3" << true << QStringList();
  }
  void startUpWithoutScanner() {
    QFETCH(QString, usedPort);
    QFETCH(bool, autoFlag);
    QFETCH(QStringList, messages);
    if (!usedPort.isNull()) {
      harness_->WriteSetting(settings_keys::kUsedPort, usedPort.toStdString());
    }
    Plug({1}, {});

    harness_->StartUp(autoFlag);

    QCOMPARE(harness_->prompts.ShownTexts(), messages);
    for (const Prompt& prompt : harness_->prompts.Shown()) {
      QCOMPARE(prompt.icon, PromptIcon::Error);
      QCOMPARE(prompt.caption, QStringLiteral("Error"));
    }
    QCOMPARE(harness_->portSelector->count(), 0);
    QVERIFY(harness_->portSelector->isEnabled());
    QVERIFY(!harness_->readButton->isEnabled());
    QVERIFY(!harness_->clearButton->isEnabled());
    QVERIFY(!Calls().contains("OpenPort(1)"));
    QCOMPARE(harness_->link->OpenedPort(), -1);
    // A start without a scanner neither creates nor changes the stored port.
    QCOMPARE(harness_->UsedPort(), usedPort.isNull() ? std::nullopt : std::optional(usedPort.toInt()));
  }

  void failedOpenIsReported() {
    Plug({3}, {3});
    // The next OpenPort returns -1. Apart from the box and OpenedPort, the outcome is that of a
    // success: USED_PORT is stored, the selector locked and reading enabled.
    library_.QueueOpenResult(-1);

    harness_->StartUp();

    QCOMPARE(harness_->prompts.ShownTexts(), QStringList({kOpenError}));
    QCOMPARE(harness_->prompts.Shown().front().caption, QStringLiteral("Error"));
    QCOMPARE(harness_->prompts.Shown().front().icon, PromptIcon::Error);
    QCOMPARE(harness_->link->OpenedPort(), -1);
    QCOMPARE(harness_->UsedPort(), std::optional<std::int32_t>(3));
    QVERIFY(!harness_->portSelector->isEnabled());
    QVERIFY(harness_->readButton->isEnabled());
  }

  void arrivalInsertsInOrderAndOpens() {
    Plug({3, 10}, {3, 10, 1, 7});
    harness_->StartUp();
    library_.ForgetCalls();

    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM7"));
    QCOMPARE(Calls(), QStringList({"ProbePort(7)", "OpenPort(7)"}));
    // Sorted by number and not as text, where COM10 would come before COM3.
    QCOMPARE(harness_->PortEntries(), QStringList({"COM3:3", "COM7:7", "COM10:10"}));
    QCOMPARE(harness_->SelectedEntry(), QStringLiteral("COM7"));
    QCOMPARE(harness_->link->CurrentPort(), 7);
    VerifyOpenedBy(7);

    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM1"));
    QCOMPARE(harness_->PortEntries(), QStringList({"COM1:1", "COM3:3", "COM7:7", "COM10:10"}));
    QCOMPARE(harness_->link->PortList(), std::vector<std::int32_t>({1, 3, 7, 10}));
    VerifyOpenedBy(1);
    // The new port takes over without a close of the ones opened before it.
    QVERIFY(!Calls().contains("ClosePort(3)"));
    QVERIFY(!Calls().contains("ClosePort(7)"));
  }

  void arrivalOfListedPortKeepsOneEntry() {
    Plug({3}, {3});
    harness_->StartUp();
    library_.ForgetCalls();

    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM3"));

    // The arrival of a port that is already open still probes and opens it again; it is the list
    // that must not gain a duplicate.
    QCOMPARE(Calls(), QStringList({"ProbePort(3)", "OpenPort(3)"}));
    QCOMPARE(harness_->PortEntries(), QStringList({"COM3:3"}));
    QCOMPARE(harness_->link->PortList(), std::vector<std::int32_t>({3}));
  }

  void silentArrivalLeavesTheList() {
    Plug({3, 10}, {3, 10});
    harness_->StartUp();
    library_.SetProbeAnswer(3, false);
    library_.ForgetCalls();

    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM5"));
    QCOMPARE(harness_->PortEntries(), QStringList({"COM3:3", "COM10:10"}));
    QCOMPARE(harness_->SelectedEntry(), QStringLiteral("COM3"));

    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM3"));
    // A listed port that falls silent loses its entry, but the connection is not touched: nothing
    // is selected, COM10 is not opened in its place, and port 3 still counts as open.
    QCOMPARE(Calls(), QStringList({"ProbePort(5)", "ProbePort(3)"}));
    QCOMPARE(harness_->PortEntries(), QStringList({"COM10:10"}));
    QCOMPARE(harness_->link->PortList(), std::vector<std::int32_t>({10}));
    QCOMPARE(harness_->portSelector->currentIndex(), -1);
    QCOMPARE(harness_->link->CurrentPort(), 3);
    QCOMPARE(harness_->link->OpenedPort(), 3);
    QVERIFY(harness_->prompts.Shown().empty());
  }

  void removal_data() {
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("calls");
    // COM1 and COM10 are listed and COM1 is open. Losing the selected port makes the link open the
    // remaining one; the other two rows lead to no library call.
    QTest::newRow("selected port") << 1 << QStringList({"COM10:10"}) << "COM10"
                                   << QStringList({"OpenPort(10)"});
    QTest::newRow("other port") << 10 << QStringList({"COM1:1"}) << "COM1" << QStringList();
    QTest::newRow("unlisted port") << 4 << QStringList({"COM1:1", "COM10:10"}) << "COM1" << QStringList();
  }
  void removal() {
    QFETCH(int, removed);
    QFETCH(QStringList, entries);
    QFETCH(QString, selected);
    QFETCH(QStringList, calls);
    Plug({1, 10}, {1, 10});
    harness_->StartUp();
    library_.ForgetCalls();

    harness_->link->HandlePortChange(PortEvent::Removal, QStringLiteral("COM%1").arg(removed));

    QCOMPARE(Calls(), calls);
    QCOMPARE(harness_->PortEntries(), entries);
    QCOMPARE(harness_->SelectedEntry(), selected);
    // mid(3) cuts off "COM", so "COM10" gives 10.
    QCOMPARE(harness_->link->CurrentPort(), selected.mid(3).toInt());
    VerifyOpenedBy(selected.mid(3).toInt());
  }

  void removalOfTheLastPortKeepsTheConnection() {
    Plug({3}, {3});
    harness_->StartUp();
    library_.ForgetCalls();

    harness_->link->HandlePortChange(PortEvent::Removal, QStringLiteral("COM3"));

    // With no entry left to move to, port 3 stays open and no box appears.
    QVERIFY(Calls().isEmpty());
    QCOMPARE(harness_->portSelector->count(), 0);
    QCOMPARE(harness_->link->OpenedPort(), 3);
    QVERIFY(harness_->prompts.Shown().empty());
  }

  void ignoredNames_data() {
    QTest::addColumn<QString>("name");
    // The prefix has to be COM in capitals: if com3 were accepted, the arrival would show up as a
    // probe and the removal would drop the listed COM3.
    QTest::newRow("lower case") << "com3";
    QTest::newRow("mixed case") << "Com3";
    QTest::newRow("other kind") << "LPT1";
    QTest::newRow("short") << "CO";
    QTest::newRow("empty") << "";
  }
  void ignoredNames() {
    QFETCH(QString, name);
    Plug({3}, {3, 5});
    harness_->StartUp();
    library_.ForgetCalls();

    harness_->link->HandlePortChange(PortEvent::Arrival, name);
    harness_->link->HandlePortChange(PortEvent::Removal, name);

    QVERIFY(Calls().isEmpty());
    QCOMPARE(harness_->PortEntries(), QStringList({"COM3:3"}));
  }

  void portNumberStopsAtTheFirstNonDigit() {
    harness_->StartUp(true);
    // An automatic start without a scanner leaves its suppression of the next open pending; it is
    // cleared here so that the first arrival opens at once.
    harness_->link->ClearSuppressNextOpen();
    library_.SetProbeAnswer(12, true);

    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM12:"));

    QCOMPARE(Calls().mid(Calls().size() - 2), QStringList({"ProbePort(12)", "OpenPort(12)"}));
    QCOMPARE(harness_->PortEntries(), QStringList({"COM12:12"}));
  }

  void autoStartWithoutScannerOpensOnTheSecondArrival() {
    // Discovery finds nothing, so no open request uses up the suppression of the automatic start.
    // It swallows the open of the first arrival instead: COM3 is listed and selected, but not
    // opened.
    harness_->StartUp(true);
    library_.SetProbeAnswer(3, true);
    library_.ForgetCalls();

    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM3"));
    QCOMPARE(Calls(), QStringList({"ProbePort(3)"}));
    QCOMPARE(harness_->SelectedEntry(), QStringLiteral("COM3"));
    QVERIFY(!harness_->readButton->isEnabled());
    QVERIFY(harness_->portSelector->isEnabled());

    harness_->link->HandlePortChange(PortEvent::Removal, QStringLiteral("COM3"));
    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM3"));
    // The list still begins with the first probe; the removal adds no call, and the second arrival
    // adds a probe and the open.
    QCOMPARE(Calls(), QStringList({"ProbePort(3)", "ProbePort(3)", "OpenPort(3)"}));
    VerifyOpenedBy(3);
  }

  void autoStartWithScannerOpensOnArrival() {
    Plug({3}, {3, 7});
    harness_->StartUp(true);
    // Here discovery found COM3 and its open request was the one swallowed, so the very next
    // arrival opens. USED_PORT is still unset, because no port has been opened yet.
    QVERIFY(!Calls().contains("OpenPort(3)"));
    QVERIFY(!harness_->readButton->isEnabled());
    QCOMPARE(harness_->UsedPort(), std::nullopt);

    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM7"));
    QCOMPARE(Calls().constLast(), QStringLiteral("OpenPort(7)"));
    VerifyOpenedBy(7);
  }
};

// A class with Q_OBJECT in a .cpp file needs its moc output included after the class.
QTEST_MAIN(ScannerPortsTest)
#include "ScannerPortsTest.moc"
