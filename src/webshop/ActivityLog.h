#pragma once

#include <QByteArrayView>
#include <QString>

class QPlainTextEdit;

// The progress report of the running web shop operation. Start replaces the
// control's text, Append adds to its end; after each write the control shows
// the newest line. Text() keeps the lines exactly, "\r\n" included.
class ActivityLog {
 public:
  // The control may be null: the text is then only kept.
  explicit ActivityLog(QPlainTextEdit* control);

  // The log becomes exactly this line; nothing of an earlier log remains.
  void Start(const QString& line);
  // Later lines bring their own leading "\r\n".
  void Append(const QString& line);
  const QString& Text() const { return text_; }

 private:
  void ShowNewestLine();

  QPlainTextEdit* control_ = nullptr;
  QString text_;
};

// The line that ends an operation the user cancelled.
inline QString CancelledLine() { return QStringLiteral("\r\nCancelled by the user"); }

// Bytes from the wire or the transfer library as the log shows them: one
// character per byte of the ANSI code page, ending at the first NUL byte.
QString DisplayText(QByteArrayView bytes);
