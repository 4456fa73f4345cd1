#pragma once

class QComboBox;
class QListWidget;
class QPushButton;

// The window's controls the scanner link works on.
struct ScannerControls {
  QComboBox* portSelector = nullptr;   // 1001: editable; item data is the port number
  QListWidget* barcodeList = nullptr;  // 1013: rows stay in the order added
  QPushButton* readButton = nullptr;   // 1014 "Scanner auslesen"
  QPushButton* clearButton = nullptr;  // 1015 "Scanner leeren"
};

// The start-up listing and "Scanner auslesen" differ in their header row and
// only the latter writes the text file. The listing after an upload is headed
// as "Scanner auslesen" but writes no file: its barcodes were sent already.
enum class ListingMode { StartUp, Read, Refresh };

enum class PortEvent { Arrival, Removal };
