#pragma once

#include <QRect>
#include <span>

enum class ControlKind { ListBox, PushButton, Label, EditField, ComboBox, CheckBox };

// Control ids of layout 102.
namespace control_id {
inline constexpr int kPortSelector = 1001;
inline constexpr int kBarcodeList = 1013;
inline constexpr int kReadScanner = 1014;
inline constexpr int kClearScanner = 1015;
inline constexpr int kDeleteCart = 1016;
inline constexpr int kPassword = 1068;
inline constexpr int kUploadCart = 1069;
inline constexpr int kUserName = 1073;
inline constexpr int kApplicationKey = 1074;
inline constexpr int kShopAddress = 1077;
inline constexpr int kActivityLog = 1078;
inline constexpr int kSumUpProducts = 1080;
inline constexpr int kStatic = -1;
}  // namespace control_id

enum ControlStyle : unsigned {
  kNoStyle = 0,
  kTabStop = 1U << 0,
  kDisabled = 1U << 1,
  kMasked = 1U << 2,
  kReadOnly = 1U << 3,
  kMultiLine = 1U << 4,
};

// One control of layout 102: position and size in dialog units.
struct ControlRow {
  int id;
  ControlKind kind;
  const char* text;  // UTF-8
  QRect dialogUnits;
  unsigned style;
};

// Every control of the main window, in layout order, which is also the tab
// order. The banner is not a control here: it is painted behind them all.
std::span<const ControlRow> MainWindowControls();

inline constexpr const char* kMainWindowCaption = "Lumadent Borvia | SCAN TO ONLINE SHOP";
inline constexpr QSize kMainWindowDialogUnits{454, 325};
