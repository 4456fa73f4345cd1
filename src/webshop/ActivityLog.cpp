#include "ActivityLog.h"

#include <AnsiCodePage.h>

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

namespace {

bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

QString WithLongLinesCut(const QString& piece) {
  const qsizetype limit = ActivityLog::kMaxShownLineLength;
  if (piece.size() <= limit) {
    return piece;
  }
  const QStringView text(piece);
  QString shown;
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype end = at;
    while (end < text.size() && !IsLineBreak(text[end])) {
      ++end;
    }
    if (end - at <= limit) {
      shown += text.sliced(at, end - at);
    } else {
      const qsizetype cut = text[at + limit - 1].isHighSurrogate() ? limit - 1 : limit;
      shown += text.sliced(at, cut);
      shown += NotShownNote(end - at - cut);
    }
    at = end;
    while (at < text.size() && IsLineBreak(text[at])) {
      shown += text[at++];
    }
  }
  return shown;
}

}  // namespace

ActivityLog::ActivityLog(QPlainTextEdit* control) : control_(control) {
  showTimer_.setSingleShot(true);
  showTimer_.setInterval(0);
  QObject::connect(&showTimer_, &QTimer::timeout, &showTimer_, [this] { Show(); });
}

ActivityLog::~ActivityLog() { Show(); }

void ActivityLog::Start(const QString& line) {
  text_ = WithLongLinesCut(line);
  unshown_ = text_;
  replaceShown_ = true;
  ShowSoon();
}

void ActivityLog::Append(const QString& line) {
  const QString shown = WithLongLinesCut(line);
  text_ += shown;
  unshown_ += shown;
  ShowSoon();
}

void ActivityLog::ShowSoon() {
  if (control_ != nullptr && !showTimer_.isActive()) {
    showTimer_.start();
  }
}

void ActivityLog::Show() {
  showTimer_.stop();
  if (control_ == nullptr || (unshown_.isEmpty() && !replaceShown_)) {
    return;
  }
  if (replaceShown_) {
    control_->setPlainText(unshown_);
    // The control is read-only; an undo history would only hold a copy of the log.
    control_->document()->setUndoRedoEnabled(false);
  } else {
    // Added at the end rather than setting the whole text anew, so that a
    // long log costs time in proportion to its length. Every later line
    // begins with "\r\n", so a "\r" at the end of one never pairs with the
    // next: the control breaks the lines as it would for the whole text.
    //
    // Laid out is only what is painted. Left to themselves, the cursor would
    // lay out the line it ends on and the layout the line before the new
    // ones, which for the request body of ten thousand barcodes is half a
    // megabyte in one line. Within an edit block the cursor waits, and the
    // layout's signals are given on its behalf.
    QAbstractTextDocumentLayout* layout = control_->document()->documentLayout();
    QTextCursor end(control_->document());
    {
      const QSignalBlocker quietLayout(layout);
      end.beginEditBlock();
      end.movePosition(QTextCursor::End);
      end.insertText(unshown_);
      end.endEditBlock();
    }
    emit layout->documentSizeChanged(layout->documentSize());
    emit layout->update();
  }
  unshown_.clear();
  replaceShown_ = false;
  QScrollBar* scrollBar = control_->verticalScrollBar();
  scrollBar->setValue(scrollBar->maximum());
}

QString NotShownNote(qsizetype bytes) { return QStringLiteral(" … (%1 Bytes nicht angezeigt)").arg(bytes); }

QString DisplayText(QByteArrayView bytes) { return ansi::ToUnicode(bytes); }
