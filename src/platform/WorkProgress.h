#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

// What one long task shows while it runs, and the user's wish to cancel it.
// The task reports from its worker thread; the progress window reads on the
// GUI thread.
class WorkProgress {
 public:
  enum class Cancel { NotOffered, Offered };

  WorkProgress(QString caption, QString step, Cancel cancel);

  const QString& Caption() const { return caption_; }
  bool OffersCancel() const { return offersCancel_; }

  QString Step() const;
  void SetStep(QString step);

  // The user's cancel: taken only while the task has not committed itself.
  bool RequestCancel();
  // Called by the task right before a step that cannot be taken back (an
  // order leaving for the shop). False when the user cancelled first: the
  // task must then stop.
  bool Commit();
  bool CancelRequested() const { return state_.load() == State::Cancelled; }
  bool Committed() const { return state_.load() == State::Committed; }

  // A task that sleeps until something else happens sets this to be woken by
  // the cancel at once; it runs on the cancelling thread, right after the
  // cancel was taken. The task clears it (an empty function) before whatever
  // it wakes goes away.
  void SetCancelWakeup(std::function<void()> wakeup);

 private:
  enum class State { Open, Cancelled, Committed };

  const QString caption_;
  const bool offersCancel_;
  std::atomic<State> state_{State::Open};
  mutable std::mutex stepMutex_;
  QString step_;
  std::mutex wakeupMutex_;
  std::function<void()> wakeup_;
};
