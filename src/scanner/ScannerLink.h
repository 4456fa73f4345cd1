#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ScannerControls.h"
#include "ScannerLibrary.h"

class UserPrompts;

// The scanner link of the main window: which COM ports carry a scanner, the
// connection to one of them, and the listing, saving and clearing of the
// barcodes it stores. Every operation runs to completion on the GUI thread.
class ScannerLink {
 public:
  static constexpr std::int32_t kCommunicationError = -1;

  ScannerLink(ScannerLibrary& library, UserPrompts& prompts, ScannerControls controls, std::string iniPath,
              std::string programFolder);

  // SAVEFILE: whether "Scanner auslesen" appends to the text file.
  void SetSaveFlag(bool saveFile);

  void EnumerateComPorts();
  void DiscoverPorts();
  void LoadSavePath();
  void ClearSuppressNextOpen();
  void RequestPortOpen();
  void HandlePortChange(PortEvent event, const QString& portName);

  void ListBarcodes(ListingMode mode);
  void ReadScanner();
  void ConfirmAndClearScanner();
  void ClearScanner();
  void ShowScannerStatus(std::int32_t code);

  std::int32_t CurrentPort() const { return currentPort_; }
  std::int32_t OpenedPort() const { return openedPort_; }
  const std::vector<std::int32_t>& PortList() const { return portList_; }
  // The count in the header of the last listing that reached the count;
  // nullopt before any.
  std::optional<std::int32_t> LastListedCount() const { return lastListedCount_; }
  const QString& SavePath() const { return savePath_; }
  const QString& DeviceSerial() const { return deviceSerial_; }
  ScannerLibrary& Library() { return library_; }

 private:
  void FillPortSelector();
  void SelectPortEntry(std::int32_t port);
  void RemovePortEntry(std::int32_t port);
  int EntryOfPort(std::int32_t port) const;
  std::optional<std::int32_t> SelectedPort() const;
  void TakeSelectedPort();
  void PortArrived(std::int32_t port);
  void PortRemoved(std::int32_t port);
  void ShowError(const QString& text, bool topmost);
  // Once per start: names the ports whose nodes this user may not open, and
  // the group that would let them.
  void ReportDeniedPorts();
  // After a communication error: close the port, free the drop-down.
  void ReleaseConnection();

  ScannerLibrary& library_;
  UserPrompts& prompts_;
  ScannerControls controls_;
  std::string iniPath_;
  std::string programFolder_;

  std::vector<std::int32_t> portList_;
  std::int32_t currentPort_ = 0;
  std::int32_t openedPort_ = -1;
  // The open request that discovery makes before the library is configured
  // must not reach the library.
  bool suppressNextOpen_ = true;
  bool saveFile_ = false;
  bool deniedPortsReported_ = false;
  QString savePath_;
  QString deviceSerial_;
  std::optional<std::int32_t> lastListedCount_;
};
