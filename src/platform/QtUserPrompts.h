#pragma once

#include "UserPrompts.h"

class QWidget;

// Modal boxes and the save dialog of the main window.
class QtUserPrompts final : public UserPrompts {
 public:
  explicit QtUserPrompts(QWidget* owner) : owner_(owner) {}

  PromptAnswer Ask(const Prompt& prompt) override;
  std::optional<QString> AskSaveFileName(const QString& folder) override;

 private:
  QWidget* owner_ = nullptr;
};
