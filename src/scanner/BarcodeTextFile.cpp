#include "BarcodeTextFile.h"

#include <QFileInfo>

QString SaveDialogFolder(const QString& path, const QString& programFolder) {
  if (path.isEmpty()) {
    return programFolder;
  }
  const QFileInfo file(path);
  return file.isDir() ? file.absoluteFilePath() : file.absolutePath();
}
