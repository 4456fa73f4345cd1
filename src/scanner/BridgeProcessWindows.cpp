/*
 * Runs the bridge as a child process over two anonymous pipes. Start creates them, lets the child
 * inherit just its own ends and closes the program's copies of those; Write and Read then use the
 * remaining two. Finish closes the request pipe to let the bridge end by itself, Kill terminates
 * it, and Ending waits and turns the exit code into text. The process handle stays open until the
 * destructor, so the exit code can be asked for repeatedly.
 */
#include <windows.h>

#include <string>

#include "BridgeProcess.h"

namespace {

// In milliseconds, as WaitForSingleObject takes it.
constexpr DWORD kEndingWait = 2000;
// The exit code of a process terminated from here; Ending then shows it as "Exit-Code 1".
constexpr DWORD kKilled = 1;

// One argument of a command line as the C runtime splits it again: in
// quotes, with backslashes doubled only where a quote follows them.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote each backslash is doubled and one more escapes the quote: one backslash and a
    // quote become three backslashes and a quote. Elsewhere backslashes stay as they are.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  quoted += L'"';
  return quoted;
}

// Returns a duplicate that a child can inherit and that the caller must close, or null when there
// is no usable handle. The original keeps its own inheritance setting.
HANDLE Inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// Begins with a comma because it is appended directly to the code; an unlisted code gets no name.
QString ExceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return QStringLiteral(", Zugriffsverletzung");
    case EXCEPTION_STACK_OVERFLOW:
      return QStringLiteral(", Stapelüberlauf");
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return QStringLiteral(", ungültiger Befehl");
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return QStringLiteral(", Division durch null");
    default:
      return {};
  }
}

}  // namespace

// The program's ends of two pipes: requests go out on one, answers come in on
// the other.
struct BridgeProcess::System {
  HANDLE process = nullptr;
  HANDLE requests = nullptr;
  HANDLE answers = nullptr;
  bool ended = false;
};

BridgeProcess::BridgeProcess(std::unique_ptr<System> system) : system_(std::move(system)) {}

std::unique_ptr<BridgeProcess> BridgeProcess::Start(const BridgeFiles& files, QString& failure) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE bridgeInput = nullptr;
  HANDLE requests = nullptr;
  HANDLE answers = nullptr;
  HANDLE bridgeOutput = nullptr;
  if (!CreatePipe(&bridgeInput, &requests, &inherited, 0) ||
      !CreatePipe(&answers, &bridgeOutput, &inherited, 0)) {
    failure = QStringLiteral("Windows-Fehler %1").arg(GetLastError());
    // Ends that were not created are still null, so whichever of the two calls failed, just the
    // existing ones are closed.
    for (HANDLE handle : {bridgeInput, requests, answers, bridgeOutput}) {
      if (handle != nullptr) {
        CloseHandle(handle);
      }
    }
    return nullptr;
  }
  // CreatePipe made all four ends inheritable. If the bridge inherited the writing end of its own
  // input, closing it here would not end that input.
  SetHandleInformation(requests, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(answers, HANDLE_FLAG_INHERIT, 0);
  // Without a standard error of the program's (a window program has none), the
  // bridge's goes nowhere; it must be there to take the library's output.
  HANDLE errors = Inheritable(GetStdHandle(STD_ERROR_HANDLE));
  if (errors == nullptr) {
    errors = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                         0, nullptr);
    if (errors == INVALID_HANDLE_VALUE) {
      errors = nullptr;
    }
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = bridgeInput;
  startup.hStdOutput = bridgeOutput;
  startup.hStdError = errors;
  // The program's path comes first, as argv[0] by convention, so the library's path is the
  // bridge's first real argument.
  std::wstring commandLine = Quoted(files.program.wstring()) + L" " + Quoted(files.library.wstring());
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, hence the modifiable buffer; handles are
  // inherited only because the fifth argument is TRUE.
  const BOOL created = CreateProcessW(files.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
  // Saved before the CloseHandle calls, which may overwrite the last error.
  const DWORD error = GetLastError();
  CloseHandle(bridgeInput);
  // With the program's copy of this end still open, ReadFile would go on waiting after the bridge
  // has ended.
  CloseHandle(bridgeOutput);
  if (errors != nullptr) {
    CloseHandle(errors);
  }
  if (!created) {
    CloseHandle(requests);
    CloseHandle(answers);
    failure = QStringLiteral("Windows-Fehler %1").arg(error);
    return nullptr;
  }
  // The thread handle is not needed, and closing it does not affect the running thread.
  CloseHandle(started.hThread);
  auto system = std::make_unique<System>();
  system->process = started.hProcess;
  system->requests = requests;
  system->answers = answers;
  return std::unique_ptr<BridgeProcess>(new BridgeProcess(std::move(system)));
}

BridgeProcess::~BridgeProcess() {
  if (!system_->ended) {
    TerminateProcess(system_->process, kKilled);
    WaitForSingleObject(system_->process, INFINITE);
  }
  if (system_->requests != nullptr) {
    CloseHandle(system_->requests);
  }
  CloseHandle(system_->answers);
  CloseHandle(system_->process);
}

void BridgeProcess::Finish() {
  if (system_->requests != nullptr) {
    CloseHandle(system_->requests);
    // The null keeps the destructor from closing the handle twice and makes a later Write of any
    // bytes return false.
    system_->requests = nullptr;
  }
  Ending();
}

bool BridgeProcess::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && system_->requests != nullptr) {
    DWORD written = 0;
    // A write may take only part of the bytes; the loop sends the rest.
    if (!WriteFile(system_->requests, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    bytes = bytes.subspan(written);
  }
  return bytes.empty();
}

std::size_t BridgeProcess::Read(std::uint8_t* bytes, std::size_t size) {
  DWORD got = 0;
  // ReadFile fails with a broken pipe once the writing end is closed and the pipe is empty, which
  // is reported as 0 like any other error.
  if (!ReadFile(system_->answers, bytes, static_cast<DWORD>(size), &got, nullptr)) {
    return 0;
  }
  return got;
}

// Does not wait and leaves ended false, so that Ending still waits for the process.
void BridgeProcess::Kill() {
  if (!system_->ended) {
    TerminateProcess(system_->process, kKilled);
  }
}

QString BridgeProcess::Ending() {
  if (!system_->ended) {
    if (WaitForSingleObject(system_->process, kEndingWait) != WAIT_OBJECT_0) {
      TerminateProcess(system_->process, kKilled);
      WaitForSingleObject(system_->process, INFINITE);
    }
    system_->ended = true;
  }
  DWORD code = 0;
  GetExitCodeProcess(system_->process, &code);
  // Exception codes have both top bits set; the bridge ends with its exception's code.
  if ((code & 0xC0000000) == 0xC0000000) {
    return QStringLiteral("Ausnahme 0x%1").arg(QString::number(code, 16).toUpper().rightJustified(8, u'0')) +
           ExceptionName(code);
  }
  return QStringLiteral("Exit-Code %1").arg(code);
}
