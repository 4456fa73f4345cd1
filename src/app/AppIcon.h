#pragma once

#include <QIcon>

// The application icon: white barcode bars with an orange scan line on a
// teal tile, drawn at the sizes window managers ask for.
QIcon AppIcon();
