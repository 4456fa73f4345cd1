/*
 * Looks for the bridge program and for libvtx5.so at fixed places relative to the program folder
 * and checks no more than that both exist. When one is absent, the result is a library that finds
 * no scanner plus a box naming that file. Whether the library loads and has its operations shows
 * once the bridge answers; the two notices outside the unnamed namespace word those later
 * failures. The boxes share the ending that Warning appends.
 */
#include <Utf8Path.h>

#include <QStringList>
#include <system_error>

#include "BridgeScannerLibrary.h"
#include "ScannerLibraryLoader.h"
#include "ScannerLibraryNotices.h"

namespace {

namespace fs = std::filesystem;

QString Text(const fs::path& path) { return QString::fromStdString(Utf8OfPath(path)); }

const QString kReinstall =
    QStringLiteral("\r\n\r\nDas Programm arbeitet ohne Scanner weiter. Bitte installieren Sie es neu.");

Prompt Warning(const QString& caption, const QString& text) {
  Prompt notice;
  notice.icon = PromptIcon::Warning;
  notice.caption = caption;
  notice.text = text + kReinstall;
  return notice;
}

// Serves both files: an absent libvtx5.so is captioned as missing, an absent bridge as making the
// library unusable.
Prompt MissingFileNotice(const fs::path& file) {
  return Warning(file.filename() == "libvtx5.so" ? QStringLiteral("Scanner-Bibliothek fehlt")
                                                 : QStringLiteral("Scanner-Bibliothek unbrauchbar"),
                 QStringLiteral("Die Datei %1 fehlt im Ordner\r\n%2")
                     .arg(Text(file.filename()), Text(file.parent_path())));
}

}  // namespace

Prompt RefusedLibraryNotice(const BridgeFiles& files, const bridge_protocol::Hello& hello) {
  if (hello.state == bridge_protocol::LibraryState::kOperationsMissing) {
    QStringList names;
    for (const std::uint16_t ordinal : hello.missingOrdinals) {
      // An ordinal that the protocol's table does not know is left out of the list.
      if (const bridge_protocol::OperationInfo* info = bridge_protocol::FindOperation(ordinal)) {
        names.append(QStringLiteral("VTX5_") + QString::fromLatin1(info->name.data(), info->name.size()));
      }
    }
    return Warning(QStringLiteral("Scanner-Bibliothek unbrauchbar"),
                   QStringLiteral("Der Scanner-Bibliothek\r\n%1\r\nfehlen Funktionen: %2.")
                       .arg(Text(files.library), names.join(QStringLiteral(", "))));
  }
  return Warning(QStringLiteral("Scanner-Bibliothek unbrauchbar"),
                 QStringLiteral("Die Scanner-Bibliothek\r\n%1\r\nlässt sich nicht laden: %2")
                     .arg(Text(files.library), QString::fromStdString(hello.detail)));
}

Prompt UnstartedBridgeNotice(const BridgeFiles& files, const QString& reason) {
  return Warning(
      QStringLiteral("Scanner-Bibliothek unbrauchbar"),
      QStringLiteral("Das Programm\r\n%1\r\nruft die Scanner-Bibliothek auf, startet aber nicht (%2).")
          .arg(Text(files.program), reason));
}

// The bridge lies beside the program, and libvtx5.so where the program's
// libraries are: ../lib, in the build tree as in the installation.
LoadedScannerLibrary LoadScannerLibrary(const std::string& programFolder) {
  const fs::path folder = PathOfUtf8(programFolder);
  // lexically_normal resolves ".." by text alone: /opt/kvr/bin gives /opt/kvr/lib/libvtx5.so, so a
  // box shows the plain folder.
  const BridgeFiles files{folder / "kvr-scanner-bridge",
                          (folder / ".." / "lib" / "libvtx5.so").lexically_normal()};
  for (const fs::path& file : {files.program, files.library}) {
    // With an error code, exists does not throw; a file that cannot be examined counts as missing.
    std::error_code error;
    if (!fs::exists(file, error)) {
      return LoadedScannerLibrary::WithoutScanner(MissingFileNotice(file));
    }
  }
  auto library = std::make_unique<BridgeScannerLibrary>(files);
  LoadedScannerLibrary loaded;
  // Taken before the move, which empties the local pointer. The watch owns nothing and lives as
  // long as loaded.library.
  loaded.watch = library.get();
  loaded.library = std::move(library);
  loaded.bridge = files.program;
  return loaded;
}
