#include "ScanJournalReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <optional>

namespace {

constexpr qint64 kChunkSize = 64 * 1024;
constexpr QByteArrayView kLineEnd("\r\n");
constexpr QByteArrayView kHeaderStart("# ");
constexpr QByteArrayView kHeaderAfterLineEnd("\r\n# ");

// "# <time> serial <serial> <reason>[ <shop address>]", unparsed.
struct Header {
  QByteArrayView time;
  QByteArrayView serial;
  QByteArrayView reason;
  QByteArrayView shopAddress;
};

QByteArrayView TakeWord(QByteArrayView& text) {
  const qsizetype blank = text.indexOf(' ');
  const QByteArrayView word = blank < 0 ? text : text.first(blank);
  text = blank < 0 ? QByteArrayView() : text.sliced(blank + 1);
  return word;
}

std::optional<Header> ParseHeader(QByteArrayView line) {
  if (!line.startsWith(kHeaderStart)) {
    return std::nullopt;
  }
  QByteArrayView rest = line.sliced(kHeaderStart.size());
  Header header;
  header.time = TakeWord(rest);
  if (TakeWord(rest) != QByteArrayView("serial")) {
    return std::nullopt;
  }
  header.serial = TakeWord(rest);
  header.reason = TakeWord(rest);
  header.shopAddress = rest;
  if (header.time.isEmpty() || header.serial.isEmpty() || header.reason.isEmpty()) {
    return std::nullopt;
  }
  return header;
}

std::optional<JournalReason> ReasonOf(QByteArrayView reason) {
  if (reason == QByteArrayView("cleared")) {
    return JournalReason::Cleared;
  }
  if (reason == QByteArrayView("sent")) {
    return JournalReason::Sent;
  }
  if (reason == QByteArrayView("ordered")) {
    return JournalReason::Ordered;
  }
  if (reason == QByteArrayView("unsure")) {
    return JournalReason::Unsure;
  }
  return std::nullopt;
}

// One barcode per line; a last line without its line end is a torn write
// and not a barcode.
std::vector<QString> BarcodesOf(QByteArrayView body) {
  std::vector<QString> barcodes;
  for (qsizetype at = 0, end = body.indexOf(kLineEnd); end >= 0;
       at = end + kLineEnd.size(), end = body.indexOf(kLineEnd, at)) {
    barcodes.push_back(QString::fromUtf8(body.sliced(at, end - at)));
  }
  return barcodes;
}

// A journal file read block by block from its end, a chunk at a time, so
// that finding a recent erase in a full journal reads little of it. The
// buffer always ends where the block returned last began.
class BlocksFromTheEnd {
 public:
  explicit BlocksFromTheEnd(const std::filesystem::path& path) : file_(path) {
    if (file_.open(QIODevice::ReadOnly)) {
      unread_ = file_.size();
    }
  }

  // The block before the one returned last: its header and its barcode
  // lines, valid until the next call. False at the file's start.
  bool Previous(Header& header, QByteArrayView& body) {
    buffer_.truncate(blockStart_);
    // Headers are searched wholly before searchEnd.
    qsizetype searchEnd = buffer_.size();
    for (;;) {
      const qsizetype match = QByteArrayView(buffer_).first(searchEnd).lastIndexOf(kHeaderAfterLineEnd);
      qsizetype start = 0;
      if (match >= 0) {
        start = match + kLineEnd.size();
      } else if (unread_ > 0) {
        // The line end before a header may still be unread. Only the new
        // chunk and the seam need searching.
        const qsizetype added = ReadChunk();
        if (added == 0) {
          return false;
        }
        searchEnd = std::min(searchEnd + added, added + kHeaderAfterLineEnd.size() - 1);
        continue;
      } else if (!QByteArrayView(buffer_).first(searchEnd).startsWith(kHeaderStart)) {
        return false;
      }
      qsizetype lineEnd = buffer_.indexOf(kLineEnd, start);
      if (lineEnd < 0) {
        lineEnd = buffer_.size();
      }
      if (std::optional<Header> parsed =
              ParseHeader(QByteArrayView(buffer_).sliced(start, lineEnd - start))) {
        header = *parsed;
        body = QByteArrayView(buffer_).sliced(std::min(lineEnd + kLineEnd.size(), buffer_.size()));
        blockStart_ = start;
        return true;
      }
      // A barcode that merely looks like a header belongs to the block
      // before it.
      if (match < 0) {
        return false;
      }
      searchEnd = match;
    }
  }

 private:
  // Prepends the chunk before the buffer; its size, 0 when it could not be read.
  qsizetype ReadChunk() {
    const qint64 size = std::min(kChunkSize, unread_);
    if (!file_.seek(unread_ - size)) {
      unread_ = 0;
      return 0;
    }
    const QByteArray chunk = file_.read(size);
    if (chunk.size() != size) {
      unread_ = 0;
      return 0;
    }
    unread_ -= size;
    buffer_.prepend(chunk);
    blockStart_ += size;
    return size;
  }

  QFile file_;
  qint64 unread_ = 0;
  QByteArray buffer_;
  qsizetype blockStart_ = 0;
};

}  // namespace

std::vector<JournalEntry> ReadSinceLastErase(const ScanJournal& journal, const QString& serial) {
  std::vector<JournalEntry> entries;
  const QByteArray wanted = serial.toUtf8();
  for (const std::filesystem::path& path : {journal.Path(), journal.RotatedPath()}) {
    BlocksFromTheEnd blocks(path);
    Header header;
    QByteArrayView body;
    while (blocks.Previous(header, body)) {
      if (header.serial != QByteArrayView(wanted)) {
        continue;
      }
      const std::optional<JournalReason> reason = ReasonOf(header.reason);
      if (!reason) {
        continue;
      }
      if (*reason == JournalReason::Cleared || *reason == JournalReason::Sent) {
        return entries;
      }
      const QDateTime time = QDateTime::fromString(QString::fromLatin1(header.time), Qt::ISODate);
      if (!time.isValid()) {
        continue;
      }
      entries.push_back(JournalEntry{time, *reason, QString::fromUtf8(header.shopAddress), BarcodesOf(body)});
    }
  }
  return entries;
}

QString SentReason(const QString& shopAddress) { return QStringLiteral("sent ") + shopAddress; }

QString OrderedReason(const QString& shopAddress) { return QStringLiteral("ordered ") + shopAddress; }

QString UnsureReason(const QString& shopAddress) { return QStringLiteral("unsure ") + shopAddress; }
