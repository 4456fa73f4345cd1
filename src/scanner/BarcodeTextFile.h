#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The folder the save dialog opens in: the folder of path (the text file's
// name), or path itself when it names a folder; programFolder when path is
// empty.
QString SaveDialogFolder(const QString& path, const QString& programFolder);

// The barcode text file, held exclusively while one listing appends to it.
class BarcodeTextFile {
 public:
  // Opens or creates the file for appending; nullopt when it cannot be
  // opened or another writer holds it.
  static std::optional<BarcodeTextFile> OpenForAppend(const QString& path);

  BarcodeTextFile(BarcodeTextFile&& other) noexcept;
  BarcodeTextFile& operator=(BarcodeTextFile&& other) noexcept;
  BarcodeTextFile(const BarcodeTextFile&) = delete;
  BarcodeTextFile& operator=(const BarcodeTextFile&) = delete;
  ~BarcodeTextFile();

  // One byte per character, then CR LF. False when the line could not be
  // written whole (a full disk, a size limit); the file then holds none of it.
  bool AppendLine(const QString& text);

 private:
  // Both a descriptor and a Windows handle fit, and both mark "none" as -1.
  using NativeHandle = std::intptr_t;

  explicit BarcodeTextFile(NativeHandle handle) : handle_(handle) {}
  void Close();

  NativeHandle handle_ = -1;
};
