#pragma once

#include <chrono>

#include "BackgroundWork.h"

class QWidget;

// Runs the task on a thread of its own and waits in a local event loop: the
// window repaints, moves and resizes, its controls take no input and a close
// request is ignored, and a modal progress window shows the step once the task
// takes longer than showDelay.
class QtBackgroundWork final : public BackgroundWork {
 public:
  static constexpr std::chrono::milliseconds kShowDelay{500};

  explicit QtBackgroundWork(QWidget* window, std::chrono::milliseconds showDelay = kShowDelay)
      : window_(window), showDelay_(showDelay) {}

  void Run(WorkProgress& progress, const std::function<void()>& task) override;

 private:
  QWidget* window_ = nullptr;
  std::chrono::milliseconds showDelay_;
};
