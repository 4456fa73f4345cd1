/*
 * Checks the warning box for serial ports that exist but may not be opened by the user. Every test
 * begins with a usable COM3 from init(). Nodes with a foreign owner are made with root's rights,
 * then those rights are put aside just for the start-up or arrival, so the link meets the nodes as
 * an ordinary user would. Counting the boxes shows that a start gives at most one, and tests that
 * can't make the nodes they need are skipped.
 */
#include <ScriptedScannerLibrary.h>
#include <SerialPortNames.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QtTest>

#include "ForeignDeviceNode.h"
#include "LinkHarness.h"

namespace {

const QString kCaption = QStringLiteral("Kein Zugriff auf den Scanner-Anschluss");
// Follows the singular and the plural wording alike, so it names no port itself.
const QString kAdvice = QStringLiteral(
    "\r\n\r\nBitte lassen Sie einen Administrator das Benutzerkonto in die Gruppe \"dialout\" aufnehmen und "
    "melden Sie sich danach neu an.");

}  // namespace

// A serial port node the user may not open (a user outside group dialout)
// is named once per start, at start-up or when it arrives.
class DeniedPortNoticeTest : public QObject {
  Q_OBJECT

 private:
  ScriptedScannerLibrary library_;
  std::unique_ptr<LinkHarness> harness_;

  // The node's name follows from the port number, for example ttyUSB0 for 101, and lies in the
  // harness's own serial folder instead of /dev.
  QString NodePath(std::int32_t port) const {
    return QDir(harness_->SerialFolder()).filePath(QString::fromStdString(serialports::NodeNameOfPort(port)));
  }
  // A node of the port as a serial port's node is: root's, group dialout.
  bool AddDeniedNode(std::int32_t port) {
    // Mode 0660 shuts out everyone but owner and group. Device 1:3, the null device, does exist,
    // so permission is the one thing that stops an open.
    return MakeForeignDeviceNode(NodePath(port).toStdString(), 0660, makedev(1, 3));
  }
  // Picks by caption, because other boxes may have been shown as well.
  QList<Prompt> Notices() const {
    QList<Prompt> notices;
    for (const Prompt& prompt : harness_->prompts.Shown()) {
      if (prompt.caption == kCaption) {
        notices.append(prompt);
      }
    }
    return notices;
  }
  // The node must already exist: making it needs the rights that are put aside here until the call
  // returns.
  void Arrive(std::int32_t port) {
    const ScopedWithoutPermissionOverride unprivileged;
    harness_->link->HandlePortChange(PortEvent::Arrival, QStringLiteral("COM%1").arg(port));
  }

 private slots:
  void init() {
    library_ = ScriptedScannerLibrary();
    harness_ = std::make_unique<LinkHarness>(library_);
    harness_->AddPortNode(3);
    // Lets start-up find a scanner on COM3, so no box about a missing device mixes with the
    // notices.
    library_.SetProbeAnswer(3, true);
  }
  // The harness is built on library_, so it goes before init() replaces that.
  void cleanup() { harness_.reset(); }

  void startUpNamesTheDeniedPortsInOneBox_data() {
    QTest::addColumn<QList<int>>("denied");
    QTest::addColumn<QString>("text");  // %1 stands for the serial folder
    QTest::newRow("one port") << QList<int>{101}
                              << QStringLiteral(
                                     "Der Anschluss COM101 (%1/ttyUSB0) ist vorhanden, aber dieses "
                                     "Benutzerkonto darf ihn nicht öffnen.") +
                                     kAdvice;
    // Several denied ports share one box with plural wording, listed in port order.
    QTest::newRow("two ports") << QList<int>{2, 101}
                               << QStringLiteral(
                                      "Die Anschlüsse COM2 (%1/ttyS1), COM101 (%1/ttyUSB0) sind "
                                      "vorhanden, aber dieses Benutzerkonto darf sie nicht öffnen.") +
                                      kAdvice;
  }
  void startUpNamesTheDeniedPortsInOneBox() {
    QFETCH(QList<int>, denied);
    QFETCH(QString, text);
    for (const int port : denied) {
      if (!AddDeniedNode(port)) {
        QSKIP("Making a device node needs root.");
      }
    }
    {
      const ScopedWithoutPermissionOverride unprivileged;
      harness_->StartUp();
    }

    const QList<Prompt> notices = Notices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.front().icon, PromptIcon::Warning);
    QCOMPARE(notices.front().buttons, PromptButtons::Ok);
    // arg() replaces every %1 in the text, so the row with two ports gets the folder in both
    // places.
    QCOMPARE(notices.front().text, text.arg(harness_->SerialFolder()));
    // A denied port is not offered for selection, and COM3 is opened as usual.
    QCOMPARE(harness_->PortEntries(), QStringList{QStringLiteral("COM3:3")});
    QCOMPARE(harness_->link->OpenedPort(), 3);

    // The start-up box has used up the one notice, so a further denied port arriving later stays
    // silent.
    QVERIFY(AddDeniedNode(102));
    Arrive(102);
    QCOMPARE(Notices().size(), 1);
  }

  // The remembered port exists but may not be opened: the box that names it
  // is the only one, where a start without any port reports a missing device.
  void noDeviceIsReportedOnlyWhenNoPortExists_data() {
    QTest::addColumn<bool>("deniedPort");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("a denied port") << true << QStringList{kCaption};
    QTest::newRow("no port at all") << false << QStringList{QStringLiteral("Error")};
  }
  void noDeviceIsReportedOnlyWhenNoPortExists() {
    QFETCH(bool, deniedPort);
    QFETCH(QStringList, captions);
    // Takes away the usable port from init(), leaving the remembered 101 as the only candidate.
    harness_->RemovePortNode(3);
    harness_->WriteSetting("USED_PORT", "101");
    // The node is made only for the first row, so the row without any port also runs without root.
    if (deniedPort && !AddDeniedNode(101)) {
      QSKIP("Making a device node needs root.");
    }
    {
      const ScopedWithoutPermissionOverride unprivileged;
      harness_->StartUp();
    }

    QStringList shown;
    for (const Prompt& prompt : harness_->prompts.Shown()) {
      shown.append(prompt.caption);
    }
    // Compares every caption shown, so with a denied port the box about a missing device must not
    // appear as well.
    QCOMPARE(shown, captions);
    if (!deniedPort) {
      QCOMPARE(harness_->prompts.Shown().front().text,
               QStringLiteral("No device detected or incompatible device connected.\r\nPlease click 'OK' "
                              "and connect your KVR-7100."));
    }
    QCOMPARE(harness_->PortEntries(), QStringList());
  }

  void anArrivingDeniedPortIsNamedOncePerStart() {
    {
      const ScopedWithoutPermissionOverride unprivileged;
      harness_->StartUp();
    }
    // A start without denied ports shows nothing and leaves the notice available for the arrival
    // that follows.
    QVERIFY(Notices().isEmpty());
    if (!AddDeniedNode(101)) {
      QSKIP("Making a device node needs root.");
    }

    Arrive(101);
    QCOMPARE(Notices().size(), 1);
    // On arrival the text gives the full path of the node. arg() applies to the first part only,
    // before the advice is appended.
    QCOMPARE(
        Notices().front().text,
        QStringLiteral("Der Anschluss COM101 (%1) ist vorhanden, aber dieses Benutzerkonto darf ihn nicht "
                       "öffnen.")
                .arg(NodePath(101)) +
            kAdvice);
    QCOMPARE(harness_->PortEntries(), QStringList{QStringLiteral("COM3:3")});

    // A different port this time, which shows that the limit holds per start and not per port.
    QVERIFY(AddDeniedNode(102));
    Arrive(102);
    QCOMPARE(Notices().size(), 1);
  }
};

QTEST_MAIN(DeniedPortNoticeTest)
#include "DeniedPortNoticeTest.moc"
