#pragma once

#include <Desktop.h>
#include <UserPrompts.h>

#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

// Answers message boxes and the save dialog from a script and records what
// was shown. A box without a scripted answer is closed with OK, No or
// Cancel, the way a user dismissing it would.
class ScriptedPrompts final : public UserPrompts {
 public:
  void QueueAnswer(PromptAnswer answer) { answers_.push_back(answer); }
  void QueueSaveFileName(std::optional<QString> path) { saveFileNames_.push_back(std::move(path)); }

  PromptAnswer Ask(const Prompt& prompt) override;
  std::optional<QString> AskSaveFileName(const QString& folder) override;

  const std::vector<Prompt>& Shown() const { return shown_; }
  QStringList ShownTexts() const;
  QStringList ShownCaptions() const;
  int SaveDialogsShown() const { return static_cast<int>(saveDialogFolders_.size()); }
  // The folder each save dialog opened in, in order.
  const QStringList& SaveDialogFolders() const { return saveDialogFolders_; }
  void Forget();

 private:
  std::deque<PromptAnswer> answers_;
  std::deque<std::optional<QString>> saveFileNames_;
  std::vector<Prompt> shown_;
  QStringList saveDialogFolders_;
};

class RecordingDesktop final : public Desktop {
 public:
  void OpenUrl(const QString& address) override { opened.append(address); }
  QStringList opened;
};
