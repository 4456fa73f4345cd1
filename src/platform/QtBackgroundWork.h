#pragma once

#include <QPointer>
#include <QTimer>
#include <chrono>

#include "BackgroundWork.h"
#include "ProgressWindow.h"

class QWidget;

// Runs the task on a thread of its own and waits in a local event loop: the
// window repaints, moves and resizes, its controls take no input and a close
// request is ignored, and a modal progress window shows the step once the task
// takes longer than showDelay. The next task of the same kind keeps that
// window; it closes once the event loop runs with no task.
class QtBackgroundWork final : public BackgroundWork {
 public:
  static constexpr std::chrono::milliseconds kShowDelay{500};

  explicit QtBackgroundWork(QWidget* window, std::chrono::milliseconds showDelay = kShowDelay);
  ~QtBackgroundWork() override;
  QtBackgroundWork(const QtBackgroundWork&) = delete;
  QtBackgroundWork& operator=(const QtBackgroundWork&) = delete;

  void Run(WorkProgress& progress, const std::function<void()>& task) override;

 private:
  ProgressWindow& WindowFor(WorkProgress& progress);

  QWidget* window_ = nullptr;
  std::chrono::milliseconds showDelay_;
  // Owned here unless the main window, its parent, went first.
  QPointer<ProgressWindow> progressWindow_;
  QTimer closeTimer_;
};
