#pragma once

#include <functional>

#include "WorkProgress.h"

// Runs one blocking step (a transfer, a sequence of scanner library calls) off
// the GUI thread while the handler that needs it waits, so that a handler
// still reads top to bottom and the window never freezes. The task must not
// touch any widget; it reports through progress only.
class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;
  // Returns when the task has ended.
  virtual void Run(WorkProgress& progress, const std::function<void()>& task) = 0;
};
