#include <ScanJournal.h>
#include <ScanJournalReader.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <random>

#include "QStringPrinter.h"

namespace {

namespace fs = std::filesystem;

QDateTime At(int minute) {
  return QDateTime(QDate(2026, 12, 16), QTime(14, minute), Qt::OffsetFromUTC, 3600);
}

struct Block {
  QString serial;
  QString reason;
  std::vector<QString> barcodes;
  int minute = 0;
};

QByteArray Written(const std::vector<Block>& blocks) {
  QByteArray bytes;
  for (const Block& block : blocks) {
    bytes += JournalBlock(At(block.minute), block.serial, block.reason, block.barcodes);
  }
  return bytes;
}

void Write(const fs::path& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// "ordered https://shop/ 14:05 A|B", one line per entry.
QStringList Described(const std::vector<JournalEntry>& entries) {
  QStringList lines;
  for (const JournalEntry& entry : entries) {
    const QString reason = entry.reason == JournalReason::Ordered  ? QStringLiteral("ordered")
                           : entry.reason == JournalReason::Unsure ? QStringLiteral("unsure")
                                                                   : QStringLiteral("erase");
    QStringList barcodes(entry.barcodes.begin(), entry.barcodes.end());
    lines.append(QStringLiteral("%1 %2 %3 %4")
                     .arg(reason, entry.shopAddress, entry.time.toUTC().toString(QStringLiteral("HH:mm")),
                          barcodes.join(QLatin1Char('|'))));
  }
  return lines;
}

const QString kShop = QStringLiteral("https://shop.example/");
const QString kOrdered = QStringLiteral("ordered https://shop.example/");
const QString kUnsure = QStringLiteral("unsure https://shop.example/");
const QString kSent = QStringLiteral("sent https://shop.example/");
const QString kCleared = QStringLiteral("cleared");
const QString kSerial = QStringLiteral("0A1B2C");
const QString kOther = QStringLiteral("FFEE01");

struct ReadCase {
  const char* name;
  std::vector<Block> rotated;
  std::vector<Block> current;
  QStringList expected;
};

void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class ReadSinceLastEraseTest : public testing::TestWithParam<ReadCase> {
 protected:
  QTemporaryDir folder_;
  ScanJournal journal_{fs::path(folder_.path().toStdString())};
};

TEST_P(ReadSinceLastEraseTest, FindsTheScannersBlocksBackToItsLastErase) {
  const ReadCase& row = GetParam();
  if (!row.rotated.empty()) {
    Write(journal_.RotatedPath(), Written(row.rotated));
  }
  if (!row.current.empty()) {
    Write(journal_.Path(), Written(row.current));
  }
  EXPECT_EQ(Described(ReadSinceLastErase(journal_, kSerial)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Journals, ReadSinceLastEraseTest,
    testing::Values(
        ReadCase{"no journal", {}, {}, {}},
        ReadCase{"a journal from before ordered blocks",
                 {},
                 {{kSerial, kCleared, {"1234567"}, 1}, {kSerial, kSent, {"7654321"}, 2}},
                 {}},
        ReadCase{"newest first, other scanners passed over",
                 {},
                 {{kSerial, kSent, {"9999999"}, 1},
                  {kSerial, kOrdered, {"1234567", "7654321"}, 2},
                  {kOther, kOrdered, {"1111111"}, 3},
                  {kOther, kCleared, {"1111111"}, 4},
                  {kSerial, kUnsure, {"2222222"}, 5}},
                 {"unsure https://shop.example/ 13:05 2222222",
                  "ordered https://shop.example/ 13:02 1234567|7654321"}},
        ReadCase{"an erase ends the blocks before it",
                 {},
                 {{kSerial, kOrdered, {"1234567"}, 1},
                  {kSerial, kCleared, {"1234567"}, 2},
                  {kSerial, kOrdered, {}, 3}},
                 {"ordered https://shop.example/ 13:03 "}},
        ReadCase{"another scanner's erase ends nothing",
                 {},
                 {{kSerial, kOrdered, {"1234567"}, 1}, {kOther, kSent, {"1234567"}, 2}},
                 {"ordered https://shop.example/ 13:01 1234567"}},
        ReadCase{"the rotated file when the erase is not in the current one",
                 {{kSerial, kOrdered, {"0000001"}, 1},
                  {kSerial, kSent, {"0000001"}, 2},
                  {kSerial, kOrdered, {"1234567"}, 3}},
                 {{kOther, kOrdered, {"1111111"}, 4}, {kSerial, kOrdered, {"1234567", "7654321"}, 5}},
                 {"ordered https://shop.example/ 13:05 1234567|7654321",
                  "ordered https://shop.example/ 13:03 1234567"}},
        ReadCase{"not the rotated file when the erase is in the current one",
                 {{kSerial, kOrdered, {"0000001"}, 1}},
                 {{kSerial, kCleared, {"0000001"}, 2}, {kSerial, kOrdered, {"1234567"}, 3}},
                 {"ordered https://shop.example/ 13:03 1234567"}},
        ReadCase{"barcodes as the scanner stores them",
                 {},
                 {{kSerial, kOrdered, {"A\tB", QStringLiteral("\u00C4BC"), "", "# no header", "#x"}, 1}},
                 {QStringLiteral("ordered https://shop.example/ 13:01 A\tB|\u00C4BC||# no header|#x")}},
        ReadCase{"a barcode that reads almost like a header",
                 {},
                 {{kSerial, kOrdered, {"1234567", "# 2026-12-16T14:01:00+01:00 serial FFEE01"}, 1}},
                 {"ordered https://shop.example/ 13:01 1234567|# 2026-12-16T14:01:00+01:00 serial FFEE01"}}),
    [](const testing::TestParamInfo<ReadCase>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
          c = '_';
        }
      }
      return name;
    });

TEST(ReadSinceLastErase, LeavesOutBlocksOfUnknownKindsAndATornLastLine) {
  QTemporaryDir folder;
  const ScanJournal journal(fs::path(folder.path().toStdString()));
  Write(journal.Path(),
        Written({{kSerial, kOrdered, {"1234567"}, 1}, {kSerial, "weighed 3 kg", {"7654321"}, 2}}) +
            "# 2026-12-16T14:03:00+01:00 serial 0A1B2C ordered https://shop.example/\r\n"
            "1234567\r\n76543");
  EXPECT_EQ(Described(ReadSinceLastErase(journal, kSerial)),
            (QStringList{"ordered https://shop.example/ 13:03 1234567",
                         "ordered https://shop.example/ 13:01 1234567"}));
}

// A journal of several megabytes, its blocks of every size around the size
// of the chunks it is read in, read back as a plain reading from the start
// finds them.
TEST(ReadSinceLastErase, ReadsBlocksAcrossTheChunksOfALargeJournal) {
  QTemporaryDir folder;
  const ScanJournal journal(fs::path(folder.path().toStdString()));
  const QStringList serials = {kSerial, kOther, QStringLiteral("10A1B2C")};
  const QStringList reasons = {kOrdered, kUnsure, kOrdered, kOrdered, kSent};
  std::mt19937 random(7);
  std::vector<Block> blocks;
  std::map<QString, QStringList> expected;
  qsizetype size = 0;
  for (int i = 0; size < 3 * 1024 * 1024; ++i) {
    Block block{serials[static_cast<int>(random() % 3)], reasons[static_cast<int>(random() % 5)], {}, i % 60};
    // Now and then a block larger than a chunk.
    const std::size_t count = random() % 50 == 0 ? 9000 : random() % 40;
    for (std::size_t n = 0; n < count; ++n) {
      block.barcodes.push_back(QString::number(4006381000000LL + static_cast<qint64>(random() % 100000)));
    }
    size += JournalBlock(At(block.minute), block.serial, block.reason, block.barcodes).size();
    blocks.push_back(block);
  }
  Write(journal.Path(), Written(blocks));
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    QStringList& found = expected[block->serial];
    if (found.contains(QStringLiteral("end"))) {
      continue;
    }
    if (block->reason == kSent) {
      found.append(QStringLiteral("end"));
      continue;
    }
    const QString kind = block->reason == kOrdered ? QStringLiteral("ordered") : QStringLiteral("unsure");
    QStringList barcodes(block->barcodes.begin(), block->barcodes.end());
    found.append(QStringLiteral("%1 %2 %3 %4")
                     .arg(kind, kShop, At(block->minute).toUTC().toString(QStringLiteral("HH:mm")),
                          barcodes.join(QLatin1Char('|'))));
  }
  for (const QString& serial : serials) {
    QStringList wanted = expected[serial];
    wanted.removeAll(QStringLiteral("end"));
    EXPECT_EQ(Described(ReadSinceLastErase(journal, serial)), wanted) << serial.toStdString();
  }
}

// Blocks appended through the journal's rotation are found in both files.
TEST(ReadSinceLastErase, FollowsTheScannerIntoTheRotatedFile) {
  QTemporaryDir folder;
  const ScanJournal journal(fs::path(folder.path().toStdString()), 150);
  ASSERT_EQ(journal.Append(JournalBlock(At(1), kSerial, kSent, {"0000001"})), 0);
  ASSERT_EQ(journal.Append(JournalBlock(At(2), kSerial, kOrdered, {"1234567"})), 0);
  ASSERT_EQ(journal.Append(JournalBlock(At(3), kOther, kOrdered, {"1111111", "2222222", "3333333"})), 0);
  ASSERT_EQ(journal.Append(JournalBlock(At(4), kSerial, kUnsure, {"7654321"})), 0);
  ASSERT_TRUE(fs::exists(journal.RotatedPath()));

  EXPECT_EQ(Described(ReadSinceLastErase(journal, kSerial)),
            (QStringList{"unsure https://shop.example/ 13:04 7654321",
                         "ordered https://shop.example/ 13:02 1234567"}));
}

}  // namespace
