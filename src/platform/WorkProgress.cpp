/*
 * Shares the step text and the cancel state between the worker and the GUI thread. The state
 * leaves Open once at most, by an atomic exchange, so of a cancel and a commit that race just one
 * wins.
 */
#include "WorkProgress.h"

WorkProgress::WorkProgress(QString caption, QString step, Cancel cancel)
    : caption_(std::move(caption)), offersCancel_(cancel == Cancel::Offered), step_(std::move(step)) {}

QString WorkProgress::Step() const {
  const std::lock_guard lock(stepMutex_);
  return step_;
}

void WorkProgress::SetStep(QString step) {
  const std::lock_guard lock(stepMutex_);
  step_ = std::move(step);
}

bool WorkProgress::RequestCancel() {
  State open = State::Open;
  if (!offersCancel_ || !state_.compare_exchange_strong(open, State::Cancelled)) {
    return false;
  }
  // The wakeup runs under the mutex, so SetCancelWakeup waits for a running one to return. The
  // wakeup must not call SetCancelWakeup itself, or it would deadlock.
  const std::lock_guard lock(wakeupMutex_);
  if (wakeup_) {
    wakeup_();
  }
  return true;
}

void WorkProgress::SetCancelWakeup(std::function<void()> wakeup) {
  const std::lock_guard lock(wakeupMutex_);
  wakeup_ = std::move(wakeup);
}

bool WorkProgress::Commit() {
  State open = State::Open;
  // The second test lets a task commit again after its first commit.
  return state_.compare_exchange_strong(open, State::Committed) || state_.load() == State::Committed;
}
