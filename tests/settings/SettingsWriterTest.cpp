#include <HeldFolderLock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CIniFile.h"
#include "SettingsTestSupport.h"
#include "SettingsWriter.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kWritten = 10s;
const SettingsWriteTiming kQuick{.patience = 50ms, .retryPause = 50ms};

class SettingsWriterTest : public testing::Test {
 protected:
  std::string Setting(const char* key) const {
    CIniFile ini;
    ini.SetFileName(iniPath_);
    return ini.GetString(key, "(missing)");
  }

  TempFolder folder_;
  std::string iniPath_ = folder_ / "KVR_APPL.INI";
};

// The window hands a value over and goes on, however long another process
// keeps the file: the value lands once the lock is free, the last one of
// each key, all in one replacement.
TEST_F(SettingsWriterTest, AWriteNeverWaitsForAnotherProcessesLockAndKeepsTheLastValue) {
  WriteBytes(iniPath_, "[GLOBAL]\nUSERNAME_INPUT=alt\nTIMEOUT=250\n");
  SettingsWriter settings(iniPath_, {}, SettingsWriteTiming{.patience = 200ms, .retryPause = 100ms});
  HeldFolderLock holder(folder_.Path());
  ASSERT_TRUE(holder.Held());

  for (const char* typed : {"a", "an", "ann", "anna"}) {
    settings.Write("USERNAME_INPUT", typed);
  }
  settings.WriteInt("SUM_UP_PRODUCTS", 1);

  EXPECT_EQ(ReadBytes(iniPath_), "[GLOBAL]\nUSERNAME_INPUT=alt\nTIMEOUT=250\n");
  EXPECT_FALSE(settings.WaitUntilWritten(300ms));
  EXPECT_EQ(holder.Release(), 0);
  ASSERT_TRUE(settings.WaitUntilWritten(kWritten));
  EXPECT_EQ(ReadBytes(iniPath_), "[GLOBAL]\nUSERNAME_INPUT=anna\nTIMEOUT=250\nSUM_UP_PRODUCTS=1\n");
}

// The box comes once while the lock stays kept, and once more only after a
// write got through in between.
TEST_F(SettingsWriterTest, AWriteKeptFromTheFileIsToldOnceUntilOneSucceeds) {
  std::atomic<int> told = 0;
  SettingsWriter settings(
      iniPath_,
      [&told](SettingsTrouble trouble) {
        EXPECT_EQ(trouble, SettingsTrouble::KeptByAnother);
        ++told;
      },
      kQuick);
  {
    HeldFolderLock holder(folder_.Path());
    ASSERT_TRUE(holder.Held());
    settings.Write("USERNAME_INPUT", "anna");
    for (int i = 0; i < 200 && told == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(told, 1);
    // Retries, and new values, while the lock stays kept.
    settings.Write("USERNAME_INPUT", "bert");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(told, 1);
  }
  ASSERT_TRUE(settings.WaitUntilWritten(kWritten));
  EXPECT_EQ(Setting("USERNAME_INPUT"), "bert");
  EXPECT_EQ(told, 1);

  HeldFolderLock again(folder_.Path());
  ASSERT_TRUE(again.Held());
  settings.Write("USERNAME_INPUT", "carl");
  for (int i = 0; i < 200 && told == 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(told, 2);
}

// A write the system refuses is told once, and its values go out again with
// the next change, so that no field's value is lost on the way.
TEST_F(SettingsWriterTest, AWriteTheSystemRefusesIsToldAndGoesOutWithTheNextChange) {
  std::vector<SettingsTrouble> told;
  std::mutex toldMutex;
  const std::filesystem::path folder = folder_ / "not yet";
  const std::string iniPath = folder / "KVR_APPL.INI";
  SettingsWriter settings(
      iniPath,
      [&](SettingsTrouble trouble) {
        const std::lock_guard lock(toldMutex);
        told.push_back(trouble);
      },
      kQuick);

  settings.Write("PASSWORD_INPUT", "geheim");
  ASSERT_TRUE(settings.WaitUntilWritten(kWritten));
  settings.Write("USERNAME_INPUT", "anna");
  ASSERT_TRUE(settings.WaitUntilWritten(kWritten));
  EXPECT_FALSE(std::filesystem::exists(iniPath));
  {
    const std::lock_guard lock(toldMutex);
    EXPECT_EQ(told, std::vector<SettingsTrouble>{SettingsTrouble::Refused});
  }

  std::filesystem::create_directory(folder);
  settings.Write("USERNAME_INPUT", "bert");
  ASSERT_TRUE(settings.WaitUntilWritten(kWritten));
  CIniFile ini;
  ini.SetFileName(iniPath);
  EXPECT_EQ(ini.GetString("PASSWORD_INPUT"), "geheim");
  EXPECT_EQ(ini.GetString("USERNAME_INPUT"), "bert");
  const std::lock_guard lock(toldMutex);
  EXPECT_EQ(told.size(), 1u);
}

// What the window handed over just before it closed still reaches the file.
TEST_F(SettingsWriterTest, TheEndWritesWhatStillWaits) {
  {
    SettingsWriter settings(iniPath_);
    settings.Write("USERNAME_INPUT", "anna");
    settings.Write("REST_API_BASKET_URL", "https://shop/");
  }
  EXPECT_EQ(Setting("USERNAME_INPUT"), "anna");
  EXPECT_EQ(Setting("REST_API_BASKET_URL"), "https://shop/");
}

}  // namespace
