#include <QFile>
#include <QtTest>

#include "BridgeHarness.h"

namespace {

// A program folder of the 64-bit program's own with the 32-bit bridge and our
// 32-bit VTX5.dll in one calling convention beside it.
bool MakeProgramFolder(const QString& folder, const QString& convention) {
  const QString built = QString::fromStdString(ProgramFolder());
  const QString library =
      built + (convention == QStringLiteral("cdecl") ? QStringLiteral("/i686/cdecl/VTX5.dll")
                                                     : QStringLiteral("/i686/VTX5.dll"));
  return QFile::copy(built + QStringLiteral("/kvr-scanner-bridge-i686.exe"),
                     folder + QStringLiteral("/kvr-scanner-bridge-i686.exe")) &&
         QFile::copy(library, folder + QStringLiteral("/VTX5.dll"));
}

}  // namespace

// A 32-bit VTX5.dll beside the 64-bit program: the program reads that from
// the library's headers and starts the 32-bit bridge, which calls either
// calling convention and says which one the library showed. Wine runs the
// 32-bit bridge only on a machine whose kernel runs 32-bit programs
// (scripts/test-windows sets KVR_WINE_RUNS_I686=1 there); elsewhere the test
// ends at the choice of the bridge.
class ScannerBridgeI686Test : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { qunsetenv("KVR_VTX5_FAULTS"); }

  void aLibraryOf32BitsIsCalledThroughThe32BitBridge_data() {
    QTest::addColumn<QString>("convention");
    QTest::newRow("stdcall") << "stdcall";
    QTest::newRow("cdecl") << "cdecl";
  }
  void aLibraryOf32BitsIsCalledThroughThe32BitBridge() {
    QFETCH(QString, convention);
    QTemporaryDir programFolder;
    QVERIFY(MakeProgramFolder(programFolder.path(), convention));

    BridgeHarness harness(QDir::toNativeSeparators(programFolder.path()).toStdString());

    QVERIFY(!harness.loaded.notice);
    QCOMPARE(QString::fromStdWString(harness.loaded.bridge.filename().wstring()),
             QStringLiteral("kvr-scanner-bridge-i686.exe"));
    if (qgetenv("KVR_WINE_RUNS_I686") != "1") {
      QSKIP("this Wine runs no 32-bit programs: the test ends at the choice of kvr-scanner-bridge-i686.exe");
    }
    if (!harness.scanner.Missing().isEmpty()) {
      QSKIP(qPrintable(harness.scanner.Missing()));
    }
    harness.scanner.SetMemory("4006381333931\n1234567\n");
    harness.Open();
    harness.link->ReadScanner();
    QVERIFY2(harness.prompts.Shown().empty(),
             qPrintable(harness.prompts.ShownTexts().join(QStringLiteral(" | "))));
    QCOMPARE(harness.Rows(), (QStringList{"2 Barcode(s) ausgelesen", "4006381333931", "1234567"}));
    harness.prompts.QueueAnswer(PromptAnswer::Yes);
    harness.link->ConfirmAndClearScanner();

    QCOMPARE(harness.scanner.Memory(), QByteArray());
    QCOMPARE(harness.Captions(), QStringList{"Gescannte Barcodes löschen?"});
    QCOMPARE(harness.logLines, QStringList{"Scanner-Bibliothek: 32 Bit, " + convention});
  }
};

QTEST_MAIN(ScannerBridgeI686Test)
#include "ScannerBridgeI686Test.moc"
