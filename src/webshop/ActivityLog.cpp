#include "ActivityLog.h"

#include <AnsiCodePage.h>

#include <QPlainTextEdit>

ActivityLog::ActivityLog(QPlainTextEdit* control) : control_(control) {}

void ActivityLog::Start(const QString& line) {
  text_ = line;
  Show();
}

void ActivityLog::Append(const QString& line) {
  text_ += line;
  Show();
}

void ActivityLog::Show() {
  if (control_ != nullptr) {
    control_->setPlainText(text_);
  }
}

QString DisplayText(QByteArrayView bytes) { return ansi::ToUnicode(bytes); }
