#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CIniFile.h"
#include "FileDigest.h"
#include "ProfileText.h"
#include "Utf8Path.h"
#include "WindowsTempFolder.h"

namespace {

namespace fs = std::filesystem;

// The tests play on a German or Western European PC, whose ANSI code page
// is Windows-1252 (Wine's too in such a locale).
class ProfileTextWindowsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GetACP(), 1252u) << "the tests need the Windows-1252 code page"; }
};

// A settings file of the earlier version, written by the Windows profile
// functions: every umlaut a single byte of the code page.
TEST_F(ProfileTextWindowsTest, AFileOfTheEarlierVersionReadsAsItsCharacters) {
  const WindowsTempFolder temporary;
  const fs::path bundleFolder = temporary.Path() / L"Zertifikate f\u00FCr J\u00FCrgen";
  const fs::path saveFolder = temporary.Path() / L"Bestellungen J\u00F6rg";
  fs::create_directory(bundleFolder);
  fs::create_directory(saveFolder);
  std::ofstream(bundleFolder / L"ca.pem", std::ios::binary) << "-----BEGIN CERTIFICATE-----\n";
  const std::string ansiFolder = temporary.Utf8();
  const fs::path settings = temporary.Path() / L"KVR_APPL.INI";
  std::ofstream(settings, std::ios::binary)
      << "[GLOBAL]\r\nUSERNAME_INPUT=J\xFCrgen M\xFCller\r\nPASSWORD_INPUT=Gr\xFC\xDF"
         "e\x80"
         "2026\r\n"
      << "CA_BUNDLE=" << ansiFolder << "\\Zertifikate f\xFCr J\xFCrgen\\ca.pem\r\n"
      << "SAVE_FILE_PATH=" << ansiFolder << "\\Bestellungen J\xF6rg\\#SERIAL#.txt\r\n";
  CIniFile ini;
  ini.SetFileName(Utf8OfPath(settings));

  EXPECT_EQ(ini.GetString("USERNAME_INPUT"), "J\xC3\xBCrgen M\xC3\xBCller");
  EXPECT_EQ(ini.GetString("PASSWORD_INPUT"),
            "Gr\xC3\xBC\xC3\x9F"
            "e\xE2\x82\xAC"
            "2026");
  const std::optional<HashedFile> bundle = ReadHashedFile(PathOfUtf8(ini.GetString("CA_BUNDLE")));
  ASSERT_TRUE(bundle.has_value());
  EXPECT_EQ(bundle->content, "-----BEGIN CERTIFICATE-----\n");
  EXPECT_EQ(PathOfUtf8(ini.GetString("SAVE_FILE_PATH")).parent_path(), saveFolder);
}

struct WrittenCase {
  const char* name;
  std::string utf8;
  std::string stored;
};

void PrintTo(const WrittenCase& row, std::ostream* out) { *out << row.name; }

class WrittenValue : public ProfileTextWindowsTest, public testing::WithParamInterface<WrittenCase> {};

// In the code page where the earlier version can read it, else UTF-8; the
// program reads every value back as it was.
TEST_P(WrittenValue, IsStoredSoThatItReadsBackTheSame) {
  EXPECT_EQ(profile_text::ForFile(GetParam().utf8), GetParam().stored);
  EXPECT_EQ(profile_text::FromFile(GetParam().stored), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenValue,
    testing::Values(WrittenCase{"Ascii", "praxis@lumadent.example", "praxis@lumadent.example"},
                    WrittenCase{"Umlauts", "J\xC3\xBCrgen M\xC3\xBCller", "J\xFCrgen M\xFCller"},
                    WrittenCase{"Euro", "5 \xE2\x82\xAC", "5 \x80"},
                    WrittenCase{"OutsideTheCodePage",
                                "\xC5\x81\xC3\xB3"
                                "d\xC5\xBA",
                                "\xC5\x81\xC3\xB3"
                                "d\xC5\xBA"},
                    WrittenCase{"CodePageBytesThatReadAsUtf8", "\xC3\x83\xC2\xBC", "\xC3\x83\xC2\xBC"}),
    [](const testing::TestParamInfo<WrittenCase>& info) { return info.param.name; });

}  // namespace
