/*
 * Judges VTX5.dll from its bytes before anything runs it: it must exist, be a Windows library, be
 * built for a supported processor and export the needed ordinals. Its machine type then picks the
 * 32-bit or 64-bit bridge that will call it. The first check that fails ends the search with a
 * library that finds no scanner and a box for that cause. RefusedLibraryNotice and
 * UnstartedBridgeNotice word what can still go wrong once the bridge runs, with the same helpers.
 */
#include <WideText.h>

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "BridgeScannerLibrary.h"
#include "PeImage.h"
#include "ScannerLibraryLoader.h"
#include "ScannerLibraryNotices.h"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kLibraryFile[] = L"VTX5.dll";
constexpr wchar_t kBridge64[] = L"kvr-scanner-bridge.exe";
constexpr wchar_t kBridge32[] = L"kvr-scanner-bridge-i686.exe";

QString TextOfFolder(const fs::path& folder) {
  return QDir::toNativeSeparators(QString::fromStdWString(folder.wstring()));
}

QString WithoutScannerAdvice() {
  return QStringLiteral(
      "\r\n\r\nDas Programm arbeitet ohne Scanner weiter. Bitte legen Sie die Datei VTX5.dll des "
      "Scanner-Herstellers in diesen Ordner und starten Sie das Programm neu.");
}

// For a missing bridge, which belongs to this program; WithoutScannerAdvice is for trouble with
// the maker's DLL, which the user has to supply.
QString ReinstallAdvice() {
  return QStringLiteral("\r\n\r\nDas Programm arbeitet ohne Scanner weiter. Bitte installieren Sie es neu.");
}

Prompt Unusable(const QString& text) {
  Prompt notice;
  notice.icon = PromptIcon::Warning;
  notice.caption = QStringLiteral("Scanner-Bibliothek unbrauchbar");
  notice.text = text;
  return notice;
}

QString LibraryInFolder(const fs::path& folder) {
  return QStringLiteral("Die Scanner-Bibliothek VTX5.dll im Programmordner\r\n") + TextOfFolder(folder);
}

Prompt MissingLibraryNotice(const fs::path& folder) {
  Prompt notice;
  notice.icon = PromptIcon::Warning;
  notice.caption = QStringLiteral("Scanner-Bibliothek fehlt");
  notice.text = QStringLiteral("Die Scanner-Bibliothek VTX5.dll fehlt im Programmordner\r\n") +
                TextOfFolder(folder) + WithoutScannerAdvice();
  return notice;
}

// The reason must be a whole sentence with its full stop, since the advice follows it after a
// blank line.
Prompt NotLoadableNotice(const fs::path& folder, const QString& why) {
  return Unusable(LibraryInFolder(folder) + QStringLiteral("\r\nlässt sich nicht laden: ") + why +
                  WithoutScannerAdvice());
}

// Used for ordinals found missing in the file's headers and for those the bridge reports. The
// vector is a copy, so sorting it leaves the caller's order alone. One ordinal takes the singular
// sentence; 3 and 12 give "3, 12" in the plural one.
Prompt MissingOperationsNotice(const fs::path& folder, std::vector<std::uint16_t> ordinals) {
  std::sort(ordinals.begin(), ordinals.end());
  QStringList numbers;
  for (const std::uint16_t ordinal : ordinals) {
    numbers.append(QString::number(ordinal));
  }
  return Unusable(QStringLiteral("Der Scanner-Bibliothek VTX5.dll im Programmordner\r\n") +
                  TextOfFolder(folder) +
                  (ordinals.size() == 1 ? QStringLiteral("\r\nfehlt die Funktion mit der Nummer %1.")
                                        : QStringLiteral("\r\nfehlen die Funktionen mit den Nummern %1."))
                      .arg(numbers.join(QStringLiteral(", "))) +
                  QStringLiteral(" Sie ist nicht die Bibliothek des KVR-7100.") + WithoutScannerAdvice());
}

// The first arg fills %1 with the bitness, the second %2 with the bridge's file name, so their
// order must follow the sentence.
Prompt MissingBridgeNotice(const fs::path& folder, const fs::path& bridge, int bits) {
  return Unusable(LibraryInFolder(folder) +
                  QStringLiteral("\r\nist eine %1-Bit-Bibliothek. Das Programm %2, das sie aufruft, fehlt in "
                                 "diesem Ordner.")
                      .arg(bits)
                      .arg(QString::fromStdWString(bridge.filename().wstring())) +
                  ReinstallAdvice());
}

// A file that cannot be opened gives an empty vector and no exception.
std::vector<std::uint8_t> FileBytes(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The binary search needs exportedOrdinals in ascending order; unsorted, it could report an
// ordinal as missing that is there. The result follows the order of kOperations.
std::vector<std::uint16_t> MissingOrdinals(const PeLibrary& library) {
  std::vector<std::uint16_t> missing;
  for (const bridge_protocol::OperationInfo& info : bridge_protocol::kOperations) {
    const std::uint16_t ordinal = bridge_protocol::OrdinalOf(info.operation);
    if (!std::binary_search(library.exportedOrdinals.begin(), library.exportedOrdinals.end(), ordinal)) {
      missing.push_back(ordinal);
    }
  }
  return missing;
}

}  // namespace

// States other than kOperationsMissing are worded as a failed load with the system error number
// that the bridge sent.
Prompt RefusedLibraryNotice(const BridgeFiles& files, const bridge_protocol::Hello& hello) {
  const fs::path folder = files.library.parent_path();
  if (hello.state == bridge_protocol::LibraryState::kOperationsMissing) {
    return MissingOperationsNotice(folder, hello.missingOrdinals);
  }
  return NotLoadableNotice(folder,
                           QStringLiteral("Windows-Fehler %1. Vielleicht fehlt eine Datei, die sie braucht, "
                                          "oder sie ist beschädigt.")
                               .arg(hello.systemError));
}

Prompt UnstartedBridgeNotice(const BridgeFiles& files, const QString& reason) {
  return NotLoadableNotice(files.library.parent_path(),
                           QStringLiteral("Das Programm %1, das sie aufruft, startet nicht (%2).")
                               .arg(QString::fromStdWString(files.program.filename().wstring()), reason));
}

// The library's own headers tell its bitness, so that the bridge of that
// bitness calls it; the library itself never enters the window's process.
LoadedScannerLibrary LoadScannerLibrary(const std::string& programFolder) {
  const fs::path folder(widetext::Widen(programFolder));
  const fs::path file = folder / kLibraryFile;
  std::error_code error;
  if (!fs::exists(file, error)) {
    return LoadedScannerLibrary::WithoutScanner(MissingLibraryNotice(folder));
  }
  // The file is read as plain data, so even a DLL of the other bitness can be examined here.
  const std::optional<PeLibrary> library = ReadPeLibrary(FileBytes(file));
  if (!library || !library->isLibrary) {
    return LoadedScannerLibrary::WithoutScanner(
        NotLoadableNotice(folder, QStringLiteral("Sie ist keine Windows-Bibliothek.")));
  }
  // Comes before the choice of bridge, which takes whatever is not i386 for 64-bit.
  if (library->machine != PeLibrary::kI386 && library->machine != PeLibrary::kAmd64) {
    // The number is padded to four hexadecimal digits: 0x1c4 appears as 0x01c4.
    return LoadedScannerLibrary::WithoutScanner(NotLoadableNotice(
        folder, QStringLiteral("Sie ist für einen anderen Prozessor gebaut (Maschinentyp 0x%1).")
                    .arg(library->machine, 4, 16, QLatin1Char('0'))));
  }
  // Checked here so that a foreign DLL of the same name is refused without starting a bridge.
  if (const std::vector<std::uint16_t> missing = MissingOrdinals(*library); !missing.empty()) {
    return LoadedScannerLibrary::WithoutScanner(MissingOperationsNotice(folder, missing));
  }
  const bool bits32 = library->machine == PeLibrary::kI386;
  const BridgeFiles files{folder / (bits32 ? kBridge32 : kBridge64), file};
  if (!fs::exists(files.program, error)) {
    LoadedScannerLibrary without =
        LoadedScannerLibrary::WithoutScanner(MissingBridgeNotice(folder, files.program, bits32 ? 32 : 64));
    // Set although the program is absent: the choice was made, and the caller can see which bridge
    // was wanted. The earlier refusals leave this path empty, as no bridge was chosen yet.
    without.bridge = files.program;
    return without;
  }
  auto bridged = std::make_unique<BridgeScannerLibrary>(files);
  LoadedScannerLibrary loaded;
  // Taken before the move, which leaves bridged null. Both pointers name one object, owned by
  // loaded.library.
  loaded.watch = bridged.get();
  loaded.library = std::move(bridged);
  loaded.bridge = files.program;
  return loaded;
}
