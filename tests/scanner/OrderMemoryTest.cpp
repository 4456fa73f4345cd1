/*
 * Checks how scans still on the scanner are matched with the blocks of earlier orders in the
 * journal. Each row hands LookUpOrders a list of entries, newest first, and the scanner's
 * barcodes; Described turns the result into a short text, which is compared with the row's
 * expected text. Ordered, Unsure and Untaken build whole entries, and Torn turns one into a block
 * cut off by a crash. A last test covers the German date texts.
 */
#include <OrderMemory.h>
#include <gtest/gtest.h>

#include <QStringList>

#include "QStringPrinter.h"

namespace {

// Only the minute differs between entries, and Described prints only the minute, so 5 here reads
// back as @05. The fixed offset of one hour keeps the times independent of the machine's time
// zone.
QDateTime At(int minute) {
  return QDateTime(QDate(2026, 12, 16), QTime(14, minute), Qt::OffsetFromUTC, 3600);
}

JournalEntry Ordered(int minute, std::vector<QString> barcodes) {
  return JournalEntry{At(minute), JournalReason::Ordered, QStringLiteral("https://shop.example/"),
                      std::move(barcodes)};
}

JournalEntry Unsure(int minute, std::vector<QString> barcodes) {
  return JournalEntry{At(minute), JournalReason::Unsure, QStringLiteral("https://other.example/"),
                      std::move(barcodes)};
}

JournalEntry Untaken(int minute, std::vector<QString> barcodes) {
  return JournalEntry{At(minute), JournalReason::Untaken, QStringLiteral("https://shop.example/"),
                      std::move(barcodes)};
}

// The block as a crash left it: without its closing line, and with its last
// barcode cut when lastCut.
JournalEntry Torn(JournalEntry entry, bool lastCut = false) {
  entry.torn = true;
  entry.lastCut = lastCut;
  return entry;
}

// "0@01 2@03" for the ordered scans and their minutes, then "unsure 1@05".
QString Described(const ScanOrders& orders) {
  QStringList parts;
  // Scans without an order add no part, so an empty text means nothing ordered and nothing unsure.
  for (std::size_t scan = 0; scan < orders.orderedAt.size(); ++scan) {
    if (orders.orderedAt[scan]) {
      parts.append(QStringLiteral("%1@%2").arg(scan).arg(orders.orderedAt[scan]->time().minute(), 2, 10,
                                                         QLatin1Char('0')));
    }
  }
  if (orders.unsure) {
    QStringList scans;
    for (const std::size_t scan : orders.unsure->scans) {
      scans.append(QString::number(scan));
    }
    parts.append(QStringLiteral("unsure %1@%2")
                     .arg(scans.join(QLatin1Char(',')))
                     .arg(orders.unsure->time.time().minute(), 2, 10, QLatin1Char('0')));
  }
  return parts.join(QLatin1Char(' '));
}

struct LookUpCase {
  const char* name;
  std::vector<JournalEntry> newestFirst;
  std::vector<QString> scanner;
  QString expected;
};

// GoogleTest finds this by the argument's type and prints the row's name instead of its raw bytes
// when a test fails.
void PrintTo(const LookUpCase& row, std::ostream* out) { *out << row.name; }

class LookUpOrdersTest : public testing::TestWithParam<LookUpCase> {};

// The barcodes of an ordered block must be found on the scanner in their order. Scans between them
// may be passed over if their barcode is not in the block: {A, C} on A, B, 12345, C, D gives scans
// 0 and 3. {A, B} on B, A, B gives nothing, because the B passed over belongs to the block.
TEST_P(LookUpOrdersTest, FindsTheOrderedScansOnTheScanner) {
  const LookUpCase& row = GetParam();
  const ScanOrders orders = LookUpOrders(row.newestFirst, row.scanner);
  // The result needs one slot for each scan. Described skips empty slots, so a list of the wrong
  // length could give the expected text and pass unseen.
  ASSERT_EQ(orders.orderedAt.size(), row.scanner.size());
  EXPECT_EQ(Described(orders), row.expected);
}

const QString A = QStringLiteral("1111111");
// Begins with 2222, which lets the row with a cut barcode find scan 1 by its beginning.
const QString B = QStringLiteral("222222200003");
const QString C = QStringLiteral("3333333");
const QString D = QStringLiteral("4444444");

// The newest whole ordered block decides which scans are ordered; older ones only move their time
// back, so A, B, C at minute 9, A, B at 5 and A at 2 give 0@02 1@05 2@09. A torn block counts as
// unsure whatever its reason, and the search goes on past it to the first whole block. Torn A, B
// at 9, unsure C at 7 and ordered A, B at 5 thus give unsure 2@09: the newest time, without the
// scans already ordered.
INSTANTIATE_TEST_SUITE_P(
    Journals, LookUpOrdersTest,
    testing::Values(
        LookUpCase{"nothing since the last erase", {}, {A, B}, ""},
        LookUpCase{"the scanner's first barcodes", {Ordered(1, {A, B})}, {A, B, C}, "0@01 1@01"},
        LookUpCase{"all of them", {Ordered(1, {A, B, C})}, {A, B, C}, "0@01 1@01 2@01"},
        LookUpCase{"past a rejected article and a misread",
                   {Ordered(1, {A, C})},
                   {A, B, QStringLiteral("12345"), C, D},
                   "0@01 3@01"},
        LookUpCase{"a scan of the same article later is new", {Ordered(1, {A})}, {A, A}, "0@01"},
        LookUpCase{"the same barcodes in another order", {Ordered(1, {A, B})}, {B, A}, ""},
        LookUpCase{"fewer barcodes than ordered", {Ordered(1, {A, B})}, {A}, ""},
        LookUpCase{"a barcode of the block passed over", {Ordered(1, {A, B})}, {B, A, B}, ""},
        LookUpCase{"the time each scan was ordered first",
                   {Ordered(9, {A, B, C}), Ordered(5, {A, B}), Ordered(2, {A})},
                   {A, B, C},
                   "0@02 1@05 2@09"},
        LookUpCase{
            "only the newest ordered block counts", {Ordered(9, {A}), Ordered(5, {A, B})}, {A, B}, "0@05"},
        LookUpCase{"nothing taken the last time", {Ordered(9, {}), Ordered(5, {A})}, {A, B}, ""},
        LookUpCase{"sent without an answer", {Unsure(3, {A, B})}, {A, B}, "unsure 0,1@03"},
        LookUpCase{"sent without an answer after an order",
                   {Unsure(7, {C}), Ordered(5, {A, B})},
                   {A, B, C, D},
                   "0@05 1@05 unsure 2@07"},
        LookUpCase{"a scan ordered before and scanned again",
                   {Unsure(7, {A}), Ordered(5, {A, B})},
                   {A, B, A},
                   "0@05 1@05 unsure 2@07"},
        LookUpCase{"an answer that came later settles it",
                   {Ordered(9, {A, B}), Unsure(7, {A, B})},
                   {A, B},
                   "0@09 1@09"},
        LookUpCase{"an unsure block the scanner does not hold", {Unsure(7, {C})}, {A, B}, ""},
        LookUpCase{"untaken settles what was about to be sent",
                   {Untaken(9, {C}), Unsure(7, {C}), Ordered(5, {A, B})},
                   {A, B, C},
                   "0@05 1@05"},
        LookUpCase{
            "an ordered block cut off is no order", {Torn(Ordered(9, {A, B}))}, {A, B}, "unsure 0,1@09"},
        LookUpCase{"an ordered block cut off settles nothing before it",
                   {Torn(Ordered(9, {A, B})), Unsure(7, {C}), Ordered(5, {A, B})},
                   {A, B, C},
                   "0@05 1@05 unsure 2@09"},
        LookUpCase{"an ordered block cut off after its header",
                   {Torn(Ordered(9, {})), Unsure(7, {C}), Ordered(5, {A, B})},
                   {A, B, C},
                   "0@05 1@05 unsure 2@09"},
        LookUpCase{"an untaken block cut off settles nothing",
                   {Torn(Untaken(9, {C})), Unsure(7, {C})},
                   {A, B, C},
                   "unsure 2@09"},
        LookUpCase{"a barcode cut off names the scan it begins",
                   {Torn(Ordered(9, {A, QStringLiteral("2222")}), true)},
                   {A, B, C},
                   "unsure 0,1@09"},
        LookUpCase{"a cut block of all ordered scans after an older order",
                   {Torn(Ordered(9, {A, B})), Ordered(5, {A})},
                   {A, B},
                   "0@05 unsure 1@09"},
        LookUpCase{"a cut block before a whole unsure block takes nothing older",
                   {Torn(Unsure(9, {D})), Unsure(7, {C}), Unsure(3, {A})},
                   {A, B, C, D},
                   "unsure 2,3@09"}),
    [](const testing::TestParamInfo<LookUpCase>& info) {
      // Test names may hold only letters, digits and underscores, so spaces and apostrophes are
      // replaced; the names must still differ afterwards. The cast is needed because isalnum is
      // undefined for negative char values.
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
          c = '_';
        }
      }
      return name;
    });

TEST(GermanTime, DayAndMinuteInLocalTime) {
  // The 59 seconds show that the minute is cut, not rounded. The time is built without a zone and
  // is thus local, so the texts do not depend on the machine's zone.
  const QDateTime time(QDate(2026, 12, 16), QTime(14, 5, 59));
  EXPECT_EQ(GermanDate(time), QStringLiteral("16.12.2026"));
  EXPECT_EQ(GermanDateTime(time), QStringLiteral("16.12.2026, 14:05"));
}

}  // namespace
