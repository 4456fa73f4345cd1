#include <FileIo.h>
#include <windows.h>

#include "ScanJournal.h"

namespace {

HANDLE HandleOf(fileio::NativeHandle file) { return reinterpret_cast<HANDLE>(file); }

int LastError() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : static_cast<int>(error);
}

struct OpenedJournal {
  fileio::UniqueFd file;
  std::uint64_t size = 0;
  int error = 0;
};

fileio::UniqueFd OpenOrCreate(const std::filesystem::path& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return fileio::UniqueFd(handle == INVALID_HANDLE_VALUE ? fileio::kNoHandle
                                                         : reinterpret_cast<fileio::NativeHandle>(handle));
}

// FILE_FLAG_OPEN_REPARSE_POINT: the folder is writable by every local user,
// and a link planted there must not carry the scans elsewhere. Such a link
// is opened itself, removed and replaced by a regular file.
OpenedJournal OpenJournal(const std::filesystem::path& path) {
  OpenedJournal opened;
  for (int attempt = 0; attempt < 2; ++attempt) {
    opened.file = OpenOrCreate(path);
    if (!opened.file.Valid()) {
      opened.error = LastError();
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        opened.error = ERROR_DIRECTORY;
      }
      return opened;
    }
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!GetFileInformationByHandle(HandleOf(opened.file.Get()), &facts)) {
      opened.error = LastError();
      return opened;
    }
    if ((facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      opened.size = (static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
      return opened;
    }
    opened.file = fileio::UniqueFd();
    if (!DeleteFileW(path.c_str())) {
      opened.error = LastError();
      return opened;
    }
  }
  opened.file = fileio::UniqueFd();
  opened.error = ERROR_CANT_ACCESS_FILE;
  return opened;
}

bool MoveTo(HANDLE file, std::uint64_t offset) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// The block as it goes after what the file ends in.
QByteArray AfterEndOf(HANDLE file, std::uint64_t size, const QByteArray& block) {
  char end[2] = {};
  const DWORD length = size < 2 ? static_cast<DWORD>(size) : 2;
  DWORD read = 0;
  if (MoveTo(file, size - length) && ReadFile(file, end, length, &read, nullptr) && read == length &&
      EndsWithWholeLine(QByteArrayView(end, length))) {
    return block;
  }
  return ScanJournal::kTornEnd + block;
}

}  // namespace

// Under the lock no other process rotates, appends or cuts back, so the size
// looked at is that of the file the path names now, and a cut-back removes
// only this block. Windows syncs no folder: on NTFS the flush of a new file
// takes its name along.
int ScanJournal::Append(const QByteArray& block) const {
  const fileio::FolderLock lock(folder_);
  if (!lock.Held()) {
    return lock.Error();
  }
  OpenedJournal journal = OpenJournal(path_);
  if (journal.error == 0 && journal.size > rotationSize_) {
    // An open file cannot be renamed on Windows. A rename that fails leaves
    // the full file in place, and the block still belongs on the disk.
    journal.file = fileio::UniqueFd();
    fileio::RenameOver(path_, rotatedPath_);
    journal = OpenJournal(path_);
  }
  if (journal.error != 0) {
    return journal.error;
  }
  const fileio::NativeHandle file = journal.file.Get();
  const QByteArray bytes = AfterEndOf(HandleOf(file), journal.size, block);
  if (!MoveTo(HandleOf(file), journal.size)) {
    return LastError();
  }
  const int error = fileio::WriteAll(file, bytes.constData(), static_cast<std::size_t>(bytes.size()))
                        ? sync_(file)
                        : LastError();
  if (error != 0) {
    // A torn block would read as scans that were never erased.
    if (MoveTo(HandleOf(file), journal.size) && SetEndOfFile(HandleOf(file))) {
      sync_(file);
    }
  }
  return error;
}
