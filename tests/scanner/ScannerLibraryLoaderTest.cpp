/*
 * Loads the scanner library from temporary program folders that lack a usable bridge or library,
 * and checks the message this leads to. Each row of the suite fills bin/ and lib/ in its own way;
 * the test body then loads, makes the first calls and takes the notice from the loader's result or
 * from the bridge's report. The calls have to come before the check, since the bridge names a
 * broken library only when it is first called.
 */
#include <ProgramFolder.h>
#include <ScannerLibraryLoader.h>
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A program folder bin/ beside lib/, as the build and the installation lay
// them out; the bridge and the library are put there by each case.
struct Layout {
  const char* name;
  std::function<void(const fs::path& bin, const fs::path& lib)> make;
  const char* caption;
  const char* text;
  // False: named at start-up; true: named by the bridge, with the first call.
  bool byTheBridge;
};

// GoogleTest finds this function by its name and prints the row's name in a failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Layout& row, std::ostream* out) { *out << row.name; }

const fs::path kBuilt = ProgramFolder();

void CopyBridge(const fs::path& bin) {
  fs::copy_file(kBuilt / "kvr-scanner-bridge", bin / "kvr-scanner-bridge");
}

class ScannerLibraryLoaderTest : public testing::TestWithParam<Layout> {};

// A library that cannot be used is named once and the window goes on
// without a scanner.
TEST_P(ScannerLibraryLoaderTest, AnUnusableLibraryIsNamed) {
  const Layout& row = GetParam();
  // Declared before the loaded library and so destroyed after it: the files stay on disk as long
  // as the library is in use.
  const QTemporaryDir folder;
  const fs::path bin = fs::path(folder.path().toStdString()) / "bin";
  const fs::path lib = fs::path(folder.path().toStdString()) / "lib";
  fs::create_directories(bin);
  fs::create_directories(lib);
  row.make(bin, lib);

  const LoadedScannerLibrary loaded = LoadScannerLibrary(bin.string());
  std::vector<Prompt> boxes;
  if (loaded.watch != nullptr) {
    loaded.watch->ReportTo([&boxes](const Prompt& box) { boxes.push_back(box); }, [](const QString&) {});
  }
  EXPECT_FALSE(loaded.library->ProbePort(1));
  EXPECT_EQ(loaded.library->CountStoredBarcodes(), -1);

  // A report by the bridge counts only if it came exactly once; none or two leave the optional
  // empty, and the assertion below prints how many there were.
  const std::optional<Prompt> notice =
      row.byTheBridge ? (boxes.size() == 1 ? std::optional(boxes.front()) : std::nullopt) : loaded.notice;
  ASSERT_TRUE(notice.has_value()) << boxes.size() << " boxes";
  EXPECT_EQ(notice->caption.toStdString(), row.caption);
  EXPECT_TRUE(notice->text.contains(QString::fromUtf8(row.text))) << notice->text.toStdString();
  EXPECT_EQ(boxes.size(), row.byTheBridge ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScannerLibraryLoaderTest,
    testing::Values(Layout{"NoBridge",
                           [](const fs::path&, const fs::path& lib) {
                             fs::copy_file(kBuilt.parent_path() / "lib" / "libvtx5.so", lib / "libvtx5.so");
                           },
                           "Scanner-Bibliothek unbrauchbar", "Die Datei kvr-scanner-bridge fehlt", false},
                    Layout{"NoLibrary", [](const fs::path& bin, const fs::path&) { CopyBridge(bin); },
                           "Scanner-Bibliothek fehlt", "Die Datei libvtx5.so fehlt", false},
                    Layout{"NoLibraryFile",
                           [](const fs::path& bin, const fs::path& lib) {
                             CopyBridge(bin);
                             // The temporary stream is closed at the end of this statement, so the
                             // text is on disk before the loader runs.
                             std::ofstream(lib / "libvtx5.so") << "keine Bibliothek";
                           },
                           "Scanner-Bibliothek unbrauchbar", "lässt sich nicht laden", true},
                    Layout{"AnotherLibrary",
                           [](const fs::path& bin, const fs::path& lib) {
                             CopyBridge(bin);
                             // A real shared library under the expected name: it loads, but has
                             // none of the VTX5_ functions, so the message lists these instead of
                             // a load error.
                             fs::copy_file("/lib/x86_64-linux-gnu/libm.so.6", lib / "libvtx5.so");
                           },
                           "Scanner-Bibliothek unbrauchbar",
                           "fehlen Funktionen: VTX5_ProbePort, VTX5_ConfigureLink", true}),
    [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

}  // namespace
