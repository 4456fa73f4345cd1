#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ScriptedScannerLibrary.h"

// Holds the worker that makes one call of the scripted library until the GUI
// thread lets it go, so that a test can look at the window while the library
// is busy. A generous bound lets a broken run fail instead of hanging.
class HeldCall {
 public:
  HeldCall(ScriptedScannerLibrary& library, std::string call) : library_(library), call_(std::move(call)) {
    library_.OnCall([this](const std::string& made) {
      if (made != call_ || released_.load()) {
        return;
      }
      reached_ = true;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!released_.load() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  HeldCall(const HeldCall&) = delete;
  HeldCall& operator=(const HeldCall&) = delete;
  ~HeldCall() { library_.OnCall(nullptr); }

  bool Reached() const { return reached_.load(); }
  void Release() { released_ = true; }

 private:
  ScriptedScannerLibrary& library_;
  std::string call_;
  std::atomic<bool> reached_{false};
  std::atomic<bool> released_{false};
};

// The visible top-level window with that caption, if any.
inline QWidget* ShownWindow(const QString& caption) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == caption) {
      return widget;
    }
  }
  return nullptr;
}

// The step a progress window shows, and whether it offers "Abbrechen".
inline QString ShownStep(const QWidget& progressWindow) {
  const auto labels = progressWindow.findChildren<QLabel*>();
  return labels.isEmpty() ? QString() : labels.front()->text();
}

inline QPushButton* CancelButton(const QWidget& progressWindow) {
  for (auto* button : progressWindow.findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Abbrechen")) {
      return button;
    }
  }
  return nullptr;
}

inline bool OffersCancel(const QWidget& progressWindow) { return CancelButton(progressWindow) != nullptr; }
