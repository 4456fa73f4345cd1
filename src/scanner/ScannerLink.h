#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BarcodeTextFile.h"
#include "OrderMemory.h"
#include "ScanErasure.h"
#include "ScanJournal.h"
#include "ScannerControls.h"
#include "ScannerLibrary.h"
#include "ScannerReading.h"

class BackgroundWork;
class SettingsWriter;
class UserPrompts;
class WorkProgress;

// The scanner link of the main window: which COM ports carry a scanner, the
// connection to one of them, and the listing, saving and clearing of the
// barcodes it stores. Operations are called on the GUI thread; the library
// call sequences that may take long (probing, listing, the read before an
// erase) run on a worker through BackgroundWork while the operation waits, so
// one thread at a time calls the library.
class ScannerLink {
 public:
  static constexpr std::int32_t kCommunicationError = -1;

  // While one lives, port arrivals and removals wait: the last one to end
  // handles them in order, each as it would have been handled at once. Boxes,
  // the save dialog and background work all let notifications in, and one
  // handled in the middle of a handler would switch the connection under it.
  class HandlerScope {
   public:
    explicit HandlerScope(ScannerLink& link);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

   private:
    ScannerLink& link_;
  };

  // settings writes USED_PORT to the settings file at iniPath.
  ScannerLink(ScannerLibrary& library, UserPrompts& prompts, BackgroundWork& work, SettingsWriter& settings,
              ScannerControls controls, std::string iniPath, std::string programFolder);

  // SAVEFILE: whether "Scanner auslesen" appends to the text file.
  void SetSaveFlag(bool saveFile);

  void EnumerateComPorts();
  void DiscoverPorts();
  void LoadSavePath();
  // The link mode and the time-out every later call of the library uses.
  void ConfigureLibrary(std::int32_t linkMode, std::int32_t timeout);
  void ClearSuppressNextOpen();
  void RequestPortOpen();
  void HandlePortChange(PortEvent event, const QString& portName);

  void ListBarcodes(ListingMode mode);
  void ReadScanner();
  void ConfirmAndClearScanner();
  // Erases the scanner once what it holds is in the scan journal, then lists
  // it again.
  void ClearScanner();
  // Reads the scanner afresh and, when that read is complete and, given
  // expected, is that scanner and shows exactly those rows, journals it with
  // reason and erases the scanner. A failed read or journal is reported in
  // the box "Scanner nicht gelöscht" after lead; the rest is the caller's to
  // report. When the erase itself fails, the scans known as ordered are
  // journaled as ordered again, since the erase block now stands before them.
  ScanErasure EraseStoredBarcodes(const QString& reason, const std::optional<ExpectedScans>& expected,
                                  const QString& lead);
  // Fills the list from a complete fresh read, headed as "Scanner auslesen"
  // heads it; the text file is not written.
  void ShowStoredBarcodes(const StoredBarcodes& stored);
  void ShowScannerStatus(std::int32_t code);

  // The scans the list shows and what the scan journal knows of them.
  const ListedScans& Listed() const { return listed_; }
  // Records that the shop at shopAddress took the listed scans at the
  // indices, beside those it took before: journals an "ordered" block of all
  // of them and shows them as ordered. A journal that cannot be written is
  // reported in a box; false then.
  bool RecordOrdered(const std::vector<std::size_t>& scans, const QString& shopAddress);
  // Records, before they leave, that line items of the listed scans at the
  // indices are about to go to the shop at shopAddress: journals an "unsure"
  // block with the facts, which stands until an "ordered" or "untaken" block
  // settles it. 0 once it is on the disk, else the error number; nothing is
  // shown.
  int RecordSending(const std::vector<std::size_t>& scans, const QString& shopAddress,
                    const std::vector<QString>& facts = {});
  // Records that the shop at shopAddress took none of the line items of the
  // listed scans at the indices: journals an "untaken" block, so that they
  // may go out again. When it cannot be written they stay unsure.
  void RecordUntaken(const std::vector<std::size_t>& scans, const QString& shopAddress);
  // The scan journal's file, for boxes that name it.
  QString JournalPath() const;

  std::int32_t CurrentPort() const { return currentPort_; }
  std::int32_t OpenedPort() const { return openedPort_; }
  const std::vector<std::int32_t>& PortList() const { return portList_; }
  // The count in the header of the last listing that reached the count;
  // nullopt before any.
  std::optional<std::int32_t> LastListedCount() const { return lastListedCount_; }
  const QString& SavePath() const { return savePath_; }
  const QString& DeviceSerial() const { return deviceSerial_; }

 private:
  void FillPortSelector();
  void SelectPortEntry(std::int32_t port);
  void RemovePortEntry(std::int32_t port);
  int EntryOfPort(std::int32_t port) const;
  std::optional<std::int32_t> SelectedPort() const;
  void TakeSelectedPort();
  void PortArrived(std::int32_t port);
  bool ProbeArrivedPort(std::int32_t port);
  void PortRemoved(std::int32_t port);
  void ShowError(const QString& text, bool topmost);
  // Once per start: names the ports whose nodes this user may not open, and
  // the group that would let them.
  void ReportDeniedPorts();
  // After a communication error: close the port, free the drop-down.
  void ReleaseConnection();
  // A call of the library off the window's thread, so that one that hangs
  // leaves the window painting until its deadline or "Abbrechen".
  std::int32_t CallLibrary(const QString& step, const std::function<std::int32_t()>& call);
  void DropSilentPorts();
  void ApplyPortChange(PortEvent event, const QString& portName);
  void HandleWaitingPortEvents();
  std::optional<BarcodeTextFile> OpenTextFile(ListingMode mode);
  void FillList(ListingMode mode, std::int32_t count, const std::vector<QString>& barcodes);
  // After a listing filled the rows: looks the barcodes up in the journal.
  void TakeListedScans(const QString& serial, const std::vector<QString>& barcodes, WorkProgress& progress);
  void ShowOrders();
  int AppendOrderBlock(const QDateTime& time, const QString& reason, const std::vector<std::size_t>& scans,
                       const std::vector<QString>& facts = {});
  void KeepOrdersAfterFailedErase(const ScanErasure& erasure);

  struct WaitingPortEvent {
    PortEvent event;
    QString portName;
  };

  ScannerLibrary& library_;
  UserPrompts& prompts_;
  BackgroundWork& work_;
  SettingsWriter& settings_;
  ScannerControls controls_;
  std::string iniPath_;
  std::string programFolder_;
  ScanJournal journal_;
  int handlerDepth_ = 0;
  std::deque<WaitingPortEvent> waitingPortEvents_;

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
  ListedScans listed_;
};
