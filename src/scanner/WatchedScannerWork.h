#pragma once

#include <BackgroundWork.h>

#include "ScannerLibraryWatch.h"

// The window's background work for the scanner link, with every task watched
// by the scanner library.
class WatchedScannerWork final : public BackgroundWork {
 public:
  WatchedScannerWork(BackgroundWork& work, ScannerLibraryWatch& watch) : work_(work), watch_(watch) {}

  void Run(WorkProgress& progress, const std::function<void()>& task) override {
    watch_.TaskBegins(progress);
    work_.Run(progress, task);
    watch_.TaskEnded(progress);
  }

 private:
  BackgroundWork& work_;
  ScannerLibraryWatch& watch_;
};
