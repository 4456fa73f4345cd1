/*
 * Keeps the list of ports that carry a scanner, its mirror in the drop-down and the connection to
 * the selected port in step. Discovery and port notifications both end in TakeSelectedPort, which
 * sets currentPort_ and asks RequestPortOpen to connect. Library calls run as tasks of
 * BackgroundWork while the caller waits. Because waiting and boxes let notifications in, handlers
 * hold a HandlerScope, and notifications that arrive meanwhile queue up until the outermost scope
 * ends. The first open request is swallowed unless ClearSuppressNextOpen came before it.
 */
#include "ScannerLink.h"

#include <BackgroundWork.h>
#include <CIniFile.h>
#include <SettingsKeys.h>
#include <SettingsWriter.h>
#include <UserPrompts.h>
#include <Utf8Path.h>

#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <filesystem>

#include "ComPortNames.h"
#include "SystemComPorts.h"

namespace {

QString ProbeStep(std::int32_t port) { return ComPortName(port) + QStringLiteral(" wird geprüft"); }

// Cancel is off unless asked for: discovery offers it between many ports, a single arrived port
// does without.
WorkProgress ProbeProgress(std::int32_t port,
                           WorkProgress::Cancel cancel = WorkProgress::Cancel::NotOffered) {
  return WorkProgress(QStringLiteral("Scanner wird gesucht"), ProbeStep(port), cancel);
}

}  // namespace

ScannerLink::HandlerScope::HandlerScope(ScannerLink& link) : link_(link) { ++link_.handlerDepth_; }

ScannerLink::HandlerScope::~HandlerScope() {
  // Scopes nest, for example when DiscoverPorts reaches RequestPortOpen; the inner end lowers the
  // depth from 2 to 1 and leaves the queue alone.
  if (--link_.handlerDepth_ == 0) {
    link_.HandleWaitingPortEvents();
  }
}

// The journal goes into the settings file's folder. It is built from the member iniPath_, since
// the parameter has been moved from by then; iniPath_ must therefore stay declared before
// journal_.
ScannerLink::ScannerLink(ScannerLibrary& library, UserPrompts& prompts, BackgroundWork& work,
                         SettingsWriter& settings, ScannerControls controls, std::string iniPath,
                         std::string programFolder)
    : library_(library),
      prompts_(prompts),
      work_(work),
      settings_(settings),
      controls_(controls),
      iniPath_(std::move(iniPath)),
      programFolder_(std::move(programFolder)),
      journal_(PathOfUtf8(iniPath_).parent_path()) {
  // Entries must mirror PortList; a typed text must never become one.
  controls_.portSelector->setInsertPolicy(QComboBox::NoInsert);
}

void ScannerLink::SetSaveFlag(bool saveFile) { saveFile_ = saveFile; }

void ScannerLink::EnumerateComPorts() { portList_ = EnumerateSystemComPorts(); }

// Selects the port used last if it still answers, otherwise the first entry. With ports 3 and 4
// listed, a remembered 4 gives entry 1 and a remembered 7 gives entry 0; an empty list gives -1,
// no selection.
void ScannerLink::DiscoverPorts() {
  const HandlerScope scope(*this);
  EnumerateComPorts();
  DropSilentPorts();

  CIniFile ini;
  ini.SetFileName(iniPath_);
  // 0 stands for no remembered port.
  currentPort_ = ini.GetInt(settings_keys::kUsedPort, 0);

  FillPortSelector();
  const int remembered = currentPort_ == 0 ? -1 : EntryOfPort(currentPort_);
  controls_.portSelector->setCurrentIndex(remembered >= 0 ? remembered : (portList_.empty() ? -1 : 0));
  TakeSelectedPort();
  ReportDeniedPorts();
}

// A port without a scanner (an empty UART) answers only after the library's
// whole time-out, a paired phone's Bluetooth port perhaps later still: those
// come last, and "Abbrechen" keeps the scanners found so far. Each port is a
// task of its own, so that a probe the library never returns from costs only
// that port, not the ports after it.
void ScannerLink::DropSilentPorts() {
  if (portList_.empty()) {
    return;
  }
  const std::vector<std::int32_t> order = ProbeOrder(portList_, BluetoothSystemComPorts());
  std::vector<std::int32_t> answering;
  WorkProgress progress = ProbeProgress(order.front(), WorkProgress::Cancel::Offered);
  for (const std::int32_t port : order) {
    progress.SetStep(ProbeStep(port));
    // Stays false when the probe ends without an answer, so that port is dropped.
    bool answers = false;
    work_.Run(progress, [this, port, &answers] { answers = library_.ProbePort(port); });
    // Stands before the cancel check so that a scanner that answered just as the user cancelled is
    // kept. Ports not yet probed are dropped.
    if (answers) {
      answering.push_back(port);
    }
    if (progress.CancelRequested()) {
      break;
    }
  }
  // Probing went by expected speed; PortArrived and the drop-down need ascending numbers.
  std::sort(answering.begin(), answering.end());
  portList_ = std::move(answering);
}

// Two tasks, each with its own cancel; the time-out is set whatever the first call returned.
void ScannerLink::ConfigureLibrary(std::int32_t linkMode, std::int32_t timeout) {
  CallLibrary(QStringLiteral("Verbindung wird eingestellt"),
              [this, linkMode] { return library_.ConfigureLink(linkMode); });
  CallLibrary(QStringLiteral("Verbindung wird eingestellt"),
              [this, timeout] { return library_.SetTimeout(timeout); });
}

std::int32_t ScannerLink::CallLibrary(const QString& step, const std::function<std::int32_t()>& call) {
  // Remains -1, an error to callers, if the call never delivers a result.
  std::int32_t result = -1;
  WorkProgress progress(QStringLiteral("Scanner wird verbunden"), step, WorkProgress::Cancel::Offered);
  work_.Run(progress, [&result, &call] { result = call(); });
  return result;
}

void ScannerLink::ClearSuppressNextOpen() { suppressNextOpen_ = false; }

// Connects to the selected entry. The order matters: a suppressed request is used up before
// anything is shown, saved or enabled, and an empty drop-down ends the request before the settings
// are written.
void ScannerLink::RequestPortOpen() {
  const HandlerScope scope(*this);
  if (suppressNextOpen_) {
    suppressNextOpen_ = false;
    return;
  }
  if (controls_.portSelector->count() == 0) {
    // A scanner on a port this user may not open is no missing device: the
    // box "Kein Zugriff auf den Scanner-Anschluss" says what keeps it out.
    if (DeniedSystemComPorts().empty()) {
      ShowError(QStringLiteral("No device detected or incompatible device connected.\r\n"
                               "Please click 'OK' and connect your KVR-7100."),
                false);
    }
    return;
  }
  controls_.portSelector->setEnabled(false);

  // Written before the port is opened, so the choice is remembered even if opening fails.
  settings_.WriteInt(settings_keys::kUsedPort, currentPort_);

  controls_.readButton->setEnabled(true);
  controls_.clearButton->setEnabled(true);

  const std::optional<std::int32_t> selected = SelectedPort();
  if (!selected) {
    return;
  }
  // Set for the duration of the call and put back to -1 when it fails; the task uses its own copy
  // of the number.
  openedPort_ = *selected;
  const std::int32_t port = openedPort_;
  if (CallLibrary(ComPortName(port) + QStringLiteral(" wird geöffnet"),
                  [this, port] { return library_.OpenPort(port); }) != 0) {
    ShowError(QStringLiteral("Error opening serial port"), false);
    openedPort_ = -1;
  }
}

void ScannerLink::HandlePortChange(PortEvent event, const QString& portName) {
  if (handlerDepth_ > 0) {
    waitingPortEvents_.push_back({event, portName});
    return;
  }
  const HandlerScope scope(*this);
  ApplyPortChange(event, portName);
}

void ScannerLink::HandleWaitingPortEvents() {
  while (!waitingPortEvents_.empty()) {
    // Copied and removed before it is handled, because handling may let in further notifications,
    // which join the end of the queue and are reached by this same loop.
    const WaitingPortEvent next = waitingPortEvents_.front();
    waitingPortEvents_.pop_front();
    // Not a HandlerScope: its end would start this loop once more inside.
    ++handlerDepth_;
    ApplyPortChange(next.event, next.portName);
    --handlerDepth_;
  }
}

// Names that yield no COM port number are ignored.
void ScannerLink::ApplyPortChange(PortEvent event, const QString& portName) {
  const std::optional<std::int32_t> port = NotifiedComPort(portName);
  if (!port) {
    return;
  }
  if (event == PortEvent::Arrival) {
    PortArrived(*port);
  } else {
    PortRemoved(*port);
  }
}

// A port that answers is listed, selected and opened, even if another was selected before. One
// that does not answer is also taken out, in case it was listed from earlier.
void ScannerLink::PortArrived(std::int32_t port) {
  ReportDeniedPorts();
  if (!ProbeArrivedPort(port)) {
    std::erase(portList_, port);
    RemovePortEntry(port);
    return;
  }
  // A port may be announced while already listed; sorting and unique keep one of it. Adding 5 to 3
  // and 7 gives 3, 5, 7.
  portList_.push_back(port);
  std::sort(portList_.begin(), portList_.end());
  portList_.erase(std::unique(portList_.begin(), portList_.end()), portList_.end());

  QComboBox& selector = *controls_.portSelector;
  // Inserts what the drop-down lacks, relying on both being in the same order. With entries 3 and
  // 7 and the list 3, 5, 7, position 1 holds 7, so 5 goes in there and 7 moves to position 2,
  // where it matches.
  for (std::size_t i = 0; i < portList_.size(); ++i) {
    const int position = static_cast<int>(i);
    if (position >= selector.count() || selector.itemData(position).toInt() != portList_[i]) {
      selector.insertItem(position, ComPortName(portList_[i]), portList_[i]);
    }
  }
  SelectPortEntry(port);
  TakeSelectedPort();
}

// A device that does not answer holds the probe for the library's whole time-out.
bool ScannerLink::ProbeArrivedPort(std::int32_t port) {
  bool answers = false;
  WorkProgress progress = ProbeProgress(port);
  work_.Run(progress, [this, port, &answers] { answers = library_.ProbePort(port); });
  return answers;
}

void ScannerLink::PortRemoved(std::int32_t port) {
  std::erase(portList_, port);
  RemovePortEntry(port);
  // No selection is left when the removed port was the selected one; then the first remaining port
  // is taken and opened. Removing another port leaves the connection alone.
  if (controls_.portSelector->currentIndex() < 0 && controls_.portSelector->count() > 0) {
    controls_.portSelector->setCurrentIndex(0);
    TakeSelectedPort();
  }
}

void ScannerLink::FillPortSelector() {
  QComboBox& selector = *controls_.portSelector;
  selector.clear();
  for (const std::int32_t port : portList_) {
    // The number travels as item data; lookups compare that and not the shown name.
    selector.addItem(ComPortName(port), port);
  }
}

// A port without an entry clears the selection, since EntryOfPort then gives -1.
void ScannerLink::SelectPortEntry(std::int32_t port) {
  controls_.portSelector->setCurrentIndex(EntryOfPort(port));
}

void ScannerLink::RemovePortEntry(std::int32_t port) {
  QComboBox& selector = *controls_.portSelector;
  // Searches again after each removal, because the entries behind it have moved up.
  for (int entry = EntryOfPort(port); entry >= 0; entry = EntryOfPort(port)) {
    const bool wasSelected = entry == selector.currentIndex();
    selector.removeItem(entry);
    // The combo box moves the selection to a neighbour; a removed selection
    // must leave none, so that the caller decides what comes next.
    if (wasSelected) {
      selector.setCurrentIndex(-1);
    }
  }
}

int ScannerLink::EntryOfPort(std::int32_t port) const {
  const QComboBox& selector = *controls_.portSelector;
  for (int entry = 0; entry < selector.count(); ++entry) {
    if (selector.itemData(entry).toInt() == port) {
      return entry;
    }
  }
  return -1;
}

std::optional<std::int32_t> ScannerLink::SelectedPort() const {
  const int entry = controls_.portSelector->currentIndex();
  if (entry < 0) {
    return std::nullopt;
  }
  return controls_.portSelector->itemData(entry).toInt();
}

// Without a selection currentPort_ keeps its value; a number of 0 or less is taken over but not
// opened.
void ScannerLink::TakeSelectedPort() {
  const std::optional<std::int32_t> selected = SelectedPort();
  if (!selected) {
    return;
  }
  currentPort_ = *selected;
  if (currentPort_ > 0) {
    RequestPortOpen();
  }
}

void ScannerLink::ShowError(const QString& text, bool topmost) {
  Prompt prompt;
  prompt.icon = PromptIcon::Error;
  prompt.buttons = PromptButtons::Ok;
  prompt.caption = QStringLiteral("Error");
  prompt.text = text;
  prompt.topmost = topmost;
  prompts_.Ask(prompt);
}

void ScannerLink::ReportDeniedPorts() {
  if (deniedPortsReported_) {
    return;
  }
  const std::vector<DeniedComPort> denied = DeniedSystemComPorts();
  if (denied.empty()) {
    return;
  }
  // Set only once there is something to report, so a start without denied ports still lets a later
  // arrival bring up the box.
  deniedPortsReported_ = true;
  QStringList names;
  for (const DeniedComPort& port : denied) {
    names.append(QStringLiteral("%1 (%2)").arg(ComPortName(port.port), port.device));
  }
  Prompt prompt;
  prompt.icon = PromptIcon::Warning;
  prompt.buttons = PromptButtons::Ok;
  prompt.caption = QStringLiteral("Kein Zugriff auf den Scanner-Anschluss");
  const QString ports = names.join(QStringLiteral(", "));
  const QString refusal =
      denied.size() == 1
          ? QStringLiteral("Der Anschluss %1 ist vorhanden, aber dieses Benutzerkonto darf ihn nicht öffnen.")
          : QStringLiteral(
                "Die Anschlüsse %1 sind vorhanden, aber dieses Benutzerkonto darf sie nicht öffnen.");
  prompt.text = refusal.arg(ports) + QStringLiteral("\r\n\r\n") + DeniedComPortAdvice();
  prompts_.Ask(prompt);
}
