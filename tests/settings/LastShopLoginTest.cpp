/*
 * Checks that the last shop login survives a write and a read, and that its file stays private to
 * the account, is not reached through a link, and counts as absent when it is unusable. The second
 * group checks ReadHashedFile, which returns a file's content together with its SHA-256 digest.
 * Both work on real files in a temporary folder and need POSIX modes, links and FIFOs.
 */
#include <FileDigest.h>
#include <LastShopLogin.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "SettingsTestSupport.h"

namespace fs = std::filesystem;

namespace {

class LastShopLoginTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  // Built from folder_, which must therefore be declared first. The folders home and veldmark do
  // not exist yet, so a first write has to make them.
  fs::path file_ = folder_.Path() / "home" / "veldmark" / "LAST_SHOP.INI";
  const ShopLogin login_{"https://shop.dental-depot.de:443", "https://shop.dental-depot.de/",
                         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"};
};

TEST_F(LastShopLoginTest, IsReadBackAsWritten) {
  EXPECT_EQ(ReadLastShopLogin(file_), std::nullopt);
  ASSERT_TRUE(WriteLastShopLogin(file_, login_));

  const std::optional<ShopLogin> read = ReadLastShopLogin(file_);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->host, login_.host);
  EXPECT_EQ(read->address, login_.address);
  EXPECT_EQ(read->caBundleSha256, login_.caBundleSha256);

  // The empty digest has to replace the one stored before. If it were skipped, the new host would
  // be paired with the old digest.
  ASSERT_TRUE(WriteLastShopLogin(file_, ShopLogin{"https://shop.example:443", "https://shop.example/", ""}));
  EXPECT_EQ(ReadLastShopLogin(file_)->host, "https://shop.example:443");
  EXPECT_EQ(ReadLastShopLogin(file_)->caBundleSha256, "");
}

// Only the account itself may read or change where its password goes.
TEST_F(LastShopLoginTest, TheFileAndTheFoldersMadeForItAreTheAccountsAlone) {
  // Under this mask a plain create would typically give 0644 and 0755. The modes expected below
  // must thus come from the writer and not from the mask the tests happen to run with.
  const ScopedUmask umask(022);
  ASSERT_TRUE(WriteLastShopLogin(file_, login_));

  EXPECT_EQ(ModeOf(file_.string()), 0600u);
  for (const fs::path& made : {file_.parent_path(), file_.parent_path().parent_path()}) {
    EXPECT_EQ(ModeOf(made.string()), 0700u) << made;
  }
  // Nothing of the write is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(LastShopLoginTest, ALinkInItsPlaceIsReplacedAndNeverFollowed) {
  const fs::path elsewhere = folder_.Path() / "elsewhere.ini";
  WriteBytes(elsewhere.string(), "[LAST_LOGIN]\nHOST=https://planted.example:443\n");
  fs::create_directories(file_.parent_path());
  fs::create_symlink(elsewhere, file_);

  EXPECT_EQ(ReadLastShopLogin(file_), std::nullopt);
  // The write has to put a new file where the link was. Opening the path for writing would follow
  // the link and overwrite elsewhere.ini, which the last check would show.
  ASSERT_TRUE(WriteLastShopLogin(file_, login_));

  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_EQ(ReadLastShopLogin(file_)->host, login_.host);
  EXPECT_EQ(ReadBytes(elsewhere.string()), "[LAST_LOGIN]\nHOST=https://planted.example:443\n");
}

TEST_F(LastShopLoginTest, WhatCannotBeWrittenOrReadCountsAsNoMemory) {
  // An ordinary file stands where a folder is needed, so neither the folder nor the file below it
  // can be made.
  WriteBytes((folder_.Path() / "plain").string(), "x");
  EXPECT_FALSE(WriteLastShopLogin(folder_.Path() / "plain" / "LAST_SHOP.INI", login_));
  EXPECT_FALSE(WriteLastShopLogin(fs::path(), login_));
  // An address with a line break could not be read back as written.
  EXPECT_FALSE(WriteLastShopLogin(file_, ShopLogin{login_.host, "https://a/\nHOST=x", ""}));
  // The refused write must not leave a part of the login behind either.
  EXPECT_EQ(ReadLastShopLogin(file_), std::nullopt);

  fs::create_directories(file_.parent_path());
  // An address without a HOST is no complete login, so the reader returns nothing, not a login
  // with an empty host.
  WriteBytes(file_.string(), "[LAST_LOGIN]\nADDRESS=https://shop.example/\n");
  EXPECT_EQ(ReadLastShopLogin(file_), std::nullopt);
}

TEST(ReadHashedFileTest, ReadsAndHashesTheContentAndFollowsALink) {
  TempFolder folder;
  const fs::path file = folder.Path() / "bundle.pem";
  WriteBytes(file.string(), "abc");
  std::optional<HashedFile> read = ReadHashedFile(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->content, "abc");
  EXPECT_EQ(read->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  // Links are followed here, unlike in ReadLastShopLogin, which returns nothing for one.
  fs::create_symlink(file, folder.Path() / "link.pem");
  EXPECT_EQ(ReadHashedFile(folder.Path() / "link.pem")->content, "abc");

  // Longer than one read, so that every piece counts.
  WriteBytes(file.string(), std::string(100'000, 'a'));
  read = ReadHashedFile(file);
  EXPECT_EQ(read->content, std::string(100'000, 'a'));
  EXPECT_EQ(read->sha256, "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee");

  // An empty file is still a file: it yields a digest, not nullopt.
  WriteBytes(file.string(), "");
  EXPECT_EQ(ReadHashedFile(file)->sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ReadHashedFileTest, NothingForWhatIsNoReadableFile) {
  TempFolder folder;
  EXPECT_FALSE(ReadHashedFile(folder.Path() / "missing.pem").has_value());
  EXPECT_FALSE(ReadHashedFile(folder.Path()).has_value());
  // A FIFO would block a plain open for good.
  const fs::path fifo = folder.Path() / "fifo.pem";
  // Asserted, because without the FIFO the check below would pass merely for a missing file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadHashedFile(fifo).has_value());
}

}  // namespace
