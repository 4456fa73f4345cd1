#include <HeldCall.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "BridgeHarness.h"

namespace {

const QString kHangs = QStringLiteral("Scanner-Bibliothek antwortet nicht");
const QString kCrashed = QStringLiteral("Scanner-Bibliothek abgestürzt");
const QString kConfirm = QStringLiteral("Gescannte Barcodes löschen?");
const QString kReading = QStringLiteral("Scanner wird ausgelesen");
const QByteArray kTwoScans = "4006381333931\n1234567\n";
const QStringList kTwoRows{"2 Barcode(s) ausgelesen", "4006381333931", "1234567"};

// The stand-in's faults for every bridge started from now on.
void SetFaults(const QByteArray& faults) { qputenv("KVR_VTX5_FAULTS", faults); }

// The box with that caption, as often as it was shown.
int Shown(const BridgeHarness& harness, const QString& caption) {
  return static_cast<int>(harness.Captions().count(caption));
}

const Prompt* FirstWith(const BridgeHarness& harness, const QString& caption) {
  for (const Prompt& prompt : harness.prompts.Shown()) {
    if (prompt.caption == caption) {
      return &prompt;
    }
  }
  return nullptr;
}

// Runs action and meanwhile clicks "Abbrechen" once the progress window with
// that caption shows a step that begins with stepStart; true when it did.
bool CancelledDuring(const QString& caption, const QString& stepStart, const std::function<void()>& action) {
  bool cancelled = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* progress = ShownWindow(caption);
    if (cancelled || progress == nullptr || CancelButton(*progress) == nullptr ||
        !ShownStep(*progress).startsWith(stepStart)) {
      return;
    }
    cancelled = true;
    QTest::mouseClick(CancelButton(*progress), Qt::LeftButton);
  });
  poll.start(20);
  action();
  return cancelled;
}

}  // namespace

// The scanner link with the program's scanner library: kvr-scanner-bridge
// with our library and its scripted faults, and a simulated scanner.
class ScannerBridgeTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<BridgeHarness> harness_;

  // The stand-in starts with faults when they are set before the harness.
  bool Start(const QByteArray& memory, const QByteArray& faults = {}) {
    SetFaults(faults);
    harness_ = std::make_unique<BridgeHarness>();
    if (!harness_->scanner.Missing().isEmpty()) {
      return false;
    }
    harness_->scanner.SetMemory(memory);
    harness_->Open();
    return harness_->link->OpenedPort() == harness_->scanner.Port();
  }

  void Erase() {
    harness_->prompts.QueueAnswer(PromptAnswer::Yes);
    harness_->link->ConfirmAndClearScanner();
  }

  // A later listing starts a bridge without faults and reads everything.
  void ExpectTheNextListingWorks() {
    SetFaults({});
    const std::size_t boxes = harness_->prompts.Shown().size();
    harness_->link->ReadScanner();
    QCOMPARE(harness_->Rows(), kTwoRows);
    QCOMPARE(harness_->prompts.Shown().size(), boxes);
  }

 private slots:
  void cleanup() {
    harness_.reset();
    qunsetenv("KVR_VTX5_FAULTS");
  }

  void listsAndErasesThroughTheBridge() {
    if (!Start(kTwoScans)) {
      QSKIP(qPrintable(harness_->scanner.Missing()));
    }

    harness_->link->ReadScanner();
    QCOMPARE(harness_->Rows(), kTwoRows);
    QCOMPARE(harness_->link->DeviceSerial(), QStringLiteral("0A1B2C"));
    Erase();

    QCOMPARE(harness_->Captions(), QStringList{kConfirm});
    QCOMPARE(harness_->scanner.Memory(), QByteArray());
    QCOMPARE(harness_->Rows(), QStringList{"keine Barcodes gefunden"});
    QVERIFY(harness_->Journal().contains("scanner 0A1B2C cleared\r\n4006381333931\r\n1234567\r\n"));
    QCOMPARE(harness_->logLines, QStringList{"Scanner-Bibliothek: 64 Bit"});
    QCOMPARE(harness_->loaded.bridge.filename().stem().string(), std::string("kvr-scanner-bridge"));
  }

  // A call that hangs, ended by "Abbrechen" of the progress window before its
  // deadline: one box that says so, and nothing erased.
  void aHangingCallEndsWithTheCancel_data() {
    QTest::addColumn<bool>("erasing");
    QTest::newRow("listing") << false;
    QTest::newRow("read before the erase") << true;
  }
  void aHangingCallEndsWithTheCancel() {
    QFETCH(bool, erasing);
    if (!Start(kTwoScans, "hang=ReadBarcodeRecord")) {
      QSKIP(qPrintable(harness_->scanner.Missing()));
    }
    const bool cancelled = CancelledDuring(kReading, QStringLiteral("Barcode"), [this, erasing] {
      if (erasing) {
        Erase();
      } else {
        harness_->link->ReadScanner();
      }
    });

    QVERIFY(cancelled);
    QCOMPARE(Shown(*harness_, kHangs), 1);
    QVERIFY(FirstWith(*harness_, kHangs)->text.contains(QStringLiteral("beim Lesen eines Barcodes")));
    QVERIFY(FirstWith(*harness_, kHangs)->text.contains(QStringLiteral("abgebrochen")));
    // The box that tells why comes before the ones that tell what is missing.
    QCOMPARE(harness_->Captions().indexOf(kHangs), erasing ? 1 : 0);
    QCOMPARE(harness_->scanner.Memory(), kTwoScans);
    ExpectTheNextListingWorks();
  }

  // At start-up every port is probed, a paired phone's perhaps for long:
  // "Abbrechen" ends a probe that hangs, and the next search
  // finds the scanner.
  void aHangingProbeEndsWithTheCancel() {
    SetFaults("hang=ProbePort");
    harness_ = std::make_unique<BridgeHarness>();
    if (!harness_->scanner.Missing().isEmpty()) {
      QSKIP(qPrintable(harness_->scanner.Missing()));
    }
    const bool cancelled = CancelledDuring(QStringLiteral("Scanner wird gesucht"), QString(),
                                           [this] { harness_->link->DiscoverPorts(); });

    QVERIFY(cancelled);
    QCOMPARE(harness_->link->PortList(), std::vector<std::int32_t>{});
    QCOMPARE(Shown(*harness_, kHangs), 1);
    QVERIFY(FirstWith(*harness_, kHangs)->text.contains(QStringLiteral("abgebrochen")));
    SetFaults({});
    harness_->link->DiscoverPorts();
    QCOMPARE(harness_->link->PortList(), std::vector<std::int32_t>{harness_->scanner.Port()});
  }

  // A probe that hangs costs only its own port: the search goes on with a new
  // bridge and finds the scanner on a later port.
  void aHangingProbeHidesNoLaterPort() {
#ifdef _WIN32
    QSKIP("the test prefix has no second port");
#else
    SetFaults("hang=ProbePort");
    harness_ = std::make_unique<BridgeHarness>();
    if (!harness_->scanner.Missing().isEmpty()) {
      QSKIP(qPrintable(harness_->scanner.Missing()));
    }
    // COM1, probed before the scanner's COM201.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"),
                        QDir(qEnvironmentVariable("KVR_SERIAL_DIR")).filePath(QStringLiteral("ttyS0"))));
    // 3 x 100 ms + 2 s, told as 3 s, for the hanging probe; bridges started
    // later have no faults.
    harness_->loaded.library->SetTimeout(100);
    SetFaults({});

    harness_->link->DiscoverPorts();

    QCOMPARE(harness_->link->PortList(), std::vector<std::int32_t>{harness_->scanner.Port()});
    QCOMPARE(harness_->Captions(), QStringList{kHangs});
    QVERIFY(harness_->prompts.Shown().front().text.contains(QStringLiteral("nach 3 Sekunden")));
#endif
  }

  // Opening the port runs off the window's thread as well: while it hangs
  // the window keeps handling events, and "Abbrechen" ends it.
  void aHangingOpenEndsWithTheCancel() {
    SetFaults("hang=OpenPort");
    harness_ = std::make_unique<BridgeHarness>();
    if (!harness_->scanner.Missing().isEmpty()) {
      QSKIP(qPrintable(harness_->scanner.Missing()));
    }
    const bool cancelled =
        CancelledDuring(QStringLiteral("Scanner wird verbunden"), QString(), [this] { harness_->Open(); });

    QVERIFY(cancelled);
    QCOMPARE(harness_->link->OpenedPort(), -1);
    QCOMPARE(Shown(*harness_, kHangs), 1);
    QVERIFY(FirstWith(*harness_, kHangs)->text.contains(QStringLiteral("abgebrochen")));
    QCOMPARE(harness_->Captions().last(), QStringLiteral("Error"));
    SetFaults({});
    harness_->Open();
    QCOMPARE(harness_->link->OpenedPort(), harness_->scanner.Port());
  }

  // 3 x TIMEOUT + 2 s: with a time-out of 100 ms, 2.3 s.
  void aHangingCallEndsAtItsDeadline() {
    if (!Start(kTwoScans, "hang=CountStoredBarcodes")) {
      QSKIP(qPrintable(harness_->scanner.Missing()));
    }
    harness_->loaded.library->SetTimeout(100);
    QElapsedTimer listing;
    listing.start();

    harness_->link->ReadScanner();

    QVERIFY2(listing.elapsed() >= 2300, qPrintable(QString::number(listing.elapsed())));
    QCOMPARE(harness_->Captions(), (QStringList{kHangs, "Error"}));
    QVERIFY(harness_->prompts.Shown().front().text.contains(
        QStringLiteral("beim Zählen der Barcodes nach 3 Sekunden")));
    QCOMPARE(harness_->prompts.Shown().back().text, QStringLiteral("Communication error!"));
    ExpectTheNextListingWorks();
  }

  // The bridge dies with the library; the window goes on and nothing is erased.
  void aCrashErasesNothing_data() {
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<bool>("erasing");
    QTest::addColumn<QString>("during");
    QTest::newRow("listing a record")
        << QByteArray("crash=ReadBarcodeRecord") << false << "beim Lesen eines Barcodes";
    QTest::newRow("counting before the erase")
        << QByteArray("crash=CountStoredBarcodes") << true << "beim Zählen der Barcodes";
    QTest::newRow("reading before the erase")
        << QByteArray("crash=ReadBarcodeRecord") << true << "beim Lesen eines Barcodes";
    // Past the count a failed read means no further record; the rest of the
    // erase still must not reach the scanner.
    QTest::newRow("reading past the count before the erase")
        << QByteArray("past-count=crash") << true << "beim Lesen eines Barcodes";
    QTest::newRow("the erase itself")
        << QByteArray("crash=ClearStoredBarcodes") << true << "beim Löschen des Scanners";
  }
  void aCrashErasesNothing() {
    QFETCH(QByteArray, faults);
    QFETCH(bool, erasing);
    QFETCH(QString, during);
    if (!Start(kTwoScans, faults)) {
      QSKIP(qPrintable(harness_->scanner.Missing()));
    }

    if (erasing) {
      Erase();
    } else {
      harness_->link->ReadScanner();
    }

    QCOMPARE(Shown(*harness_, kCrashed), 1);
    const QString text = FirstWith(*harness_, kCrashed)->text;
    QVERIFY2(text.contains(during + QStringLiteral(" abgestürzt (") + SimulatedScanner::CrashEnding() + ")"),
             qPrintable(text));
    QCOMPARE(harness_->scanner.Memory(), kTwoScans);
    ExpectTheNextListingWorks();
  }

  // A library that answers -1 past the count and -5 for the identity, as the
  // contract allows: the listing is complete and the erase goes ahead.
  void noRecordPastTheCountAndAnUntestedIdentity() {
    if (!Start(kTwoScans, "past-count=-1 identity=-5")) {
      QSKIP(qPrintable(harness_->scanner.Missing()));
    }

    harness_->link->ReadScanner();
    QCOMPARE(harness_->Rows(), kTwoRows);
    QVERIFY(harness_->prompts.Shown().empty());
    Erase();

    QCOMPARE(harness_->Captions(), QStringList{kConfirm});
    QCOMPARE(harness_->scanner.Memory(), QByteArray());
    QVERIFY(harness_->Journal().contains("scanner 0A1B2C cleared\r\n4006381333931\r\n1234567\r\n"));
  }
};

QTEST_MAIN(ScannerBridgeTest)
#include "ScannerBridgeTest.moc"
