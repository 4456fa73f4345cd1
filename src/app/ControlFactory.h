#pragma once

#include <map>

class DialogUnits;
class QWidget;

// Turns the layout table into widgets on parent, placed in pixels, with the
// table's order as the tab order. Returns the controls that have an id.
std::map<int, QWidget*> CreateMainWindowControls(QWidget* parent, const DialogUnits& units);
