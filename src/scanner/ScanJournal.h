#pragma once

#include <FileIo.h>

#include <QByteArray>
#include <QByteArrayView>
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
  // only writer of the journal's files. A file that a crash left ending in
  // the middle of a line first gets kTornEnd, so that the block begins a line
  // of its own and the cut line stays recognisable.
  int Append(const QByteArray& block) const;

  static constexpr char kTornEnd[] = "\r\n#torn\r\n";

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::filesystem::path rotatedPath_;
  std::uint64_t rotationSize_;
  fileio::SyncFile sync_;
};

// One block:
//
//   # <local time with offset> scanner <serial> <reason>
//   <barcode>          one line each, escaped (JournalText.h)
//   #<fact>            what else the block records, one line each (never
//                      "end" or "torn")
//   #end
//
// A block without its closing line was cut off while it was written. No
// barcode line begins with "#". Blocks of earlier versions say "serial" in
// place of "scanner", hold their barcodes unescaped and end without a
// closing line.
QByteArray JournalBlock(const QDateTime& time, const QString& serial, const QString& reason,
                        const std::vector<QString>& barcodes, const std::vector<QString>& facts = {});

// Whether a journal file that ends in these bytes (its last two, or fewer in
// a shorter file) ends with a whole line.
bool EndsWithWholeLine(QByteArrayView end);
