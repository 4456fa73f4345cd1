#include <FileSizeLimit.h>
#include <ScanJournal.h>
#include <SettingsLocation.h>
#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

QByteArray Contents(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const fs::path& path, const QByteArray& bytes) {
  QFile file(QString::fromStdString(path.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

std::string AclText(const fs::path& path) {
  acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return "(none)";
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  std::string result = text ? text : "(unprintable)";
  acl_free(text);
  acl_free(acl);
  return result;
}

QDateTime At(int offsetSeconds) {
  return QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3), Qt::OffsetFromUTC, offsetSeconds);
}

struct BlockCase {
  const char* name;
  QDateTime time;
  QString reason;
  std::vector<QString> barcodes;
  QByteArray expected;
};

void PrintTo(const BlockCase& row, std::ostream* out) { *out << row.name; }

class JournalBlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(JournalBlockTest, HeaderThenOneLinePerBarcode) {
  const BlockCase& row = GetParam();
  EXPECT_EQ(JournalBlock(row.time, QStringLiteral("0A1B2C"), row.reason, row.barcodes), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, JournalBlockTest,
    testing::Values(
        BlockCase{"cleared, east of Greenwich",
                  At(3600),
                  QStringLiteral("cleared"),
                  {QStringLiteral("4006381333931"), QStringLiteral("1234567")},
                  "# 2024-03-09T07:05:03+01:00 serial 0A1B2C cleared\r\n4006381333931\r\n1234567\r\n"},
        BlockCase{"sent, west with half hours",
                  At(-(3 * 3600 + 1800)),
                  QStringLiteral("sent https://shop.example/"),
                  {QStringLiteral("A\tB"), QStringLiteral("\u00C4BC"), QString()},
                  "# 2024-03-09T07:05:03-03:30 serial 0A1B2C sent https://shop.example/\r\n"
                  "A\tB\r\n\xC3\x84"
                  "BC\r\n\r\n"},
        BlockCase{"nothing stored, at UTC",
                  At(0),
                  QStringLiteral("cleared"),
                  {},
                  "# 2024-03-09T07:05:03+00:00 serial 0A1B2C cleared\r\n"}),
    [](const testing::TestParamInfo<BlockCase>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

class ScanJournalTest : public testing::Test {
 protected:
  QTemporaryDir temporary_;
  fs::path folder_ = temporary_.path().toStdString();
};

TEST_F(ScanJournalTest, BlocksAreAppended) {
  const ScanJournal journal(folder_);
  EXPECT_EQ(journal.Path(), folder_ / "KVR_SCANS.LOG");
  Write(journal.Path(), "# earlier\r\nX\r\n");

  EXPECT_EQ(journal.Append("# one\r\nA\r\n"), 0);
  EXPECT_EQ(journal.Append("# two\r\nB\r\n"), 0);

  EXPECT_EQ(Contents(journal.Path()), QByteArray("# earlier\r\nX\r\n# one\r\nA\r\n# two\r\nB\r\n"));
}

TEST_F(ScanJournalTest, AFilePastTheSizeLimitIsRenamedBeforeTheNextBlock) {
  const ScanJournal journal(folder_, 12);
  EXPECT_EQ(journal.RotatedPath(), folder_ / "KVR_SCANS.1.LOG");

  ASSERT_EQ(journal.Append("# 1\r\nAAAA\r\n"), 0);  // 11 bytes: not past 12
  ASSERT_EQ(journal.Append("# 2\r\nB\r\n"), 0);
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# 1\r\nAAAA\r\n# 2\r\nB\r\n"));
  EXPECT_FALSE(fs::exists(journal.RotatedPath()));

  ASSERT_EQ(journal.Append("# 3\r\nC\r\n"), 0);
  EXPECT_EQ(Contents(journal.RotatedPath()), QByteArray("# 1\r\nAAAA\r\n# 2\r\nB\r\n"));
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# 3\r\nC\r\n"));

  ASSERT_EQ(journal.Append("# 4\r\nDDDDDDDDDD\r\n"), 0);
  ASSERT_EQ(journal.Append("# 5\r\nE\r\n"), 0);
  EXPECT_EQ(Contents(journal.RotatedPath()), QByteArray("# 3\r\nC\r\n# 4\r\nDDDDDDDDDD\r\n"));
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# 5\r\nE\r\n"));
}

TEST_F(ScanJournalTest, APlantedLinkIsReplacedWithoutTouchingItsTarget) {
  const ScanJournal journal(folder_);
  const fs::path target = folder_ / "elsewhere.txt";
  Write(target, "secret\n");
  fs::create_symlink(target, journal.Path());

  EXPECT_EQ(journal.Append("# one\r\nA\r\n"), 0);

  EXPECT_FALSE(fs::is_symlink(journal.Path()));
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# one\r\nA\r\n"));
  EXPECT_EQ(Contents(target), QByteArray("secret\n"));
}

TEST_F(ScanJournalTest, AFolderInItsPlaceFails) {
  const ScanJournal journal(folder_);
  fs::create_directory(journal.Path());

  EXPECT_EQ(journal.Append("# one\r\nA\r\n"), EISDIR);
}

TEST_F(ScanJournalTest, ABlockThatDoesNotFitLeavesNothingOfItself) {
  const ScanJournal journal(folder_);
  Write(journal.Path(), "# earlier\r\nX\r\n");
  int result = 0;
  {
    const FileSizeLimit full(20);
    result = journal.Append("# one\r\nAAAAAAAAAA\r\n");
  }
  EXPECT_EQ(result, EFBIG);
  EXPECT_EQ(Contents(journal.Path()), QByteArray("# earlier\r\nX\r\n"));
}

TEST_F(ScanJournalTest, InTheSettingsFolderGroupUsersMayAppend) {
  fs::create_directory(folder_ / "shared");
  const fs::path settings =
      ResolveSettingsPath((folder_ / "program").string(), (folder_ / "shared").string());
  ASSERT_NE(settings.parent_path(), folder_ / "program");
  const ScanJournal journal(settings.parent_path());

  ASSERT_EQ(journal.Append("# one\r\nA\r\n"), 0);

  EXPECT_EQ(AclText(journal.Path()), "user::rw-,group::rwx,group:users:rwx,mask::rw-,other::r--");
}

}  // namespace
