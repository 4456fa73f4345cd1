// Holds a file open the way a virus scanner or a backup program does, for a
// test of what the program's writes do meanwhile: reading and writing
// shared, deleting and renaming over it not.
//
//   kvr-test-hold-file.exe PATH MILLISECONDS EVENT
//
// Sets the named event once the file is open, closes it after MILLISECONDS.
#include <windows.h>

#include <cwchar>
#include <cwctype>

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 4) {
    return 2;
  }
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
  if (file == INVALID_HANDLE_VALUE || held == nullptr) {
    return 1;
  }
  SetEvent(held);
  Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  CloseHandle(file);
  CloseHandle(held);
  return 0;
}
