#pragma once

#include <UserPrompts.h>

#include <QString>
#include <functional>

class WorkProgress;

// A scanner library that runs apart from the window. The window lets it watch
// each task of library calls, so that the task's cancel can end a call that
// hangs, and shows what it reports: a box for each hang or crash, and its
// bitness once in the activity log. Everything here runs on the GUI thread;
// reports wait until the task that made them has ended.
class ScannerLibraryWatch {
 public:
  virtual ~ScannerLibraryWatch() = default;

  virtual void ReportTo(std::function<void(const Prompt&)> box,
                        std::function<void(const QString&)> logLine) = 0;
  virtual void TaskBegins(WorkProgress& progress) = 0;
  virtual void TaskEnded(WorkProgress& progress) = 0;
};
