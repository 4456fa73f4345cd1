// The scan journal at its size limit: what looking up the orders of a
// scanner costs, alone and as part of a whole listing.
//
// Both files are full: KVR_SCANS.LOG just below the rotation size and
// KVR_SCANS.1.LOG at it, written as twenty scanners of a practice group
// would fill them, blocks of 5 to 200 barcodes. The scanner looked up holds
// 500 barcodes, of which its newest ordered block names the first 300; its
// last erase is either a few blocks from the end, at the start of the rotated
// file, or nowhere.
#include <BarcodeText.h>
#include <OrderMemory.h>
#include <QtBackgroundWork.h>
#include <ScanJournal.h>
#include <ScanJournalReader.h>
#include <ScannerLink.h>
#include <SettingsWriter.h>
#include <UserPrompts.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

constexpr int kStoredBarcodes = 500;
constexpr int kOrderedBarcodes = 300;
const QString kSerial = QStringLiteral("0A1B2C");
const QString kShop = QStringLiteral("https://shop.example/");

enum class LastErase { NearTheEnd, InTheRotatedFile, Never };

std::vector<QString> StoredBarcodes() {
  std::vector<QString> barcodes;
  for (int i = 0; i < kStoredBarcodes; ++i) {
    barcodes.push_back(QString::number(4006381000000LL + i * 7));
  }
  return barcodes;
}

// Blocks of other scanners until the file reaches size; the looked-up
// scanner's own blocks go where lastErase puts them.
QByteArray FullJournal(qint64 size, std::mt19937& random, bool holdsTheErase, bool ordersAtTheEnd) {
  const std::vector<QString> stored = StoredBarcodes();
  const std::vector<QString> ordered(stored.begin(), stored.begin() + kOrderedBarcodes);
  const QDateTime time(QDate(2026, 12, 16), QTime(14, 5), Qt::OffsetFromUTC, 3600);
  QByteArray tail;
  if (holdsTheErase) {
    tail += JournalBlock(time, kSerial, SentReason(kShop), {QStringLiteral("4006381999999")});
  }
  if (ordersAtTheEnd) {
    tail += JournalBlock(time, kSerial, OrderedReason(kShop), ordered);
  }
  QByteArray journal;
  std::vector<QString> barcodes;
  while (journal.size() + tail.size() < size) {
    barcodes.clear();
    const int count = 5 + static_cast<int>(random() % 196);
    for (int i = 0; i < count; ++i) {
      barcodes.push_back(QString::number(4006381000000LL + static_cast<qint64>(random() % 1000000)));
    }
    const QString serial = QStringLiteral("%1").arg(0x100000 + random() % 20, 6, 16).toUpper();
    const QString reason = random() % 3 == 0 ? QStringLiteral("cleared") : OrderedReason(kShop);
    journal += JournalBlock(time, serial, reason, barcodes);
  }
  return journal + tail;
}

void Write(const fs::path& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::abort();
  }
}

// A settings folder whose two journal files are full.
struct FullJournalFolder {
  explicit FullJournalFolder(LastErase lastErase) {
    std::mt19937 random(16);
    const auto limit = static_cast<qint64>(ScanJournal::kRotationSize);
    const bool eraseNearTheEnd = lastErase == LastErase::NearTheEnd;
    QByteArray rotated = FullJournal(limit, random, false, false);
    if (lastErase == LastErase::InTheRotatedFile) {
      // The erase right at the start: the whole rotated file is read.
      const QDateTime time(QDate(2026, 12, 1), QTime(8, 0), Qt::OffsetFromUTC, 3600);
      rotated.prepend(JournalBlock(time, kSerial, QStringLiteral("cleared"), {}));
    }
    Write(journal.RotatedPath(), rotated);
    QByteArray current = FullJournal(limit - 4096, random, eraseNearTheEnd, true);
    if (eraseNearTheEnd) {
      // A few blocks of other scanners after the erase and the order.
      current += FullJournal(2048, random, false, false);
    }
    Write(journal.Path(), current);
  }

  QTemporaryDir folder;
  ScanJournal journal{fs::path(folder.path().toStdString())};
};

void LookUpOrdersInAFullJournal(benchmark::State& state) {
  const FullJournalFolder full(static_cast<LastErase>(state.range(0)));
  const std::vector<QString> stored = StoredBarcodes();
  std::size_t ordered = 0;
  for (auto _ : state) {
    const ScanOrders orders = LookUpOrders(ReadSinceLastErase(full.journal, kSerial), stored);
    ordered = orders.OrderedCount();
    benchmark::DoNotOptimize(ordered);
  }
  if (ordered != kOrderedBarcodes) {
    state.SkipWithError("the ordered scans were not found");
  }
}
BENCHMARK(LookUpOrdersInAFullJournal)
    ->ArgName("last_erase")
    ->Arg(static_cast<int>(LastErase::NearTheEnd))
    ->Arg(static_cast<int>(LastErase::InTheRotatedFile))
    ->Arg(static_cast<int>(LastErase::Never))
    ->Unit(benchmark::kMillisecond);

// A scanner in memory: the listing costs the program's own work only, not a
// serial line's.
class StoredScanner final : public ScannerLibrary {
 public:
  bool ProbePort(std::int32_t) override { return true; }
  std::int32_t ConfigureLink(std::int32_t) override { return 0; }
  std::int32_t SetTimeout(std::int32_t) override { return 0; }
  std::int32_t OpenPort(std::int32_t) override { return 0; }
  std::int32_t ClosePort(std::int32_t) override { return 0; }
  std::int32_t CountStoredBarcodes() override { return kStoredBarcodes; }
  std::int32_t QueryDeviceStatus(std::uint8_t* status) override {
    std::memset(status, 0, kStatusSize);
    return 0;
  }
  std::int32_t ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) override {
    const std::uint8_t serial[kIdentitySize] = {0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0};
    std::memcpy(identity, serial, static_cast<std::size_t>(std::min(size, kIdentitySize)));
    return 0;
  }
  std::int32_t QueryTextMode() override { return 1; }
  std::int32_t QueryTrailerMode() override { return 0; }
  std::int32_t ReadBarcodeRecord(std::uint8_t* record, std::int32_t index, std::int32_t) override {
    const QByteArray text = barcodes_[static_cast<std::size_t>(index)].toLatin1();
    record[0] = 2;
    record[1] = 0;
    std::memcpy(record + 2, text.constData(), static_cast<std::size_t>(text.size()));
    return static_cast<std::int32_t>(text.size()) + 2;
  }
  std::int32_t ClearStoredBarcodes() override { return 0; }

 private:
  std::vector<QString> barcodes_ = StoredBarcodes();
};

class NoPrompts final : public UserPrompts {
 public:
  PromptAnswer Ask(const Prompt&) override { return PromptAnswer::Ok; }
  std::optional<QString> AskSaveFileName(const QString& /*folder*/) override { return std::nullopt; }
};

// "Scanner auslesen" of a full scanner, from the count to the greyed rows;
// without a journal for comparison (last_erase -1).
void ListAScannerWithAFullJournal(benchmark::State& state) {
  std::optional<FullJournalFolder> full;
  QTemporaryDir empty;
  if (state.range(0) >= 0) {
    full.emplace(static_cast<LastErase>(state.range(0)));
  }
  const QString folder = full ? full->folder.path() : empty.path();
  QWidget window;
  StoredScanner library;
  NoPrompts prompts;
  QtBackgroundWork work(&window);
  auto* barcodeList = new QListWidget(&window);
  SettingsWriter settings((folder + QStringLiteral("/KVR_APPL.INI")).toStdString());
  ScannerLink link(library, prompts, work, settings,
                   ScannerControls{new QComboBox(&window), barcodeList, new QPushButton(&window),
                                   new QPushButton(&window)},
                   (folder + QStringLiteral("/KVR_APPL.INI")).toStdString(), folder.toStdString());
  for (auto _ : state) {
    link.ListBarcodes(ListingMode::Read);
  }
  const std::size_t expected = full ? kOrderedBarcodes : 0;
  if (barcodeList->count() != kStoredBarcodes + 1 || link.Listed().orders.OrderedCount() != expected) {
    state.SkipWithError("the listing did not show what the journal holds");
  }
}
BENCHMARK(ListAScannerWithAFullJournal)
    ->ArgName("last_erase")
    ->Arg(-1)
    ->Arg(static_cast<int>(LastErase::NearTheEnd))
    ->Arg(static_cast<int>(LastErase::InTheRotatedFile))
    ->Arg(static_cast<int>(LastErase::Never))
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
