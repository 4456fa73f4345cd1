/*
 * Runs kvr-companion.exe with one argument per case and checks the message box it shows and its
 * exit code. AnswerOf starts the program, polls the top-level windows until a dialog of that
 * process turns up, copies its texts, presses OK and waits for the end. The window callbacks hand
 * back what they find through the pointer in their LPARAM. The program must lie in the test's own
 * folder.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The box a program shows: its caption and the texts in it.
struct ShownBox {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
};

std::wstring TextOf(HWND window) {
  wchar_t text[4096] = {};
  GetWindowTextW(window, text, static_cast<int>(std::size(text)));
  return text;
}

// TRUE keeps the enumeration going, so the texts of several Static children are joined with
// nothing between them.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM box) {
  wchar_t kind[32] = {};
  GetClassNameW(child, kind, static_cast<int>(std::size(kind)));
  if (std::wstring(kind) == L"Static") {
    reinterpret_cast<ShownBox*>(box)->text += TextOf(child);
  }
  return TRUE;
}

struct Search {
  DWORD process;
  ShownBox box;
};

// Takes the first visible window of the wanted process whose class is #32770, the system's dialog
// class, which message boxes use. FALSE then ends the search; TRUE moves on to the next window.
BOOL CALLBACK FindBoxOfProcess(HWND window, LPARAM search) {
  auto& wanted = *reinterpret_cast<Search*>(search);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t kind[32] = {};
  GetClassNameW(window, kind, static_cast<int>(std::size(kind)));
  if (owner != wanted.process || !IsWindowVisible(window) || std::wstring(kind) != L"#32770") {
    return TRUE;
  }
  wanted.box.window = window;
  wanted.box.caption = TextOf(window);
  EnumChildWindows(window, CollectStaticText, reinterpret_cast<LPARAM>(&wanted.box));
  return FALSE;
}

struct ProgramAnswer {
  ShownBox box;
  DWORD exitCode = 0;
};

// Starts the program with the argument, waits for its box, reads it and
// answers it with OK.
ProgramAnswer AnswerOf(const std::wstring& argument) {
  wchar_t self[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
  const std::filesystem::path program = std::filesystem::path(self).parent_path() / L"kvr-companion.exe";
  // The quotes keep a path with a space in it, as in the dropped file's case, together as one
  // argument.
  std::wstring commandLine = L"\"" + program.wstring() + L"\" \"" + argument + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ProgramAnswer answer;
  // CreateProcessW may write to its command line, so the string must be mutable. On failure the
  // window stays null, which the test checks before the exit code, whose default 0 would look like
  // success.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return answer;
  }
  Search search{process.dwProcessId, {}};
  // 300 tries of 100 ms give the box about 30 seconds; a program that ends without one still costs
  // the full wait.
  for (int tries = 0; tries < 300 && search.box.window == nullptr; ++tries) {
    Sleep(100);
    EnumWindows(FindBoxOfProcess, reinterpret_cast<LPARAM>(&search));
  }
  answer.box = search.box;
  if (answer.box.window != nullptr) {
    PostMessageW(answer.box.window, WM_COMMAND, IDOK, 0);
  }
  // While the process runs, GetExitCodeProcess would give STILL_ACTIVE. After 30 seconds it is
  // ended with 99, a code no case expects.
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
  }
  GetExitCodeProcess(process.hProcess, &answer.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return answer;
}

struct ArgumentCase {
  const char* name;
  std::wstring argument;
  std::wstring textStart;
  std::wstring textHolds;
  DWORD exitCode;
};

void PrintTo(const ArgumentCase& row, std::ostream* out) { *out << row.name; }

class CommandLineWindowsTest : public testing::TestWithParam<ArgumentCase> {};

// A window program on Windows has no console: what it answers to its
// arguments comes in a box, and the usage names what Windows gives it.
TEST_P(CommandLineWindowsTest, AnswersInABox) {
  const ProgramAnswer answer = AnswerOf(GetParam().argument);

  ASSERT_NE(answer.box.window, nullptr) << "no box";
  EXPECT_EQ(answer.box.caption, L"KVR Companion");
  // A backward search from position 0 can match only there, so this tests for a prefix.
  EXPECT_EQ(answer.box.text.rfind(GetParam().textStart, 0), 0u);
  EXPECT_NE(answer.box.text.find(GetParam().textHolds), std::wstring::npos);
  EXPECT_EQ(answer.box.text.find(L"KVR_SERIAL_DIR"), std::wstring::npos) << "a variable of Linux";
  EXPECT_EQ(answer.exitCode, GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineWindowsTest,
    testing::Values(ArgumentCase{"Version", L"--version", L"kvr-companion " KVR_PROJECT_VERSION_WIDE, L"", 0},
                    ArgumentCase{"Help", L"--help", L"Aufruf: kvr-companion", L"%ProgramData%", 0},
                    ArgumentCase{
                        "FileDroppedOnTheIcon", L"C:\\Bestellungen\\Scans M\u00E4rz.txt",
                        L"kvr-companion: unerwartetes Argument 'C:\\Bestellungen\\Scans M\u00E4rz.txt'",
                        L"Aufruf: kvr-companion", 2}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

}  // namespace
