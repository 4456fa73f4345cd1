/*
 * Checks both ends of loading the transfer library: LoadCurl gives either a set of functions or a
 * reason in failure, and FailureNotice puts such a reason into the text for the user. The notice
 * test fills its ShopFailure by hand, so it does not depend on a load that fails.
 */
#include <CurlFunctions.h>
#include <ShopFailure.h>
#include <TransferLibrary.h>
#include <gtest/gtest.h>

namespace {

TEST(TransferLibraryTest, LoadsEveryFunctionFromItsFile) {
  const CurlLoad load = LoadCurl(TransferLibrary::File());

  // ASSERT ends the test here on failure, before the empty optional would be dereferenced below.
  ASSERT_TRUE(load.functions.has_value()) << load.failure;
  EXPECT_EQ(load.failure, "");
  EXPECT_STREQ(load.functions->easyStrerror(CURLE_OK), "No error");
}

TEST(TransferLibraryTest, AMissingFileGivesTheSystemsReason) {
  const CurlLoad load = LoadCurl("libkvr-no-transfer-library.so.4");

  EXPECT_FALSE(load.functions.has_value());
  // The wording is the system's, so the test asks just for some text.
  EXPECT_NE(load.failure, "");
}

// Another library loads, but it is not libcurl.
TEST(TransferLibraryTest, AFileWithoutTheFunctionsNamesTheFirstOneMissing) {
  const CurlLoad load = LoadCurl(KVR_OTHER_LIBRARY_FILE);

  EXPECT_FALSE(load.functions.has_value());
  EXPECT_EQ(load.failure, "curl_global_init fehlt");
}

TEST(TransferLibraryTest, TheBoxNamesTheFileAndTheReason) {
  ShopFailure failure;
  failure.kind = ShopFailure::Kind::NoTransferLibrary;
  failure.detail = QStringLiteral("cannot open shared object file");
  const QString sentence =
      QStringLiteral(
          "Die Programmdatei %1 für die Verbindung zum Webshop konnte nicht geladen werden "
          "(cannot open shared object file). Bitte installieren Sie das Programm neu.")
          .arg(QString::fromLatin1(TransferLibrary::File()));

  // One failure, two wordings: the upload adds that the scans stay on the scanner, the deletion
  // ends after the shared sentence.
  const Prompt upload = FailureNotice(LoginWording::CartUpload, failure);
  const Prompt deletion = FailureNotice(LoginWording::CartDeletion, failure);

  EXPECT_EQ(upload.caption, QStringLiteral("Übertragung fehlgeschlagen"));
  EXPECT_EQ(upload.text, sentence + QStringLiteral("\r\n\r\nDie Scans bleiben auf dem Scanner."));
  EXPECT_EQ(deletion.caption, QStringLiteral("Warenkorb nicht gelöscht"));
  EXPECT_EQ(deletion.text, sentence);
}

}  // namespace
