#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

// The progress report of the running web shop operation. Start replaces the
// control's text, Append adds to its end. Text() keeps the lines exactly,
// "\r\n" included, except that a line longer than kMaxShownLineLength is cut
// there and followed by NotShownNote: a shop's answer of megabytes on one
// line would otherwise take the control seconds and gigabytes to lay out.
// Each piece is cut line by line on its own; every piece the program writes
// begins with its line break.
//
// The control catches up with the log when the event loop next runs, which
// is also the first moment anybody can see it: while the operation waits for
// the shop, or when it shows a box or ends. So the lines of a large upload
// are laid into the control while its request is already on the way. The
// control then shows its newest line; when the log ends it is up to date.
class ActivityLog {
 public:
  // Characters of one line; from the wire, one character per byte.
  static constexpr qsizetype kMaxShownLineLength = 64 * 1024;

  // The control may be null: the text is then only kept.
  explicit ActivityLog(QPlainTextEdit* control);
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // The log becomes exactly this line; nothing of an earlier log remains.
  void Start(const QString& line);
  // Later lines bring their own leading "\r\n".
  void Append(const QString& line);
  const QString& Text() const { return text_; }

 private:
  void ShowSoon();
  // Brings the control up to date and scrolls it to the newest line.
  void Show();

  QPlainTextEdit* control_ = nullptr;
  QString text_;
  QString unshown_;            // the end of the log the control does not have yet
  bool replaceShown_ = false;  // the control's text is to be replaced, not added to
  QTimer showTimer_;
};

// The line that ends an operation the user cancelled.
inline QString CancelledLine() { return QStringLiteral("\r\nCancelled by the user"); }

// What follows a text cut for showing: " … (N Bytes nicht angezeigt)".
QString NotShownNote(qsizetype bytes);

// Bytes from the wire or the transfer library as the log shows them: one
// character per byte of the ANSI code page, ending at the first NUL byte.
QString DisplayText(QByteArrayView bytes);
