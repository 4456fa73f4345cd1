/*
 * Checks that QtBackgroundWork runs a task on another thread while the GUI stays responsive, and
 * that WorkProgress settles whether a cancel or a commit wins. Run returns only after the task has
 * ended but keeps handling GUI events, so timers started beforehand play the user: they look for
 * the progress window, press its controls and release the task through an atomic flag. Plain
 * variables suffice for what only the GUI thread touches, and the results are verified after Run.
 */
#include <QtBackgroundWork.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A task that ends when the GUI thread lets it, or after a generous bound so
// that a broken run fails instead of hanging.
void WaitFor(const std::atomic<bool>& release) {
  // On giving up, the flag is still false, so the checks after Run fail.
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (!release.load() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(5ms);
  }
}

QWidget* ShownWindow(const QString& caption) {
  // Hidden windows are skipped, so nullptr means that the user sees no such window, even if the
  // object exists.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == caption) {
      return widget;
    }
  }
  return nullptr;
}

QPushButton* CancelButton(QWidget* progressWindow) {
  for (auto* button : progressWindow->findChildren<QPushButton*>()) {
    // Returns nullptr when there is no such button, which the test without a cancel relies on.
    if (button->text() == QStringLiteral("Abbrechen")) {
      return button;
    }
  }
  return nullptr;
}

QString ShownStep(QWidget* progressWindow) {
  // Takes the first label found to be the step, so a label placed before it in the progress window
  // would break the tests.
  const auto labels = progressWindow->findChildren<QLabel*>();
  return labels.isEmpty() ? QString() : labels.front()->text();
}

constexpr char kCaption[] = "Verbindung zum Webshop";

}  // namespace

class BackgroundWorkTest : public QObject {
  Q_OBJECT

 private:
  // Has one enabled and one disabled button, to tell restoring the earlier state from simply
  // enabling everything.
  struct Window {
    Window() {
      disabledBefore->setEnabled(false);
      window.show();
    }
    QWidget window;
    QPushButton* enabledBefore = new QPushButton(QStringLiteral("Senden"), &window);
    QPushButton* disabledBefore = new QPushButton(QStringLiteral("Leeren"), &window);
    QtBackgroundWork work{&window, 100ms};
  };

 private slots:
  void theTaskRunsElsewhileTheWindowStaysLive() {
    Window setup;
    WorkProgress progress(QString::fromUtf8(kCaption), QStringLiteral("Anmeldung"),
                          WorkProgress::Cancel::Offered);
    std::atomic<bool> release{false};
    Qt::HANDLE taskThread = nullptr;
    bool controlsLockedMeanwhile = false;
    bool closeRefused = false;

    // Fires only when Run handles events. If Run blocked the GUI thread, nothing would set release
    // and the task would end by its time limit.
    QTimer::singleShot(0, [&] {
      controlsLockedMeanwhile = !setup.enabledBefore->isEnabled() && !setup.disabledBefore->isEnabled();
      // close() returns false when the window refuses; the window must also still be visible.
      closeRefused = !setup.window.close() && setup.window.isVisible();
      release = true;
    });
    setup.work.Run(progress, [&] {
      taskThread = QThread::currentThreadId();
      WaitFor(release);
    });

    QVERIFY(release.load());  // only the GUI thread's timer ends the task
    QVERIFY(taskThread != QThread::currentThreadId());
    QVERIFY(controlsLockedMeanwhile);
    QVERIFY(closeRefused);
    // Each control is back in its earlier state, and the window may be closed again.
    QVERIFY(setup.enabledBefore->isEnabled());
    QVERIFY(!setup.disabledBefore->isEnabled());
    QVERIFY(setup.window.close());
  }

  void theProgressWindowShowsTheStepOnlyWhenTheTaskTakesLong() {
    Window setup;
    WorkProgress progress(QString::fromUtf8(kCaption), QStringLiteral("Anmeldung beim Webshop"),
                          WorkProgress::Cancel::Offered);
    std::atomic<bool> release{false};
    bool hiddenAtFirst = false;
    QString firstStep;
    QString laterStep;

    // Fires as soon as Run handles events, before a delayed window may appear.
    QTimer::singleShot(0, [&] { hiddenAtFirst = ShownWindow(QString::fromUtf8(kCaption)) == nullptr; });
    auto* poll = new QTimer(&setup.window);
    connect(poll, &QTimer::timeout, [&] {
      QWidget* shown = ShownWindow(QString::fromUtf8(kCaption));
      if (shown == nullptr) {
        return;
      }
      // Works over at least two ticks: the first that sees the window notes the step and changes
      // it, and a later one that sees the changed label lets the task end. If the label never
      // changed, laterStep would stay empty.
      if (firstStep.isEmpty()) {
        firstStep = ShownStep(shown);
        progress.SetStep(QStringLiteral("Warten auf die Antwort"));
      } else if (ShownStep(shown) != firstStep) {
        laterStep = ShownStep(shown);
        release = true;
      }
    });
    poll->start(20);
    setup.work.Run(progress, [&] { WaitFor(release); });
    poll->stop();

    QVERIFY(hiddenAtFirst);
    QCOMPARE(firstStep, QStringLiteral("Anmeldung beim Webshop"));
    QCOMPARE(laterStep, QStringLiteral("Warten auf die Antwort"));
    // Retried, because the window may need further events after Run to disappear.
    QTRY_COMPARE(ShownWindow(QString::fromUtf8(kCaption)), nullptr);
  }

  // A login and the request after it: the window stays up between the two
  // steps instead of closing and coming back half a second later.
  void theStepsOfOneOperationShareOneWindow() {
    Window setup;
    WorkProgress progress(QString::fromUtf8(kCaption), QStringLiteral("Anmeldung"),
                          WorkProgress::Cancel::Offered);
    std::atomic<bool> firstReleased{false};
    std::atomic<bool> secondReleased{false};
    // Becomes null if the window is destroyed, so a new window at the same address cannot pass for
    // the old one.
    QPointer<QWidget> firstWindow;
    QWidget* atSecondStart = nullptr;
    bool secondStarted = false;

    auto* poll = new QTimer(&setup.window);
    connect(poll, &QTimer::timeout, [&] {
      QWidget* shown = ShownWindow(QString::fromUtf8(kCaption));
      // One timer serves both runs. The first task is held until the window is up; in the second
      // run the first tick records what is visible, which is nullptr had the window closed in
      // between.
      if (!firstReleased.load()) {
        if (shown != nullptr) {
          firstWindow = shown;
          firstReleased = true;
        }
      } else if (secondStarted && !secondReleased.load()) {
        atSecondStart = shown;
        secondReleased = true;
      }
    });
    poll->start(20);
    setup.work.Run(progress, [&] { WaitFor(firstReleased); });
    progress.SetStep(QStringLiteral("Senden"));
    secondStarted = true;
    setup.work.Run(progress, [&] { WaitFor(secondReleased); });
    poll->stop();

    QVERIFY(!firstWindow.isNull());
    QCOMPARE(atSecondStart, firstWindow.data());
    // Read after the second Run has returned, so the window object must still exist here; only
    // afterwards is it given time to vanish.
    QCOMPARE(ShownStep(atSecondStart), QStringLiteral("Senden"));
    QTRY_COMPARE(ShownWindow(QString::fromUtf8(kCaption)), nullptr);
  }

  void cancelIsTakenUntilTheTaskCommits_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<bool>("committedFirst");
    QTest::newRow("button, open") << false << false;
    QTest::newRow("Escape, open") << true << false;
    QTest::newRow("button, committed") << false << true;
    QTest::newRow("Escape, committed") << true << true;
  }

  void cancelIsTakenUntilTheTaskCommits() {
    QFETCH(bool, byEscape);
    QFETCH(bool, committedFirst);
    Window setup;
    WorkProgress progress(QString::fromUtf8(kCaption), QStringLiteral("Senden"),
                          WorkProgress::Cancel::Offered);
    std::atomic<bool> release{false};
    std::atomic<bool> committed{false};
    bool buttonEnabled = false;

    auto* poll = new QTimer(&setup.window);
    connect(poll, &QTimer::timeout, [&] {
      QWidget* shown = ShownWindow(QString::fromUtf8(kCaption));
      // Waits for the window and, in the committed rows, for the commit; after the release further
      // ticks must not press again.
      if (shown == nullptr || (committedFirst && !committed.load()) || release.load()) {
        return;
      }
      QPushButton* cancel = CancelButton(shown);
      if (committedFirst && cancel->isEnabled()) {
        return;  // the window has not yet seen the commit
      }
      // Noted before the press, which may itself change the button.
      buttonEnabled = cancel->isEnabled();
      if (byEscape) {
        QTest::keyClick(shown, Qt::Key_Escape);
      } else {
        cancel->click();
      }
      // Released whether or not the cancel was taken, since the task does not watch for it here.
      release = true;
    });
    poll->start(20);
    setup.work.Run(progress, [&] {
      if (committedFirst) {
        committed = progress.Commit();
      }
      WaitFor(release);
    });
    poll->stop();

    QVERIFY(release.load());
    // In the open rows the button was enabled, the cancel is recorded and a later Commit returns
    // false. In the committed rows all three are reversed, and committing a second time still
    // returns true.
    QCOMPARE(buttonEnabled, !committedFirst);
    QCOMPARE(progress.CancelRequested(), !committedFirst);
    QCOMPARE(progress.Commit(), committedFirst);
  }

  // A task asleep on something else hears of the cancel through its wakeup,
  // which runs once, and only for a cancel that is taken.
  void aCancelWakesTheWaitingTask_data() {
    QTest::addColumn<bool>("committedFirst");
    QTest::newRow("open") << false;
    QTest::newRow("committed") << true;
  }

  void aCancelWakesTheWaitingTask() {
    QFETCH(bool, committedFirst);
    Window setup;
    WorkProgress progress(QString::fromUtf8(kCaption), QStringLiteral("Senden"),
                          WorkProgress::Cancel::Offered);
    std::atomic<bool> woken{false};
    std::atomic<int> wakeups{0};
    std::atomic<bool> clicked{false};

    auto* poll = new QTimer(&setup.window);
    connect(poll, &QTimer::timeout, [&] {
      QWidget* shown = ShownWindow(QString::fromUtf8(kCaption));
      if (shown != nullptr && !clicked.load()) {
        // After the commit the click must have no effect, whether the button is disabled already
        // or the request is turned down.
        CancelButton(shown)->click();
        clicked = true;
      }
    });
    poll->start(20);
    progress.SetCancelWakeup([&] {
      ++wakeups;
      woken = true;
    });
    setup.work.Run(progress, [&] {
      // No wakeup is due after a commit, so this task waits for the click itself; waiting for
      // woken would run into the time limit.
      if (committedFirst) {
        progress.Commit();
        WaitFor(clicked);
      } else {
        WaitFor(woken);
      }
    });
    poll->stop();
    // The callback refers to locals declared after progress, which are destroyed before it.
    progress.SetCancelWakeup({});

    QVERIFY(clicked.load());
    QCOMPARE(wakeups.load(), committedFirst ? 0 : 1);
    // A second request is refused in both rows, once because a cancel was already taken and once
    // because of the commit, and neither may run a wakeup.
    QVERIFY(!progress.RequestCancel());
    QCOMPARE(wakeups.load(), committedFirst ? 0 : 1);
  }

  void aClearedWakeupIsNotCalled() {
    WorkProgress progress(QString::fromUtf8(kCaption), QStringLiteral("Senden"),
                          WorkProgress::Cancel::Offered);
    int wakeups = 0;
    progress.SetCancelWakeup([&] { ++wakeups; });
    progress.SetCancelWakeup({});

    // The cancel itself is still taken; only the callback is gone. No window or task is needed for
    // this.
    QVERIFY(progress.RequestCancel());
    QCOMPARE(wakeups, 0);
  }

  void scannerWorkOffersNoCancel() {
    Window setup;
    WorkProgress progress(QStringLiteral("Scanner wird ausgelesen"), QStringLiteral("Barcode 1 von 9"),
                          WorkProgress::Cancel::NotOffered);
    std::atomic<bool> release{false};
    bool sawNoButton = false;

    auto* poll = new QTimer(&setup.window);
    connect(poll, &QTimer::timeout, [&] {
      QWidget* shown = ShownWindow(progress.Caption());
      if (shown != nullptr && !release.load()) {
        // Escape is pressed as well, since a missing button alone would not prove that the
        // keyboard cannot cancel.
        sawNoButton = CancelButton(shown) == nullptr;
        QTest::keyClick(shown, Qt::Key_Escape);
        release = true;
      }
    });
    poll->start(20);
    setup.work.Run(progress, [&] { WaitFor(release); });

    QVERIFY(sawNoButton);
    QVERIFY(!progress.CancelRequested());
  }
};

QTEST_MAIN(BackgroundWorkTest)
#include "BackgroundWorkTest.moc"
