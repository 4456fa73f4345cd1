/*
 * Replaces and reads back the whole memory file; one that cannot be opened reads as "<missing>",
 * distinct from an empty memory.
 */
#include "SimulatedScanner.h"

#include <QFile>

void SimulatedScanner::SetMemory(const QByteArray& memory) {
  QFile file(memoryFile_);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write(memory);
  }
}

QByteArray SimulatedScanner::Memory() const {
  QFile file(memoryFile_);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
