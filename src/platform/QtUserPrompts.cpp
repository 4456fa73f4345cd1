#include "QtUserPrompts.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>

#include "SaveDialogColumns.h"

namespace {

// Room in a title bar beside the caption: the window manager's icon and buttons.
constexpr int kTitleBarRoom = 160;

// A box with a short text is narrower than its caption, and the window
// manager then cuts the caption; a spacer across the box keeps it whole.
void MakeRoomForCaption(QMessageBox& box) {
  auto* layout = qobject_cast<QGridLayout*>(box.layout());
  if (layout == nullptr) {
    return;
  }
  QFont titleFont = box.font();
  titleFont.setBold(true);
  const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
  layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), layout->rowCount(),
                  0, 1, layout->columnCount());
}

QMessageBox::Icon BoxIcon(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Error:
      return QMessageBox::Critical;
    case PromptIcon::Warning:
      return QMessageBox::Warning;
    case PromptIcon::Question:
      return QMessageBox::Question;
    case PromptIcon::Information:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

PromptAnswer AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return PromptAnswer::Yes;
    case QMessageBox::No:
      return PromptAnswer::No;
    case QMessageBox::Ok:
      return PromptAnswer::Ok;
    default:
      return PromptAnswer::Cancel;
  }
}

}  // namespace

PromptAnswer QtUserPrompts::Ask(const Prompt& prompt) {
  QString text = prompt.text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(BoxIcon(prompt.icon), prompt.caption, text, QMessageBox::NoButton, owner_);
  // A window does not inherit its owner's font; the box should read like the main window.
  if (owner_ != nullptr) {
    box.setFont(owner_->font());
  }
  // Texts may quote the shop or the settings, which must not pass for markup.
  box.setTextFormat(Qt::PlainText);
  if (prompt.buttons == PromptButtons::YesNoCancel) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
  } else if (prompt.buttons == PromptButtons::YesNo) {
    // Enter must not agree to what the box warns of.
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
  }
  if (!prompt.yesLabel.isEmpty() && box.button(QMessageBox::Yes) != nullptr) {
    box.button(QMessageBox::Yes)->setText(prompt.yesLabel);
  }
  if (!prompt.noLabel.isEmpty() && box.button(QMessageBox::No) != nullptr) {
    box.button(QMessageBox::No)->setText(prompt.noLabel);
  }
  if (prompt.noDefault) {
    // The button box makes its first button the default when it is shown, so
    // the default is taken away once the box is up.
    QTimer::singleShot(0, &box, [&box] {
      for (QAbstractButton* button : box.buttons()) {
        if (auto* push = qobject_cast<QPushButton*>(button)) {
          push->setAutoDefault(false);
          push->setDefault(false);
        }
      }
    });
  }
  MakeRoomForCaption(box);
  box.setWindowModality(Qt::WindowModal);
  if (prompt.topmost) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
  }
  const int button = box.exec();
  return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : AnswerOf(button);
}

std::optional<QString> QtUserPrompts::AskSaveFileName(const QString& folder) {
  QFileDialog dialog(owner_);
  if (owner_ != nullptr) {
    dialog.setFont(owner_->font());
  }
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("Text Files(*.txt)"));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setDirectory(folder);
  MakeColumnsReadable(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}
