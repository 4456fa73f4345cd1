/*
 * Holds the main window's layout as one constant table and hands it out as a read-only span.
 * Nothing is computed here: whoever walks the span creates or looks up controls from the rows, and
 * positions stay in dialog units until they are scaled elsewhere. The order of the rows is data
 * too, so it must survive any edit.
 */
#include "ControlTable.h"

#include <array>

namespace {

using namespace control_id;

// A new or moved row shifts the tab order even if its rectangle stays the same. The labels share
// the id kStatic (-1), so an id does not tell them apart. The array's size is deduced from the
// rows.
const std::array kControls{
    ControlRow{kBarcodeList, ControlKind::ListBox, "", {146, 207, 88, 61}, kTabStop},
    ControlRow{kReadScanner, ControlKind::PushButton, "Scanner auslesen", {8, 206, 135, 12}, kDisabled},
    ControlRow{kClearScanner, ControlKind::PushButton, "Scanner leeren", {8, 218, 135, 12}, kDisabled},
    ControlRow{kStatic, ControlKind::Label, "Webshop-URL:", {10, 180, 120, 10}, kNoStyle},
    ControlRow{kPassword, ControlKind::EditField, "", {10, 167, 224, 12}, kTabStop | kMasked},
    ControlRow{
        kUploadCart, ControlKind::PushButton, "Artikel in den Warenkorb legen", {8, 267, 135, 12}, kTabStop},
    ControlRow{kUserName, ControlKind::EditField, "", {10, 142, 224, 12}, kTabStop},
    ControlRow{kPortSelector, ControlKind::ComboBox, "", {8, 231, 134, 30}, kTabStop},
    ControlRow{kStatic, ControlKind::Label, "Benutzername:", {10, 133, 64, 8}, kNoStyle},
    ControlRow{kStatic, ControlKind::Label, "Passwort:", {10, 157, 120, 10}, kNoStyle},
    ControlRow{
        kActivityLog, ControlKind::EditField, "", {240, 206, 162, 75}, kTabStop | kMultiLine | kReadOnly},
    ControlRow{
        kDeleteCart, ControlKind::PushButton, "Webshop-Warenkorb löschen", {8, 244, 135, 12}, kTabStop},
    ControlRow{kStatic, ControlKind::Label, "Applikationskey:", {243, 143, 51, 8}, kNoStyle},
    ControlRow{kStatic, ControlKind::Label, "Einstellungen", {243, 132, 64, 8}, kNoStyle},
    ControlRow{kShopAddress, ControlKind::EditField, "", {8, 190, 226, 12}, kTabStop},
    ControlRow{kApplicationKey, ControlKind::EditField, "", {242, 153, 161, 12}, kTabStop | kReadOnly},
    ControlRow{kSumUpProducts, ControlKind::CheckBox, "Artikel summieren", {146, 268, 68, 10}, kTabStop},
};

}  // namespace

// The array has static storage, so the span stays valid after the call.
std::span<const ControlRow> MainWindowControls() { return kControls; }
