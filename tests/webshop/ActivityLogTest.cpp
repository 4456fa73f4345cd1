/*
 * Checks that a log built with Start and Append ends up in a QPlainTextEdit exactly as its text
 * reads. While a log lives the control may lag behind, so its content is awaited with
 * QTRY_COMPARE, which runs the event loop; once the log is destroyed the control must be complete
 * without further events. The log keeps "\r\n" breaks while the control reports "\n", so
 * comparisons convert between them. Odd breaks, overlong lines, the scroll position and the
 * conversion of raw bytes are covered too.
 */
#include <ActivityLog.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

class ActivityLogTest : public QObject {
  Q_OBJECT

 private slots:
  // The control catches up as soon as the event loop runs.
  void everyWriteReachesTheControl() {
    QPlainTextEdit control;
    control.setPlainText(QStringLiteral("previous operation\nsecond line"));
    ActivityLog log(&control);

    log.Start(QStringLiteral("Step 1: Auth to webshop [successful]"));
    QTRY_COMPARE(control.toPlainText(), QStringLiteral("Step 1: Auth to webshop [successful]"));

    log.Append(QStringLiteral("\r\n[url='x']"));
    log.Append(QStringLiteral("\r\nStep 5: checking response [error - http 403]\r\nerror:\r\nNo error"));
    const QString expected = QStringLiteral(
        "Step 1: Auth to webshop [successful]\r\n[url='x']\r\nStep 5: checking response [error - http "
        "403]\r\nerror:\r\nNo error");
    QCOMPARE(log.Text(), expected);
    QTRY_COMPARE(control.toPlainText().split(QLatin1Char('\n')), expected.split(QStringLiteral("\r\n")));
  }

  // An operation ends with its log; nothing of it waits for the event loop.
  void theControlIsUpToDateWhenTheLogEnds() {
    QPlainTextEdit control;
    control.setPlainText(QStringLiteral("previous operation"));
    {
      ActivityLog log(&control);
      log.Start(QStringLiteral("Step 1"));
      log.Append(QStringLiteral("\r\nStep 2"));
    }
    // QCOMPARE instead of QTRY_COMPARE: the event loop has not run since Start, so only the end of
    // the log's scope can have brought both lines to the control.
    QCOMPARE(control.toPlainText(), QStringLiteral("Step 1\nStep 2"));
    {
      ActivityLog log(&control);
      log.Start(QStringLiteral("Step 1"));
      QTRY_COMPARE(control.toPlainText(), QStringLiteral("Step 1"));
      log.Append(QStringLiteral("\r\nStep 2"));
    }
    QCOMPARE(control.toPlainText(), QStringLiteral("Step 1\nStep 2"));
  }

  void aNewOperationKeepsNothingOfTheLastLog() {
    QPlainTextEdit control;
    {
      ActivityLog first(&control);
      first.Start(QStringLiteral("Step 1"));
      first.Append(QStringLiteral("\r\nStep 2"));
    }

    ActivityLog second(&control);
    second.Start(QStringLiteral("Step 1 again"));

    QCOMPARE(second.Text(), QStringLiteral("Step 1 again"));
    QTRY_COMPARE(control.toPlainText(), QStringLiteral("Step 1 again"));
  }

  void appendingShowsWhatTheWholeTextWould_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("breaks inside a line") << QStringList{
        QStringLiteral("Step 1"),
        QStringLiteral("\r\nStep 5: checking response [error - http 403]\r\nerror:\r\nNo error")};
    // A CR or LF alone breaks the line just as "\r\n" does, so the middle piece shows as "[a",
    // "b", "c", an empty line and "d]".
    QTest::newRow("lone CR and LF in a body") << QStringList{
        QStringLiteral("Step 1"), QStringLiteral("\r\n[a\rb\nc\r\r\nd]"), QStringLiteral("\r\nStep 7")};
    // The CR ending one piece and the "\r\n" opening the next are two breaks, not one: "Step 1",
    // "[abc", an empty line and "next", four blocks.
    QTest::newRow("a line ending in CR")
        << QStringList{QStringLiteral("Step 1"), QStringLiteral("\r\n[abc\r"), QStringLiteral("\r\nnext")};
    QTest::newRow("empty lines") << QStringList{QString(), QStringLiteral("\r\n"), QString(),
                                                QStringLiteral("\r\n")};
    QTest::newRow("tabs and non-breaking spaces")
        << QStringList{QStringLiteral("a\tb"), QStringLiteral("\r\n c\u00A0d ")};
  }

  void appendingShowsWhatTheWholeTextWould() {
    QFETCH(QStringList, pieces);
    QPlainTextEdit appended;
    appended.setPlainText(QStringLiteral("previous operation"));
    QPlainTextEdit whole;

    {
      ActivityLog log(&appended);
      log.Start(pieces.front());
      QTRY_COMPARE(appended.toPlainText(), pieces.front());
      for (const QString& piece : pieces.mid(1)) {
        log.Append(piece);
        // Running events after each piece gives the control a chance to take the pieces one by
        // one; otherwise they could all arrive together when the log ends.
        QCoreApplication::processEvents();
      }
      QCOMPARE(log.Text(), pieces.join(QString()));
    }
    whole.setPlainText(pieces.join(QString()));

    QCOMPARE(appended.toPlainText(), whole.toPlainText());
    QCOMPARE(appended.blockCount(), whole.blockCount());
  }

  void theViewFollowsTheNewestLine() {
    QPlainTextEdit control;
    control.setFixedHeight(80);
    control.show();
    ActivityLog log(&control);
    const QScrollBar* scrollBar = control.verticalScrollBar();

    log.Start(QStringLiteral("Step 1: Auth to webshop [successful]"));
    for (int i = 1; i <= 40; ++i) {
      const QString line = QStringLiteral(" [%1]1234567 -> gültiger Scan (7-stellig) | Menge 1").arg(i);
      log.Append(QStringLiteral("\r\n") + line);
      QTRY_COMPARE(control.document()->lastBlock().text(), line);
      QCOMPARE(scrollBar->value(), scrollBar->maximum());
    }
    // Without a range to scroll, value and maximum would both be 0 and the comparison in the loop
    // would prove nothing.
    QVERIFY(scrollBar->maximum() > 0);

    log.Start(QStringLiteral("Step 1: Auth to webshop [successful]"));
    QTRY_COMPARE(control.blockCount(), 1);
    QCOMPARE(scrollBar->value(), 0);
  }

  // Only a line past the limit is cut; the others, and the breaks between
  // them, stay as they are.
  void aLongLineIsCutForShowing_data() {
    const qsizetype limit = ActivityLog::kMaxShownLineLength;
    const QString full(limit, QLatin1Char('x'));
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("shown");
    QTest::newRow("exactly the limit") << QStringLiteral("\r\n") + full << QStringLiteral("\r\n") + full;
    QTest::newRow("one more") << QStringLiteral("\r\n") + full + QLatin1Char('y')
                              << QStringLiteral("\r\n") + full +
                                     QStringLiteral(" … (1 Bytes nicht angezeigt)");
    // The first line has limit + 4 characters: "[" and limit - 1 of the x stay, the last x and
    // "abc" are the 4 counted. The third line loses only its "]". Breaks do not count and stay,
    // even the CR at the end.
    QTest::newRow("each line of a piece on its own")
        << QStringLiteral("\r\n[") + full + QStringLiteral("abc\r\nshort\n") + full + QStringLiteral("]\r")
        << QStringLiteral("\r\n[") + full.chopped(1) +
               QStringLiteral(" … (4 Bytes nicht angezeigt)\r\nshort\n") + full +
               QStringLiteral(" … (1 Bytes nicht angezeigt)\r");
    // The emoji takes two UTF-16 units and would be torn apart by a cut at the limit, so the cut
    // moves before it and leaves out 3 units, two for the emoji and one for the z. With no break
    // in front, this piece continues the line "Step 1" in the test, which shows that the length is
    // counted from the start of the piece.
    QTest::newRow("a character is not split")
        << QString(limit - 1, QLatin1Char('x')) + QStringLiteral("\U0001F600z")
        << QString(limit - 1, QLatin1Char('x')) + QStringLiteral(" … (3 Bytes nicht angezeigt)");
    QTest::newRow("many short lines stay")
        << QStringLiteral("\r\nab").repeated(limit) << QStringLiteral("\r\nab").repeated(limit);
  }

  void aLongLineIsCutForShowing() {
    QFETCH(QString, piece);
    QFETCH(QString, shown);
    QPlainTextEdit control;
    {
      ActivityLog log(&control);
      log.Start(QStringLiteral("Step 1"));
      log.Append(piece);
      QCOMPARE(log.Text(), QStringLiteral("Step 1") + shown);
    }
    // "\r\n" must be replaced first, or its CR would become a break of its own. The replacing
    // works on a copy because it changes the string in place and shown is needed again below.
    QCOMPARE(control.toPlainText(),
             QStringLiteral("Step 1") + QString(shown)
                                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                            .replace(QLatin1Char('\r'), QLatin1Char('\n')));

    ActivityLog restarted(&control);
    restarted.Start(piece);
    QCOMPARE(restarted.Text(), shown);
  }

  void displayText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("utf-8 shows byte by byte") << QByteArray("Ung\xC3\xBCltig") << QStringLiteral("UngÃ¼ltig");
    // The length is passed because QByteArray would otherwise stop at the NUL itself.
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
