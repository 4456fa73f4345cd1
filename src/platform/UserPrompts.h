#pragma once

#include <QString>
#include <optional>

enum class PromptIcon { Error, Warning, Question, Information };
enum class PromptButtons { Ok, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

// One message box owned by the main window. Texts are kept exactly as the
// program words them, line breaks as "\r\n".
struct Prompt {
  PromptIcon icon = PromptIcon::Information;
  PromptButtons buttons = PromptButtons::Ok;
  QString caption;
  QString text;
  bool topmost = false;
  // Words in place of the standard "Ja" and "Nein"; empty: those.
  QString yesLabel{};
  QString noLabel{};
  // Enter answers nothing: the user must choose a button on purpose.
  bool noDefault = false;
};

// Message boxes and the save dialog, so that handlers run with scripted
// answers in tests.
class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  virtual PromptAnswer Ask(const Prompt& prompt) = 0;
  // The save dialog for the barcode text file, opened in folder: the chosen
  // path, or nullopt when the user cancels.
  virtual std::optional<QString> AskSaveFileName(const QString& folder) = 0;
};
