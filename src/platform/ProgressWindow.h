#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class WorkProgress;

// The modal window of a running task: its caption, its current step, a busy
// bar and, when the task offers it, "Abbrechen". It never closes itself;
// Escape and a close request mean cancel. The next task of the same kind may
// take it over, so that an operation of several steps shows one window.
class ProgressWindow final : public QDialog {
  Q_OBJECT

 public:
  ProgressWindow(WorkProgress& progress, QWidget* owner);

  // True when it looks as a window for progress would: same caption, same offer to cancel.
  bool Suits(const WorkProgress& progress) const;
  // Shows progress from now on.
  void Attach(WorkProgress& progress);
  // The task has ended and its progress may go: nothing is read from it any more.
  void Detach();

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Refresh();

  WorkProgress* progress_ = nullptr;
  const bool offersCancel_;
  QLabel* step_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer refreshTimer_;
};
