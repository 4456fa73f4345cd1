#include <QtUserPrompts.h>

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
      textFont = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->font();
      box->done(QMessageBox::Ok);
    });
    QtUserPrompts prompts(&owner_);

    prompts.Ask(Prompt{PromptIcon::Error, PromptButtons::Ok, QStringLiteral("Kein Applikationskey"),
                       QStringLiteral("Dieser Installation fehlt der Zugangsschlüssel."), true});

    QCOMPARE(textFont.family(), owner_.font().family());
    QCOMPARE(textFont.pointSizeF(), owner_.font().pointSizeF());
  }
};

QTEST_MAIN(QtUserPromptsTest)
#include "QtUserPromptsTest.moc"
