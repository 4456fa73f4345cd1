/*
 * Shows a task's state by polling its WorkProgress with a timer. Attach starts the polling and
 * Detach ends it, which must happen before the progress object goes away. Escape, the button and a
 * close request all end in reject, which only requests cancellation and leaves the window open.
 */
#include "ProgressWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "WorkProgress.h"

namespace {

constexpr int kRefreshMilliseconds = 100;
constexpr int kMinimumWidth = 480;

}  // namespace

ProgressWindow::ProgressWindow(WorkProgress& progress, QWidget* owner)
    : QDialog(owner), offersCancel_(progress.OffersCancel()) {
  setWindowTitle(progress.Caption());
  setWindowModality(Qt::WindowModal);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setMinimumWidth(kMinimumWidth);
  // A window does not inherit its owner's font, and the step should read like the main window.
  if (owner != nullptr) {
    setFont(owner->font());
  }

  auto* layout = new QVBoxLayout(this);
  step_ = new QLabel(this);
  step_->setWordWrap(true);
  layout->addWidget(step_);
  auto* busyBar = new QProgressBar(this);
  // An empty range makes Qt draw a busy indicator without a percentage.
  busyBar->setRange(0, 0);
  layout->addWidget(busyBar);
  if (offersCancel_) {
    cancelButton_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    // Keeps Enter from pressing the button and cancelling by accident.
    cancelButton_->setAutoDefault(false);
    layout->addWidget(cancelButton_, 0, Qt::AlignRight);
    connect(cancelButton_, &QPushButton::clicked, this, &ProgressWindow::reject);
  }

  connect(&refreshTimer_, &QTimer::timeout, this, &ProgressWindow::Refresh);
  Attach(progress);
}

bool ProgressWindow::Suits(const WorkProgress& progress) const {
  return windowTitle() == progress.Caption() && offersCancel_ == progress.OffersCancel();
}

void ProgressWindow::Attach(WorkProgress& progress) {
  progress_ = &progress;
  // Refreshed at once, or a window taken over would show the previous step until the first tick.
  Refresh();
  refreshTimer_.start(kRefreshMilliseconds);
}

void ProgressWindow::Detach() {
  refreshTimer_.stop();
  progress_ = nullptr;
}

void ProgressWindow::reject() {
  if (progress_ != nullptr && progress_->RequestCancel()) {
    Refresh();
  }
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  reject();
}

void ProgressWindow::Refresh() {
  if (progress_ == nullptr) {
    return;
  }
  const QString step = progress_->Step();
  if (step_->text() != step) {
    step_->setText(step);
  }
  if (cancelButton_ != nullptr) {
    // Disabled once the task has committed or a cancel is pending, when another click could change
    // nothing.
    cancelButton_->setEnabled(!progress_->Committed() && !progress_->CancelRequested());
  }
}
