/*
 * Runs AskSaveFileName against Qt's own file dialog and checks its German wording, its start
 * folder, its font size and its column widths. Both tests arm a zero timer first; its callback
 * runs in the dialog's event loop, copies what it finds into locals and rejects the dialog, which
 * lets the blocked call return for the comparisons.
 */
#include <GermanToolkitTexts.h>
#include <QtUserPrompts.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

// Qt's own save dialog, as it shows where the system offers none: German
// texts, the given folder and columns that are read whole. It is owned by a
// window with the main window's font.
class QtSaveDialogTest : public QObject {
  Q_OBJECT

 private:
  GermanToolkitTexts toolkitTexts_;
  // The dialog is looked up as a child of this window, and its font size is compared with this
  // window's.
  QWidget owner_;

 private slots:
  void initTestCase() {
    QVERIFY2(toolkitTexts_.Installed(), "qtbase_de.qm not found");
    owner_.setFont(QFont(QStringLiteral("Arial"), 11));
  }

  void theSaveDialogSpeaksGerman() {
    QString title;
    QString lookIn;
    QString saveButton;
    QStringList filters;
    // The locals can be captured by reference because the callback runs while AskSaveFileName is
    // still blocking this function.
    QTimer::singleShot(0, &owner_, [&] {
      auto* dialog = owner_.findChild<QFileDialog*>();
      title = dialog->windowTitle();
      // The label is found by the object name Qt gives it inside its own dialog; the tree view
      // below is found the same way.
      lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
      saveButton = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->text();
      filters = dialog->nameFilters();
      dialog->reject();
    });
    QtUserPrompts prompts(&owner_);

    QCOMPARE(prompts.AskSaveFileName(QDir::tempPath()), std::nullopt);
    QCOMPARE(title, QStringLiteral("Speichern unter"));
    QCOMPARE(lookIn, QStringLiteral("Suchen in:"));
    QCOMPARE(saveButton, QStringLiteral("S&peichern"));
    // The filter is compared as the dialog holds it, English wording included.
    QCOMPARE(filters, QStringList{QStringLiteral("Text Files(*.txt)")});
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
    // Differs from the expected 0, so the last check fails if the callback did not get this far.
    int sideways = -1;
    QTimer::singleShot(0, &owner_, [&] {
      auto* dialog = owner_.findChild<QFileDialog*>();
      auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      auto* model = qobject_cast<QFileSystemModel*>(view->model());
      // QFileSystemModel fills itself in the background. The wait keeps events running until the
      // folder and the file are both listed; widths taken earlier would be measured on an empty
      // view.
      QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
      shownFolder = dialog->directory().absolutePath();
      dialogFont = dialog->font();
      for (int column = 0; column < model->columnCount(); ++column) {
        widths.append(view->header()->sectionSize(column));
        // QTreeView makes sizeHintForColumn protected, while the base class has it public, hence
        // the call through a base reference.
        const QAbstractItemView& items = *view;
        // A column needs the larger of its widest cell and its heading: cells of 90 under a
        // heading of 120 need 120.
        needed.append(std::max(items.sizeHintForColumn(column), view->header()->sectionSizeHint(column)));
      }
      sideways = view->horizontalScrollBar()->maximum();
      dialog->reject();
    });
    QtUserPrompts prompts(&owner_);

    QCOMPARE(prompts.AskSaveFileName(folder.path()), std::nullopt);

    QCOMPARE(shownFolder, QDir(folder.path()).absolutePath());
    QCOMPARE(dialogFont.pointSizeF(), owner_.font().pointSizeF());
    // Also keeps the loop below from passing over an empty list.
    QCOMPARE(widths.size(), 4);
    for (int column = 0; column < widths.size(); ++column) {
      QVERIFY2(
          widths[column] >= needed[column],
          qPrintable(
              QStringLiteral("column %1: %2 of %3").arg(column).arg(widths[column]).arg(needed[column])));
    }
    // A scroll bar with a maximum of 0 has nowhere to go, so the columns fit side by side.
    QCOMPARE(sideways, 0);
  }
};

QTEST_MAIN(QtSaveDialogTest)
#include "QtSaveDialogTest.moc"
