/*
 * Opens real message boxes through QtUserPrompts and checks that the text takes the owner window's
 * font and that a prompt with noDefault ignores Enter. A zero timer, armed before the blocking
 * Ask, inspects the box from within its event loop and closes it. Without that last step Ask would
 * not return.
 */
#include <QtUserPrompts.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The real boxes, owned by a window with the main window's font.
class QtUserPromptsTest : public QObject {
  Q_OBJECT

 private:
  QWidget owner_;

 private slots:
  void initTestCase() { owner_.setFont(QFont(QStringLiteral("Arial"), 11)); }

  void aBoxReadsInTheWindowsFont() {
    QFont textFont;
    QTimer::singleShot(0, &owner_, [&] {
      auto* box = owner_.findChild<QMessageBox*>();
      // QMessageBox gives its text label this object name; the font is read from the label itself,
      // since it can differ from the box's.
      textFont = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->font();
      // Just ends the box; the answer is not looked at in this test.
      box->done(QMessageBox::Ok);
    });
    QtUserPrompts prompts(&owner_);

    prompts.Ask(Prompt{PromptIcon::Error, PromptButtons::Ok, QStringLiteral("Kein Applikationskey"),
                       QStringLiteral("Dieser Installation fehlt der Zugangsschlüssel."), true});

    QCOMPARE(textFont.family(), owner_.font().family());
    QCOMPARE(textFont.pointSizeF(), owner_.font().pointSizeF());
  }

  // A choice that cannot be taken back is made with a click: Enter and the
  // buttons' own words answer nothing by themselves.
  void aBoxWithoutADefaultTakesNoEnter() {
    QStringList labels;
    bool openAfterEnter = false;
    QTimer::singleShot(0, &owner_, [&] {
      auto* box = owner_.findChild<QMessageBox*>();
      // Whatever the box does once it is up is done by then.
      QTest::qWait(50);
      for (QAbstractButton* button : box->buttons()) {
        labels.append(button->text());
      }
      QTest::keyClick(box, Qt::Key_Return);
      QTest::keyClick(box, Qt::Key_Enter);
      // A focused button handles Return itself before the box sees it, so the key is also sent to
      // the focused widget and not just to the box.
      QTest::keyClick(box->focusWidget(), Qt::Key_Return);
      // Has to be read before the click below, which closes the box.
      openAfterEnter = box->isVisible();
      // Clicking the standard button No, here labelled "Erneut senden", also shows that a custom
      // label leaves the answer's meaning unchanged.
      box->button(QMessageBox::No)->click();
    });
    QtUserPrompts prompts(&owner_);

    const PromptAnswer answer = prompts.Ask(Prompt{.icon = PromptIcon::Question,
                                                   .buttons = PromptButtons::YesNoCancel,
                                                   .caption = QStringLiteral("Bereits übertragen"),
                                                   .text = QStringLiteral("Löschen oder erneut senden?"),
                                                   .topmost = true,
                                                   .yesLabel = QStringLiteral("Scanner löschen"),
                                                   .noLabel = QStringLiteral("Erneut senden"),
                                                   .noDefault = true});

    QVERIFY(openAfterEnter);
    QCOMPARE(answer, PromptAnswer::No);
    // The third label, Cancel, is counted but not compared, since no German texts are installed
    // here and its wording comes from the toolkit.
    QCOMPARE(labels.size(), 3);
    QVERIFY(labels.contains(QStringLiteral("Scanner löschen")));
    QVERIFY(labels.contains(QStringLiteral("Erneut senden")));
  }
};

QTEST_MAIN(QtUserPromptsTest)
#include "QtUserPromptsTest.moc"
