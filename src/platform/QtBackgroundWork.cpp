/*
 * Keeps the GUI thread in a nested event loop while a worker thread runs the task. Run gets a
 * progress window from WindowFor, locks the main window's controls, starts the worker and leaves
 * the loop when the thread finishes. The progress window outlives Run: a zero-interval timer
 * deletes it once control is back in an event loop, so a task started before then can take it
 * over.
 */
#include "QtBackgroundWork.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

// While a task runs, the window's controls take no input and the window does
// not close: the handler that waits still owns them.
class InputLock final : public QObject {
 public:
  explicit InputLock(QWidget& window) : window_(window), focus_(QApplication::focusWidget()) {
    // Qt disables the descendants along with a direct child. Children that are already disabled
    // are not recorded, so the destructor does not enable what someone else had switched off.
    for (QWidget* child : window_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isWindow() && child->isEnabled()) {
        child->setEnabled(false);
        disabled_.emplace_back(child);
      }
    }
    window_.installEventFilter(this);
  }

  ~InputLock() override {
    window_.removeEventFilter(this);
    for (const QPointer<QWidget>& child : disabled_) {
      if (child) {
        child->setEnabled(true);
      }
    }
    // The focus comes last because a disabled widget cannot take it.
    if (focus_ && focus_->isEnabled()) {
      focus_->setFocus();
    }
  }

  InputLock(const InputLock&) = delete;
  InputLock& operator=(const InputLock&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  QWidget& window_;
  QPointer<QWidget> focus_;
  std::vector<QPointer<QWidget>> disabled_;
};

}  // namespace

QtBackgroundWork::QtBackgroundWork(QWidget* window, std::chrono::milliseconds showDelay)
    : window_(window), showDelay_(showDelay) {
  closeTimer_.setSingleShot(true);
  closeTimer_.setInterval(0);
  QObject::connect(&closeTimer_, &QTimer::timeout, [this] { delete progressWindow_.data(); });
}

QtBackgroundWork::~QtBackgroundWork() { delete progressWindow_.data(); }

// The steps of one operation follow each other without the event loop running
// in between; a window that closed and opened again for each would flicker.
ProgressWindow& QtBackgroundWork::WindowFor(WorkProgress& progress) {
  // A close left pending by the previous Run would otherwise fire inside the new loop and delete
  // the window in use.
  closeTimer_.stop();
  if (progressWindow_ && progressWindow_->Suits(progress)) {
    progressWindow_->Attach(progress);
  } else {
    delete progressWindow_.data();
    progressWindow_ = new ProgressWindow(progress, window_);
  }
  return *progressWindow_;
}

void QtBackgroundWork::Run(WorkProgress& progress, const std::function<void()>& task) {
  ProgressWindow& progressWindow = WindowFor(progress);
  const InputLock lock(*window_);
  QTimer showTimer;
  showTimer.setSingleShot(true);
  QObject::connect(&showTimer, &QTimer::timeout, &progressWindow, &QWidget::show);
  if (!progressWindow.isVisible()) {
    showTimer.start(showDelay_);
  }

  QEventLoop loop;
  const std::unique_ptr<QThread> worker(QThread::create(task));
  // The loop lives on the GUI thread, so quit arrives there as a queued call. A task that ends
  // before exec() starts therefore still ends the loop.
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec();
  // The finished signal comes shortly before the thread has really ended, and a QThread must not
  // be destroyed while it runs.
  worker->wait();
  // progress belongs to the caller and may be gone before the progress window is.
  progressWindow.Detach();
  closeTimer_.start();
}
