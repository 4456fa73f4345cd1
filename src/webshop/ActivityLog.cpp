#include "ActivityLog.h"

#include <AnsiCodePage.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

ActivityLog::ActivityLog(QPlainTextEdit* control) : control_(control) {}

void ActivityLog::Start(const QString& line) {
  text_ = line;
  if (control_ != nullptr) {
    control_->setPlainText(line);
    // The control is read-only; an undo history would only hold a copy of the log.
    control_->document()->setUndoRedoEnabled(false);
    ShowNewestLine();
  }
}

void ActivityLog::Append(const QString& line) {
  text_ += line;
  if (control_ != nullptr) {
    // Inserted at the end rather than setting the whole text anew, so that a
    // long log costs time in proportion to its length. Every later line
    // begins with "\r\n", so a "\r" at the end of one never pairs with the
    // next: the control breaks the lines as it would for the whole text.
    QTextCursor end(control_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(line);
    ShowNewestLine();
  }
}

void ActivityLog::ShowNewestLine() {
  QScrollBar* scrollBar = control_->verticalScrollBar();
  scrollBar->setValue(scrollBar->maximum());
}

QString DisplayText(QByteArrayView bytes) { return ansi::ToUnicode(bytes); }
