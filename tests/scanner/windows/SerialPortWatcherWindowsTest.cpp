// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <QtBackgroundWork.h>
#include <ScannerLink.h>
#include <ScriptedPrompts.h>
#include <ScriptedScannerLibrary.h>
#include <SerialPortWatcher.h>
#include <SettingsWriter.h>

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstddef>
#include <string>
#include <vector>

// Lets PortEvent travel in a QVariant, as the test table's column and the recorded signal
// arguments need. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PortEvent)

namespace {

// A device-change notification as the system sends it to a window.
class DeviceChange {
 public:
  // The structure ends in a name of variable length, so the buffer is sized by hand: for "COM7"
  // the 12 bytes before the name plus 5 wide characters of 2 bytes make 22. The vector starts
  // zeroed, which supplies the terminator that name.copy does not write and leaves the reserved
  // field 0.
  DeviceChange(WPARAM event, DWORD deviceType, const std::wstring& name)
      : bytes_(offsetof(DEV_BROADCAST_PORT_W, dbcp_name) + (name.size() + 1) * sizeof(wchar_t)) {
    auto* port = reinterpret_cast<DEV_BROADCAST_PORT_W*>(bytes_.data());
    port->dbcp_size = static_cast<DWORD>(bytes_.size());
    port->dbcp_devicetype = deviceType;
    name.copy(port->dbcp_name, name.size());
    event_ = event;
  }

  // Through the program's native event filters, as Qt's window procedure
  // hands every message of a window to them.
  void SendTo(const QWidget& window) {
    MSG message{};
    // internalWinId does not create a native window, so the caller must have called winId() first;
    // otherwise the message would carry a null handle.
    message.hwnd = reinterpret_cast<HWND>(window.internalWinId());
    message.message = WM_DEVICECHANGE;
    message.wParam = event_;
    // The message points into bytes_, which is valid only while this object lives. The filters run
    // before SendTo returns, so a receiver that reports later must have copied the name by then.
    message.lParam = reinterpret_cast<LPARAM>(bytes_.data());
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"),
                                                            &message, &result);
  }

 private:
  std::vector<std::byte> bytes_;
  WPARAM event_ = 0;
};

}  // namespace

// Feeds hand-built device messages through Qt's native event filters and watches which of them
// come out as PortChanged. The last test continues the path into a ScannerLink and its drop-down.
class SerialPortWatcherWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qRegisterMetaType<PortEvent>(); }

  void notificationsOfPortsReachTheWatcherAfterTheWindowProcedure_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<PortEvent>("portEvent");
    QTest::newRow("arrival") << int(DBT_DEVICEARRIVAL) << int(DBT_DEVTYP_PORT) << QStringLiteral("COM7")
                             << true << PortEvent::Arrival;
    QTest::newRow("removal complete") << int(DBT_DEVICEREMOVECOMPLETE) << int(DBT_DEVTYP_PORT)
                                      << QStringLiteral("COM12") << true << PortEvent::Removal;
    // The handler judges the name; the watcher passes it on as it came.
    QTest::newRow("lower-case name") << int(DBT_DEVICEARRIVAL) << int(DBT_DEVTYP_PORT)
                                     << QStringLiteral("com5") << true << PortEvent::Arrival;
    QTest::newRow("printer port") << int(DBT_DEVICEARRIVAL) << int(DBT_DEVTYP_PORT) << QStringLiteral("LPT1")
                                  << true << PortEvent::Arrival;
    // In rows that are not reported, portEvent is a mere filler: the test returns before comparing
    // it.
    QTest::newRow("query remove") << int(DBT_DEVICEQUERYREMOVE) << int(DBT_DEVTYP_PORT)
                                  << QStringLiteral("COM7") << false << PortEvent::Removal;
    QTest::newRow("remove pending") << int(DBT_DEVICEREMOVEPENDING) << int(DBT_DEVTYP_PORT)
                                    << QStringLiteral("COM7") << false << PortEvent::Removal;
    // Differs from the arrival row only in the device type, so it shows that the name alone does
    // not make a port.
    QTest::newRow("volume") << int(DBT_DEVICEARRIVAL) << int(DBT_DEVTYP_VOLUME) << QStringLiteral("COM7")
                            << false << PortEvent::Arrival;
  }
  void notificationsOfPortsReachTheWatcherAfterTheWindowProcedure() {
    QFETCH(int, event);
    QFETCH(int, deviceType);
    QFETCH(QString, name);
    QFETCH(bool, reported);
    QFETCH(PortEvent, portEvent);
    QWidget window;
    // Creates the native window whose handle the message will carry.
    window.winId();
    auto* watcher = new SerialPortWatcher(&window);
    QSignalSpy changes(watcher, &SerialPortWatcher::PortChanged);

    // The temporary is destroyed at the end of this statement, before the signal arrives, so the
    // name compared below cannot be read from its buffer.
    DeviceChange(static_cast<WPARAM>(event), static_cast<DWORD>(deviceType), name.toStdWString())
        .SendTo(window);
    QCOMPARE(changes.count(), 0);  // not inside the window procedure
    if (!reported) {
      // Gives a queued report the chance to arrive; without this turn of the event loop the count
      // would be 0 in any case.
      QCoreApplication::processEvents();
      QCOMPARE(changes.count(), 0);
      return;
    }
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<PortEvent>(), portEvent);
    QCOMPARE(changes.at(0).at(1).toString(), name);
  }

  // Every top-level window gets the broadcast: one change must count once.
  void onlyTheWatchedWindowsNotificationsCount() {
    QWidget window;
    window.winId();
    QWidget otherWindow;
    otherWindow.winId();
    auto* watcher = new SerialPortWatcher(&window);
    QSignalSpy changes(watcher, &SerialPortWatcher::PortChanged);

    // One arrival goes to both windows, the watched one in the middle, so a signal for a foreign
    // window would show whether it came before or after.
    DeviceChange arrival(DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, L"COM3");
    arrival.SendTo(otherWindow);
    arrival.SendTo(window);
    arrival.SendTo(otherWindow);
    QTRY_COMPARE(changes.count(), 1);
    // QTRY_COMPARE stops as soon as the count is 1; another turn of the event loop lets a surplus
    // signal show up.
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 1);
  }

  // From the message to the scanner link's handler, queued while another
  // handler runs as on Linux.
  void anArrivingScannerJoinsTheDropDownOnceTheRunningHandlerEnds() {
    QTemporaryDir folder;
    QWidget window;
    window.winId();
    ScriptedScannerLibrary library;
    // Port 7 is the only one that answers a probe, so no other port can enter the list.
    library.SetProbeAnswer(7, true);
    ScriptedPrompts prompts;
    QtBackgroundWork work(&window);
    auto* portSelector = new QComboBox(&window);
    portSelector->setEditable(true);
    const ScannerControls controls{portSelector, new QListWidget(&window), new QPushButton(&window),
                                   new QPushButton(&window)};
    SettingsWriter settings(folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString());
    ScannerLink link(library, prompts, work, settings, controls,
                     folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString(),
                     folder.path().toStdString());
    auto* watcher = new SerialPortWatcher(&window);
    connect(watcher, &SerialPortWatcher::PortChanged, &window,
            [&link](PortEvent event, const QString& portName) { link.HandlePortChange(event, portName); });
    // Connected after the link's handler, and Qt calls slots in the order of connection. Once the
    // spy has counted the signal, HandlePortChange has therefore already been called, and the
    // empty drop-down below means a postponed change, not one still on its way.
    QSignalSpy changes(watcher, &SerialPortWatcher::PortChanged);

    {
      // Marks a handler as running until the closing brace. The change that arrives meanwhile has
      // to wait, and leaving the scope carries it out.
      const ScannerLink::HandlerScope runningHandler(link);
      DeviceChange(DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, L"COM7").SendTo(window);
      QTRY_COMPARE(changes.count(), 1);
      QCOMPARE(portSelector->count(), 0);
    }
    // Checked straight after the scope, with no wait here: the postponed change must be finished
    // by the time the scope has ended.
    QCOMPARE(portSelector->count(), 1);
    QCOMPARE(portSelector->itemText(0), QStringLiteral("COM7"));
    // The entry carries the port number as data beside its caption, and the link's own list must
    // agree with it.
    QCOMPARE(portSelector->itemData(0).toInt(), 7);
    QCOMPARE(link.PortList(), std::vector<std::int32_t>{7});
  }
};

QTEST_MAIN(SerialPortWatcherWindowsTest)
#include "SerialPortWatcherWindowsTest.moc"
