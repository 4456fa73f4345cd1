#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// The progress window of a running web shop operation, found as a user sees
// it: the visible window captioned "Verbindung zum Webshop".
namespace shop_progress_window {

inline QWidget* Shown() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Verbindung zum Webshop")) {
      return widget;
    }
  }
  return nullptr;
}

inline QString Step(const QWidget* window) {
  const auto labels = window->findChildren<QLabel*>();
  return labels.isEmpty() ? QString() : labels.front()->text();
}

inline QPushButton* CancelButton(const QWidget* window) {
  for (auto* button : window->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Abbrechen")) {
      return button;
    }
  }
  return nullptr;
}

}  // namespace shop_progress_window
