#include <ActivityLog.h>

#include <QPlainTextEdit>
#include <QTest>

class ActivityLogTest : public QObject {
  Q_OBJECT

 private slots:
  void everyWriteShowsTheWholeLog() {
    QPlainTextEdit control;
    control.setPlainText(QStringLiteral("previous operation\nsecond line"));
    ActivityLog log(&control);

    log.Start(QStringLiteral("Step 1: Auth to webshop [successful]"));
    QCOMPARE(control.toPlainText(), QStringLiteral("Step 1: Auth to webshop [successful]"));

    log.Append(QStringLiteral("\r\n[url='x']"));
    log.Append(QStringLiteral("\r\nStep 5: checking response [error - http 403]\r\nerror:\r\nNo error"));
    const QString expected = QStringLiteral(
        "Step 1: Auth to webshop [successful]\r\n[url='x']\r\nStep 5: checking response [error - http "
        "403]\r\nerror:\r\nNo error");
    QCOMPARE(log.Text(), expected);
    QCOMPARE(control.toPlainText().split(QLatin1Char('\n')), expected.split(QStringLiteral("\r\n")));
  }

  void aNewOperationKeepsNothingOfTheLastLog() {
    QPlainTextEdit control;
    ActivityLog first(&control);
    first.Start(QStringLiteral("Step 1"));
    first.Append(QStringLiteral("\r\nStep 2"));

    ActivityLog second(&control);
    second.Start(QStringLiteral("Step 1 again"));

    QCOMPARE(second.Text(), QStringLiteral("Step 1 again"));
    QCOMPARE(control.toPlainText(), QStringLiteral("Step 1 again"));
  }

  void displayText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("utf-8 shows byte by byte") << QByteArray("Ung\xC3\xBCltig") << QStringLiteral("UngÃ¼ltig");
    QTest::newRow("ends at NUL") << QByteArray("abc\0def", 7) << QStringLiteral("abc");
    QTest::newRow("euro sign byte") << QByteArray("\x80") << QStringLiteral("€");
  }

  void displayText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(DisplayText(bytes), shown);
  }
};

QTEST_MAIN(ActivityLogTest)
#include "ActivityLogTest.moc"
