/*
 * Raises real message boxes through QtUserPrompts and checks their German button texts, the plain
 * display of the message and the answer that a single key gives. A data row pairs a kind of box
 * with a key. Ask blocks until its box is closed, so a timer armed beforehand does the looking and
 * the typing from inside the box's event loop, and leaves its findings in a local record that is
 * compared once Ask has returned.
 */
#include <GermanToolkitTexts.h>
#include <QtUserPrompts.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>

// The data columns hold their values by metatype, so these types are declared before addColumn and
// QFETCH use them.
Q_DECLARE_METATYPE(PromptIcon)
Q_DECLARE_METATYPE(PromptButtons)
Q_DECLARE_METATYPE(PromptAnswer)

// The real boxes of the main window, shown with Qt's German texts installed
// and answered from the keyboard.
class GermanToolkitTest : public QObject {
  Q_OBJECT

 private:
  // Copies taken while the box is open, because the checks run after Ask has returned and must not
  // depend on the box still existing.
  struct BoxSeen {
    QString caption;
    QString text;
    QStringList buttonTexts;
    // Starts at something other than the expected PlainText, so a callback that did not run cannot
    // pass the format check.
    Qt::TextFormat format = Qt::AutoText;
    bool closedByTest = false;
  };

  GermanToolkitTexts toolkitTexts_;
  // Parent of the boxes, which is how the callback finds the open one, and context of the timer.
  QWidget owner_;

 private slots:
  // When this fails, Qt Test runs none of the rows, so a missing translation is reported once and
  // not as a series of wrong button texts.
  void initTestCase() { QVERIFY2(toolkitTexts_.Installed(), "qtbase_de.qm not found"); }

  void boxesSpeakGermanAndAnswerToGermanKeys_data() {
    QTest::addColumn<PromptIcon>("icon");
    QTest::addColumn<PromptButtons>("buttons");
    QTest::addColumn<QStringList>("buttonTexts");
    QTest::addColumn<int>("key");
    QTest::addColumn<PromptAnswer>("answer");

    // The letter after the ampersand is the button's mnemonic, which lets a plain J or N answer
    // the box.
    const QStringList yesNoCancel{QStringLiteral("&Ja"), QStringLiteral("&Nein"),
                                  QStringLiteral("Abbrechen")};
    QTest::newRow("question, J is Ja") << PromptIcon::Question << PromptButtons::YesNoCancel << yesNoCancel
                                       << int(Qt::Key_J) << PromptAnswer::Yes;
    QTest::newRow("question, N is Nein") << PromptIcon::Question << PromptButtons::YesNoCancel << yesNoCancel
                                         << int(Qt::Key_N) << PromptAnswer::No;
    QTest::newRow("warning question, Escape is Abbrechen")
        << PromptIcon::Warning << PromptButtons::YesNoCancel << yesNoCancel << int(Qt::Key_Escape)
        << PromptAnswer::Cancel;
    const QStringList yesNo{QStringLiteral("&Ja"), QStringLiteral("&Nein")};
    QTest::newRow("warning yes/no, J is Ja")
        << PromptIcon::Warning << PromptButtons::YesNo << yesNo << int(Qt::Key_J) << PromptAnswer::Yes;
    // Return presses the default button, so this row pins Nein as the default of a yes/no warning.
    QTest::newRow("warning yes/no, Enter is Nein")
        << PromptIcon::Warning << PromptButtons::YesNo << yesNo << int(Qt::Key_Return) << PromptAnswer::No;
    // There is no Cancel button here, so Escape has to end as No.
    QTest::newRow("warning yes/no, Escape is Nein")
        << PromptIcon::Warning << PromptButtons::YesNo << yesNo << int(Qt::Key_Escape) << PromptAnswer::No;
    QTest::newRow("error, Enter is OK")
        << PromptIcon::Error << PromptButtons::Ok << QStringList{QStringLiteral("OK")} << int(Qt::Key_Return)
        << PromptAnswer::Ok;
    QTest::newRow("information, Escape is OK")
        << PromptIcon::Information << PromptButtons::Ok << QStringList{QStringLiteral("OK")}
        << int(Qt::Key_Escape) << PromptAnswer::Ok;
  }

  void boxesSpeakGermanAndAnswerToGermanKeys() {
    QFETCH(PromptIcon, icon);
    QFETCH(PromptButtons, buttons);
    QFETCH(QStringList, buttonTexts);
    QFETCH(int, key);
    QFETCH(PromptAnswer, answer);
    // Markup in a text is shown as it is, never taken as markup.
    const Prompt prompt{icon, buttons, QStringLiteral("Scanner leeren"),
                        QStringLiteral("Möchten Sie den <b>Scanner</b> wirklich leeren?\r\nZweite Zeile"),
                        true};

    BoxSeen seen;
    // The zero delay just queues the callback; it runs once Ask has entered the box's event loop.
    // It has to be armed before Ask, which does not return while the box is open.
    QTimer::singleShot(0, &owner_, [this, key, &seen] {
      auto* box = owner_.findChild<QMessageBox*>();
      seen.caption = box->windowTitle();
      seen.text = box->text();
      seen.format = box->textFormat();
      for (const QAbstractButton* button : box->buttons()) {
        seen.buttonTexts.append(button->text());
      }
      QTest::keyClick(box, static_cast<Qt::Key>(key));
      // A key that reached no button would leave the box open for good.
      const QList<QAbstractButton*> boxButtons = box->buttons();
      // An animated click holds the button down for a moment before the box closes, so a pressed
      // button counts as an answer just as a hidden box does.
      const bool answered =
          !box->isVisible() || std::any_of(boxButtons.begin(), boxButtons.end(),
                                           [](const QAbstractButton* button) { return button->isDown(); });
      if (!answered) {
        seen.closedByTest = true;
        // Ends the box's event loop, so an ignored key becomes a failed check and not a hanging
        // test.
        box->done(QMessageBox::NoButton);
      }
    });
    QtUserPrompts prompts(&owner_);
    const PromptAnswer given = prompts.Ask(prompt);

    QVERIFY(!seen.closedByTest);
    QCOMPARE(given, answer);
    // Button order is not under test, so both lists are sorted before they are compared.
    seen.buttonTexts.sort();
    buttonTexts.sort();
    QCOMPARE(seen.buttonTexts, buttonTexts);
    QCOMPARE(seen.caption, QStringLiteral("Scanner leeren"));
    // The line break went in as \r\n and is expected as a bare \n, while the tags remain as
    // characters.
    QCOMPARE(seen.text, QStringLiteral("Möchten Sie den <b>Scanner</b> wirklich leeren?\nZweite Zeile"));
    QCOMPARE(seen.format, Qt::PlainText);
  }
};

QTEST_MAIN(GermanToolkitTest)
#include "GermanToolkitTest.moc"
