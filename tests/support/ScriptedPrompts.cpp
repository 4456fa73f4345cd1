/*
 * A call records its request first and then takes the oldest queued answer, so answers must be
 * queued before the code under test asks. Forget clears only the records; unused answers stay
 * queued for later calls.
 */
#include "ScriptedPrompts.h"

PromptAnswer ScriptedPrompts::Ask(const Prompt& prompt) {
  shown_.push_back(prompt);
  if (!answers_.empty()) {
    const PromptAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  switch (prompt.buttons) {
    case PromptButtons::Ok:
      return PromptAnswer::Ok;
    case PromptButtons::YesNo:
      return PromptAnswer::No;
    case PromptButtons::YesNoCancel:
      break;
  }
  return PromptAnswer::Cancel;
}

std::optional<QString> ScriptedPrompts::AskSaveFileName(const QString& folder) {
  saveDialogFolders_.append(folder);
  // An empty queue and a queued nullopt look the same to the caller: no file name was chosen.
  if (saveFileNames_.empty()) {
    return std::nullopt;
  }
  std::optional<QString> path = saveFileNames_.front();
  saveFileNames_.pop_front();
  return path;
}

QStringList ScriptedPrompts::ShownTexts() const {
  QStringList texts;
  for (const Prompt& prompt : shown_) {
    texts.append(prompt.text);
  }
  return texts;
}

QStringList ScriptedPrompts::ShownCaptions() const {
  QStringList captions;
  for (const Prompt& prompt : shown_) {
    captions.append(prompt.caption);
  }
  return captions;
}

void ScriptedPrompts::Forget() {
  shown_.clear();
  saveDialogFolders_.clear();
}
