#include <ProgramFolder.h>
#include <ScannerLibraryLoader.h>
#include <WindowsTempFolder.h>
#include <gtest/gtest.h>

#include <QDir>
#include <array>
#include <fstream>

namespace {

// The test runs from the program folder of the build, where VTX5.dll lies;
// the library without two ordinals lies in a folder below it.
std::string BuiltLibraryFolder() { return ProgramFolder(); }
std::string IncompleteLibraryFolder() { return ProgramFolder() + "\\incomplete-vtx5"; }

QString FolderText(const std::string& folder) {
  return QDir::toNativeSeparators(QString::fromStdString(folder));
}

// What the window sees of a library that stands in for none: no scanner.
void ExpectNoScanner(ScannerLibrary& library) {
  EXPECT_FALSE(library.ProbePort(1));
  EXPECT_NE(library.OpenPort(1), 0);
  EXPECT_LT(library.CountStoredBarcodes(), 0);
}

TEST(ScannerLibraryLoader, OurLibraryIsCalledByOrdinal) {
  const LoadedScannerLibrary loaded = LoadScannerLibrary(BuiltLibraryFolder());
  ASSERT_FALSE(loaded.notice.has_value()) << loaded.notice->text.toStdString();
  ScannerLibrary& library = *loaded.library;

  // Each operation answers as only itself would without a connection, so a
  // wrong ordinal or calling convention shows as a wrong result or a crash.
  std::array<std::uint8_t, ScannerLibrary::kRecordSize> buffer{};
  EXPECT_FALSE(library.ProbePort(0));
  EXPECT_EQ(library.ConfigureLink(4), -2);
  EXPECT_EQ(library.ConfigureLink(3), 0);
  EXPECT_EQ(library.SetTimeout(0), -2);
  EXPECT_EQ(library.SetTimeout(1000), 0);
  EXPECT_EQ(library.OpenPort(0), -2);
  EXPECT_EQ(library.ClosePort(3), -1);
  EXPECT_EQ(library.CountStoredBarcodes(), -1);
  EXPECT_EQ(library.QueryDeviceStatus(nullptr), -2);
  EXPECT_EQ(library.QueryDeviceStatus(buffer.data()), -1);
  EXPECT_EQ(library.ReadDeviceIdentity(buffer.data(), 8), -2);
  EXPECT_EQ(library.ReadDeviceIdentity(buffer.data(), ScannerLibrary::kIdentitySize), -1);
  EXPECT_EQ(library.QueryTextMode(), -1);
  EXPECT_EQ(library.QueryTrailerMode(), -1);
  EXPECT_EQ(library.ReadBarcodeRecord(buffer.data(), -1, ScannerLibrary::kRecordSize), -2);
  EXPECT_EQ(library.ReadBarcodeRecord(buffer.data(), 0, ScannerLibrary::kRecordSize), -1);
  EXPECT_EQ(library.ClearStoredBarcodes(), -1);
}

// The built VTX5.dll beside the test comes first in the system's search
// order: only the program folder given may count.
TEST(ScannerLibraryLoader, AMissingLibraryIsNamedWithItsFolder) {
  const WindowsTempFolder folder;
  const LoadedScannerLibrary loaded = LoadScannerLibrary(folder.Utf8());
  ASSERT_TRUE(loaded.notice.has_value());
  EXPECT_EQ(loaded.notice->caption, QStringLiteral("Scanner-Bibliothek fehlt"));
  EXPECT_TRUE(loaded.notice->text.contains(QStringLiteral("VTX5.dll"))) << loaded.notice->text.toStdString();
  EXPECT_TRUE(loaded.notice->text.contains(FolderText(folder.Utf8()))) << loaded.notice->text.toStdString();
  ExpectNoScanner(*loaded.library);
}

TEST(ScannerLibraryLoader, AFileThatIsNoLibraryIsNamedWithItsFolder) {
  const WindowsTempFolder folder;
  std::ofstream(folder.Path() / L"VTX5.dll") << "kein Programm";
  const LoadedScannerLibrary loaded = LoadScannerLibrary(folder.Utf8());
  ASSERT_TRUE(loaded.notice.has_value());
  EXPECT_EQ(loaded.notice->caption, QStringLiteral("Scanner-Bibliothek unbrauchbar"));
  EXPECT_TRUE(loaded.notice->text.contains(QStringLiteral("lässt sich nicht laden")))
      << loaded.notice->text.toStdString();
  EXPECT_TRUE(loaded.notice->text.contains(FolderText(folder.Utf8()))) << loaded.notice->text.toStdString();
  ExpectNoScanner(*loaded.library);
}

TEST(ScannerLibraryLoader, ALibraryWithoutSomeOrdinalsNamesThemAll) {
  const LoadedScannerLibrary loaded = LoadScannerLibrary(IncompleteLibraryFolder());
  ASSERT_TRUE(loaded.notice.has_value());
  EXPECT_EQ(loaded.notice->caption, QStringLiteral("Scanner-Bibliothek unbrauchbar"));
  EXPECT_TRUE(loaded.notice->text.contains(QStringLiteral("fehlen die Funktionen mit den Nummern 5, 67.")))
      << loaded.notice->text.toStdString();
  EXPECT_TRUE(loaded.notice->text.contains(FolderText(IncompleteLibraryFolder())))
      << loaded.notice->text.toStdString();
  ExpectNoScanner(*loaded.library);
}

// The library's headers choose the bridge of its bitness; when that bridge
// is missing, the box names it.
TEST(ScannerLibraryLoader, A32BitLibraryNeedsThe32BitBridge) {
  const WindowsTempFolder folder;
  ASSERT_TRUE(CopyFileW((QString::fromStdString(BuiltLibraryFolder()) + QStringLiteral("\\i686\\VTX5.dll"))
                            .toStdWString()
                            .c_str(),
                        (folder.Path() / L"VTX5.dll").c_str(), TRUE));
  const LoadedScannerLibrary loaded = LoadScannerLibrary(folder.Utf8());
  ASSERT_TRUE(loaded.notice.has_value());
  EXPECT_EQ(loaded.notice->caption, QStringLiteral("Scanner-Bibliothek unbrauchbar"));
  EXPECT_TRUE(loaded.notice->text.contains(QStringLiteral("32-Bit-Bibliothek")))
      << loaded.notice->text.toStdString();
  EXPECT_TRUE(loaded.notice->text.contains(QStringLiteral("kvr-scanner-bridge-i686.exe")))
      << loaded.notice->text.toStdString();
  EXPECT_EQ(loaded.bridge, folder.Path() / L"kvr-scanner-bridge-i686.exe");
  ExpectNoScanner(*loaded.library);
}

}  // namespace
