#include "ScanJournalReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <optional>

#include "JournalText.h"

namespace {

constexpr qint64 kChunkSize = 64 * 1024;
constexpr QByteArrayView kLineEnd("\r\n");
constexpr QByteArrayView kHeaderStart("# ");
constexpr QByteArrayView kHeaderAfterLineEnd("\r\n# ");

constexpr QByteArrayView kClosingLine("#end");
constexpr QByteArrayView kTornLine("#torn");

// "# <time> scanner <serial> <reason>[ <shop address>]", unparsed; "serial"
// in place of "scanner" in the blocks of earlier versions.
struct Header {
  QByteArrayView time;
  QByteArrayView serial;
  QByteArrayView reason;
  QByteArrayView shopAddress;
  bool earlierVersion = false;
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
  const QByteArrayView marker = TakeWord(rest);
  header.earlierVersion = marker == QByteArrayView("serial");
  if (!header.earlierVersion && marker != QByteArrayView("scanner")) {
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
  if (reason == QByteArrayView("untaken")) {
    return JournalReason::Untaken;
  }
  return std::nullopt;
}

// The whole lines of a block's body, and what follows the last line end.
struct BodyLines {
  std::vector<QByteArrayView> lines;
  QByteArrayView cut;
};

BodyLines LinesOf(QByteArrayView body) {
  BodyLines split;
  qsizetype at = 0;
  for (qsizetype end = body.indexOf(kLineEnd); end >= 0;
       at = end + kLineEnd.size(), end = body.indexOf(kLineEnd, at)) {
    split.lines.push_back(body.sliced(at, end - at));
  }
  split.cut = body.sliced(at);
  return split;
}

// An earlier version's block: one barcode per line as stored. A last line
// without its line end is a torn write and not a barcode, nor is the line
// before the mark a later append left after it.
void ReadEarlierBody(QByteArrayView body, JournalEntry& entry) {
  BodyLines split = LinesOf(body);
  if (!split.lines.empty() && split.lines.back() == kTornLine) {
    split.lines.pop_back();
    if (!split.lines.empty()) {
      split.lines.pop_back();
    }
  }
  for (const QByteArrayView line : split.lines) {
    entry.barcodes.push_back(QString::fromUtf8(line));
  }
}

void AddCutBarcode(QByteArrayView line, JournalEntry& entry) {
  // A cut between CR and LF leaves the CR, which no escaped line holds.
  if (line.endsWith('\r')) {
    line.chop(1);
  }
  if (!line.isEmpty() && !line.startsWith('#')) {
    entry.barcodes.push_back(UnescapedJournalText(QString::fromUtf8(line)));
    entry.lastCut = true;
  }
}

// Escaped barcodes, the facts, then the closing line; what follows the
// closing line belongs to no block.
void ReadBody(QByteArrayView body, JournalEntry& entry) {
  const BodyLines split = LinesOf(body);
  entry.torn = true;
  for (std::size_t i = 0; i < split.lines.size(); ++i) {
    const QByteArrayView line = split.lines[i];
    if (line == kClosingLine) {
      entry.torn = false;
      return;
    }
    if (line == kTornLine) {
      // A later append found the file ending inside the line before.
      if (!entry.barcodes.empty() && i > 0 && !split.lines[i - 1].startsWith('#')) {
        const QByteArrayView before = split.lines[i - 1];
        entry.barcodes.pop_back();
        AddCutBarcode(before, entry);
      }
      return;
    }
    if (line.startsWith('#')) {
      entry.facts.push_back(UnescapedJournalText(QString::fromUtf8(line.sliced(1))));
    } else {
      entry.barcodes.push_back(UnescapedJournalText(QString::fromUtf8(line)));
    }
  }
  AddCutBarcode(split.cut, entry);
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
      const QDateTime time = QDateTime::fromString(QString::fromLatin1(header.time), Qt::ISODate);
      JournalEntry entry{.time = time, .reason = *reason};
      if (header.earlierVersion) {
        entry.shopAddress = QString::fromUtf8(header.shopAddress);
        ReadEarlierBody(body, entry);
      } else {
        entry.shopAddress = UnescapedJournalText(QString::fromUtf8(header.shopAddress));
        ReadBody(body, entry);
      }
      const bool erase = *reason == JournalReason::Cleared || *reason == JournalReason::Sent;
      if (erase && !entry.torn) {
        return entries;
      }
      if (erase || !time.isValid()) {
        continue;
      }
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

QString SentReason(const QString& shopAddress) { return QStringLiteral("sent ") + shopAddress; }

QString OrderedReason(const QString& shopAddress) { return QStringLiteral("ordered ") + shopAddress; }

QString UnsureReason(const QString& shopAddress) { return QStringLiteral("unsure ") + shopAddress; }

QString UntakenReason(const QString& shopAddress) { return QStringLiteral("untaken ") + shopAddress; }
