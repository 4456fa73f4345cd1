#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>

#include "CIniFile.h"
#include "SettingsTestSupport.h"

namespace {

using namespace std::string_literals;

class CIniFileTest : public testing::Test {
 protected:
  CIniFileTest() { ini_.SetFileName(path_); }

  TempFolder folder_;
  std::string path_ = folder_ / "KVR_APPL.INI";
  CIniFile ini_;
};

struct ValueCase {
  const char* name;
  std::optional<std::string> stored;  // nullopt: the key is missing
  std::int32_t asInt;                 // read with default 1000
  bool asBool;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class CIniFileValueTest : public CIniFileTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(CIniFileValueTest, ReadsTypedValuesFromTheFile) {
  const auto& c = GetParam();
  WriteBytes(path_, "[GLOBAL]\r\nOTHER=1\r\n" + (c.stored ? "KEY=" + *c.stored + "\r\n" : ""s));
  EXPECT_EQ(ini_.GetInt("KEY", 1000), c.asInt);
  EXPECT_EQ(ini_.GetBool("KEY"), c.asBool);
  EXPECT_EQ(ini_.GetString("KEY", "dflt"), c.stored.value_or("dflt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CIniFileValueTest,
    testing::Values(ValueCase{"Missing", std::nullopt, 1000, false}, ValueCase{"Empty", "", 1000, false},
                    ValueCase{"Letters", "abc", 0, false}, ValueCase{"NumberWithUnit", "250ms", 250, true},
                    ValueCase{"Negative", "-5", -5, true}, ValueCase{"Overlong", "12345678901", -1, true},
                    ValueCase{"Yes", "yes", 0, true}, ValueCase{"True", "TRUE", 0, true},
                    ValueCase{"Two", "2", 2, true}, ValueCase{"Zero", "0", 0, false},
                    ValueCase{"No", "no", 0, false}, ValueCase{"On", "on", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CIniFileTest, MissingFileFolderOrKeyGiveDefaults) {
  EXPECT_EQ(ini_.GetString("A", "d"), "d");
  EXPECT_EQ(ini_.GetString("A"), "");
  EXPECT_EQ(ini_.GetInt("A", 1000), 1000);
  EXPECT_FALSE(ini_.GetBool("A"));

  CIniFile inMissingFolder;
  inMissingFolder.SetFileName(folder_ / "missing/KVR_APPL.INI");
  EXPECT_EQ(inMissingFolder.GetString("A", "d"), "d");
  EXPECT_FALSE(inMissingFolder.WriteString("A", "1"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

TEST_F(CIniFileTest, NullKeyReadsTheDefaultAndWritesNothing) {
  WriteBytes(path_, "[GLOBAL]\n=x\n");
  EXPECT_EQ(ini_.GetString(nullptr, "d"), "d");
  EXPECT_EQ(ini_.GetInt(nullptr, 3), 3);
  EXPECT_FALSE(ini_.WriteString(nullptr, "v"));
  EXPECT_FALSE(ini_.WriteInt(nullptr, 1));
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\n=x\n");
}

TEST_F(CIniFileTest, FirstWriteCreatesTheFileSharedWithTheGroup) {
  ScopedUmask umask(0);
  ASSERT_TRUE(ini_.WriteString("USERNAME_INPUT", "anna"));
  ASSERT_TRUE(ini_.WriteInt("USED_PORT", -3));
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\nUSERNAME_INPUT=anna\nUSED_PORT=-3\n");
  EXPECT_EQ(ModeOf(path_), 0664u);
  EXPECT_EQ(ini_.GetInt("used_port", 0), -3);
}

TEST_F(CIniFileTest, WriteKeepsEveryOtherByteModeAndAcl) {
  const std::string before =
      "; Settings\r\n[Other]\r\nUSED_PORT=9\r\n\r\n[global]\r\n  used_port = 4 \r\nTIMEOUT=250\r\n";
  WriteBytes(path_, before);
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  acl_t acl = acl_from_text("u::rw-,g::r--,g:users:rw-,m::rw-,o::---");
  ASSERT_NE(acl, nullptr);
  ASSERT_EQ(acl_set_file(path_.c_str(), ACL_TYPE_ACCESS, acl), 0);
  acl_free(acl);

  ASSERT_TRUE(ini_.WriteInt("USED_PORT", 7));
  ASSERT_TRUE(ini_.WriteString("SAVEFILE", "1"));

  EXPECT_EQ(ReadBytes(path_),
            "; Settings\r\n[Other]\r\nUSED_PORT=9\r\n\r\n[global]\r\n  used_port "
            "=7\r\nTIMEOUT=250\r\nSAVEFILE=1\r\n");
  acl = acl_get_file(path_.c_str(), ACL_TYPE_ACCESS);
  ASSERT_NE(acl, nullptr);
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  EXPECT_STREQ(text, "user::rw-,group::r--,group:users:rw-,mask::rw-,other::---");
  acl_free(text);
  acl_free(acl);
  EXPECT_EQ(ModeOf(path_), 0660u);  // the group bits show the ACL mask
}

TEST_F(CIniFileTest, ReplacesAtomicallyLeavingNoTemporaryFiles) {
  WriteBytes(path_, "[GLOBAL]\nA=1\n");
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  ASSERT_TRUE(ini_.WriteString("A", "2"));
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one, not rewritten in place
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(CIniFileTest, LongValuesRoundTripWhole) {
  for (const std::size_t length : {510u, 511u, 512u, 513u, 1023u, 1024u, 70000u}) {
    const std::string value(length, 'k');
    ASSERT_TRUE(ini_.WriteString("PASSWORD_INPUT", value));
    EXPECT_EQ(ini_.GetString("PASSWORD_INPUT"), value) << length;
  }
}

TEST_F(CIniFileTest, ValueWithLineBreakIsRefusedAndFileKept) {
  WriteBytes(path_, "[GLOBAL]\nUSERNAME_INPUT=a\n");
  EXPECT_FALSE(ini_.WriteString("USERNAME_INPUT", "b\nAUTO=1"));
  EXPECT_EQ(ReadBytes(path_), "[GLOBAL]\nUSERNAME_INPUT=a\n");
  EXPECT_FALSE(ini_.GetBool("AUTO"));
}

TEST_F(CIniFileTest, GarbageFileReadsAsDefaultsAndStillTakesWrites) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) c = static_cast<char>(byte(random));
  garbage += std::string(300000, 'x');  // one huge line without a line end
  WriteBytes(path_, garbage);

  EXPECT_EQ(ini_.GetInt("TIMEOUT", 1000), 1000);
  EXPECT_EQ(ini_.GetString("USERNAME_INPUT", "d"), "d");
  EXPECT_FALSE(ini_.GetBool("AUTO"));

  ASSERT_TRUE(ini_.WriteString("USERNAME_INPUT", "anna"));
  EXPECT_EQ(ini_.GetString("USERNAME_INPUT"), "anna");
  EXPECT_EQ(ReadBytes(path_).substr(0, garbage.size()), garbage);
}

TEST_F(CIniFileTest, NonRegularFileAtThePathIsNeitherReadNorReplaced) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0664), 0);  // a read would block forever
  EXPECT_EQ(ini_.GetString("A", "d"), "d");
  EXPECT_FALSE(ini_.WriteString("A", "1"));
  EXPECT_EQ(std::filesystem::status(path_).type(), std::filesystem::file_type::fifo);

  ASSERT_EQ(::unlink(path_.c_str()), 0);
  ASSERT_EQ(::mkdir(path_.c_str(), 0775), 0);
  EXPECT_EQ(ini_.GetString("A", "d"), "d");
  EXPECT_FALSE(ini_.WriteString("A", "1"));
  EXPECT_TRUE(std::filesystem::is_directory(path_));
}

TEST_F(CIniFileTest, WriteReplacesASymlinkInsteadOfWritingThroughIt) {
  const std::string target = folder_ / "elsewhere.txt";
  WriteBytes(target, "[GLOBAL]\nA=1\n");
  std::filesystem::create_symlink(target, path_);
  ASSERT_TRUE(ini_.WriteString("A", "2"));
  EXPECT_EQ(ReadBytes(target), "[GLOBAL]\nA=1\n");
  EXPECT_FALSE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(ini_.GetString("A"), "2");
}

}  // namespace
