#include <QtUserPrompts.h>

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

// The real boxes and the real save dialog, owned by a window with the main
// window's font.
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

  // A folder and a text file listed: every column shows its heading and its
  // texts whole, side by side without scrolling.
  void theSaveDialogOpensInTheFolderWithEveryColumnWhole() {
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Ablage")));
    QFile file(folder.filePath(QStringLiteral("scans-0A1B2C.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("4001234\r\n");
    file.close();
    QString shownFolder;
    QFont dialogFont;
    QList<int> widths;
    QList<int> needed;
    int sideways = -1;
    QTimer::singleShot(0, &owner_, [&] {
      auto* dialog = owner_.findChild<QFileDialog*>();
      auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      auto* model = qobject_cast<QFileSystemModel*>(view->model());
      QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
      shownFolder = dialog->directory().absolutePath();
      dialogFont = dialog->font();
      for (int column = 0; column < model->columnCount(); ++column) {
        widths.append(view->header()->sectionSize(column));
        const QAbstractItemView& items = *view;
        needed.append(std::max(items.sizeHintForColumn(column), view->header()->sectionSizeHint(column)));
      }
      sideways = view->horizontalScrollBar()->maximum();
      dialog->reject();
    });
    QtUserPrompts prompts(&owner_);

    QCOMPARE(prompts.AskSaveFileName(folder.path()), std::nullopt);

    QCOMPARE(shownFolder, QDir(folder.path()).absolutePath());
    QCOMPARE(dialogFont.pointSizeF(), owner_.font().pointSizeF());
    QCOMPARE(widths.size(), 4);
    for (int column = 0; column < widths.size(); ++column) {
      QVERIFY2(
          widths[column] >= needed[column],
          qPrintable(
              QStringLiteral("column %1: %2 of %3").arg(column).arg(widths[column]).arg(needed[column])));
    }
    QCOMPARE(sideways, 0);
  }
};

QTEST_MAIN(QtUserPromptsTest)
#include "QtUserPromptsTest.moc"
