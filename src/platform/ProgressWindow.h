#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class WorkProgress;

// The modal window of a running task: its caption, its current step, a busy
// bar and, when the task offers it, "Abbrechen". It never closes itself;
// Escape and a close request mean cancel.
class ProgressWindow final : public QDialog {
  Q_OBJECT

 public:
  ProgressWindow(WorkProgress& progress, QWidget* owner);

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Refresh();

  WorkProgress& progress_;
  QLabel* step_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer refreshTimer_;
};
