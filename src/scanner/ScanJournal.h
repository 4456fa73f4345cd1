#pragma once

#include <FileIo.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <vector>

// The scan journal: KVR_SCANS.LOG in the settings folder, one block per
// erase of the scanner, appended and synced to the disk before the erase, so
// that no erased scan is lost. UTF-8 without a byte-order mark, CR LF line
// ends. A file that passed the rotation size is renamed to KVR_SCANS.1.LOG
// (replacing an older one) before the next block. Every process of every
// account appends under the lock of the folder, which the settings share.
class ScanJournal {
 public:
  static constexpr std::uint64_t kRotationSize = 4 * 1024 * 1024;

  explicit ScanJournal(const std::filesystem::path& folder, std::uint64_t rotationSize = kRotationSize,
                       fileio::SyncFile sync = fileio::SyncToDisk);

  const std::filesystem::path& Path() const { return path_; }
  const std::filesystem::path& RotatedPath() const { return rotatedPath_; }

  // Appends block; 0 once it reached the disk, else the error number of the
  // step that failed, and the file then holds nothing of the block. The
  // only writer of the journal's files.
  int Append(const QByteArray& block) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::filesystem::path rotatedPath_;
  std::uint64_t rotationSize_;
  fileio::SyncFile sync_;
};

// One block: "# <local time with offset> serial <serial> <reason>", then
// every barcode as the text file would get it, TAB included.
QByteArray JournalBlock(const QDateTime& time, const QString& serial, const QString& reason,
                        const std::vector<QString>& barcodes);
