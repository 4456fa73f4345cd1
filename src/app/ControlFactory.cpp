#include "ControlFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>

#include "ControlTable.h"
#include "DialogUnits.h"

namespace {

// A line edit holds one line: a line break pasted or typed into it would
// stay in the field while the settings file refuses it.
class SingleLineValidator final : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& position) const override {
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    position -= static_cast<int>(std::count_if(input.cbegin(), input.cbegin() + position, isBreak));
    input.removeIf(isBreak);
    return Acceptable;
  }
};

QWidget* CreateEditField(const ControlRow& row, QWidget* parent) {
  if ((row.style & kMultiLine) != 0) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly((row.style & kReadOnly) != 0);
    if (edit->isReadOnly()) {
      // Lines longer than the control are reached with the caret, as in an
      // edit control; there is no horizontal scroll bar.
      edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return edit;
  }
  auto* edit = new QLineEdit(parent);
  edit->setValidator(new SingleLineValidator(edit));
  edit->setReadOnly((row.style & kReadOnly) != 0);
  if ((row.style & kMasked) != 0) {
    edit->setEchoMode(QLineEdit::Password);
  }
  return edit;
}

QWidget* CreateComboBox(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  // Entries stand in the order the port link puts them, never re-sorted or
  // extended by what is typed.
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

QWidget* CreateControl(const ControlRow& row, QWidget* parent) {
  const QString text = QString::fromUtf8(row.text);
  switch (row.kind) {
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setSortingEnabled(false);
      list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      return list;
    }
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, parent);
      // Enter must never press a button of the main window.
      button->setAutoDefault(false);
      button->setDefault(false);
      return button;
    }
    case ControlKind::Label:
      return new QLabel(text, parent);
    case ControlKind::EditField:
      return CreateEditField(row, parent);
    case ControlKind::ComboBox:
      return CreateComboBox(parent);
    case ControlKind::CheckBox:
      return new QCheckBox(text, parent);
  }
  return nullptr;
}

// A combo box's height in the table includes its drop-down list; the
// widget itself is as high as its edit part.
QRect PlaceOf(const ControlRow& row, const QWidget& widget, const DialogUnits& units) {
  QRect place = units.ToPixels(row.dialogUnits);
  if (row.kind == ControlKind::ComboBox) {
    place.setHeight(widget.sizeHint().height());
  }
  return place;
}

}  // namespace

std::map<int, QWidget*> CreateMainWindowControls(QWidget* parent, const DialogUnits& units) {
  std::map<int, QWidget*> controls;
  QWidget* previousInTabOrder = nullptr;
  for (const ControlRow& row : MainWindowControls()) {
    QWidget* widget = CreateControl(row, parent);
    widget->setGeometry(PlaceOf(row, *widget, units));
    widget->setEnabled((row.style & kDisabled) == 0);
    if (row.kind == ControlKind::Label) {
      widget->setFocusPolicy(Qt::NoFocus);
    } else if ((row.style & kTabStop) == 0) {
      widget->setFocusPolicy(Qt::ClickFocus);
    } else {
      if (previousInTabOrder != nullptr) {
        QWidget::setTabOrder(previousInTabOrder, widget);
      }
      previousInTabOrder = widget;
    }
    if (row.id != control_id::kStatic) {
      widget->setObjectName(QStringLiteral("control%1").arg(row.id));
      controls.emplace(row.id, widget);
    }
  }
  return controls;
}
