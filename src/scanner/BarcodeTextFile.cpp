/*
 * Holds the platform-neutral half of the barcode text file: choosing the save dialog's folder and
 * handing the one owned handle from object to object.
 */
#include "BarcodeTextFile.h"

#include <QFileInfo>
#include <utility>

QString SaveDialogFolder(const QString& path, const QString& programFolder) {
  if (path.isEmpty()) {
    return programFolder;
  }
  const QFileInfo file(path);
  return file.isDir() ? file.absoluteFilePath() : file.absolutePath();
}

BarcodeTextFile::BarcodeTextFile(BarcodeTextFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

// Closes the file held so far before taking the other's; the self-check keeps a self-move from
// closing its own file.
BarcodeTextFile& BarcodeTextFile::operator=(BarcodeTextFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

BarcodeTextFile::~BarcodeTextFile() { Close(); }
