/*
 * Measures sample texts in the view's own font and sets the column widths from them. The dialog's
 * font must therefore be set before MakeColumnsReadable is called. Qt's inner widgets are found by
 * object name, and one that is not found is skipped.
 */
#include "SaveDialogColumns.h"

#include <QAbstractFileIconProvider>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace {

enum Column { kSize = 1, kType = 2, kDate = 3 };

// What the file system model shows in each column for the dialog's filter.
QStringList SampleTexts(const QFileDialog& dialog, int column) {
  const QLocale locale = QLocale::system();
  switch (column) {
    case kSize: {
      // The loop yields 1023 bytes, then 1023 * 1024 + 1013 = 1048565, just under 1 MiB, and
      // likewise the values just under 1 GiB and 1 TiB.
      QStringList sizes;
      // The widest figure of each unit.
      for (qint64 bytes = 1023; bytes < (qint64{1} << 40); bytes = bytes * 1024 + 1013) {
        sizes.append(locale.formattedDataSize(bytes));
      }
      return sizes;
    }
    case kType:
      return {QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment(),
              // Any folder but a root, which counts as a drive.
              dialog.iconProvider()->type(QFileInfo(QDir::tempPath()))};
    case kDate:
      // Day, month, hour and minute all have two digits here, which gives a long text even in
      // formats without leading zeros.
      return {locale.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat)};
    default:
      return {};
  }
}

}  // namespace

void MakeColumnsReadable(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) {
    return;
  }
  QHeaderView* header = view->header();
  const QFontMetrics metrics(view->font());
  // With a focus margin of 2 this is 2 * (2 + 1) = 6 pixels plus one average character.
  const int padding = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) +
                      metrics.averageCharWidth();
  // Column 0 keeps its present width and just counts towards the total.
  int total = header->sectionSize(0);
  for (const int column : {kSize, kType, kDate}) {
    int width = header->sectionSizeHint(column);
    for (const QString& text : SampleTexts(dialog, column)) {
      width = std::max(width, metrics.horizontalAdvance(text) + padding);
    }
    header->resizeSection(column, width);
    total += width;
  }
  // Without room for the frame and the vertical scroll bar, the last column would be partly cut
  // off.
  view->setMinimumWidth(total + 2 * view->frameWidth() +
                        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view));

  if (auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"))) {
    sidebar->setMinimumWidth(sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth());
  }
}
