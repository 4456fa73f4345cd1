#include <WideText.h>
#include <windows.h>

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

#include "AbsentScannerLibrary.h"
#include "ScannerLibraryLoader.h"
#include "Vtx5Ordinals.h"

namespace {

constexpr wchar_t kLibraryFile[] = L"VTX5.dll";

using IntOfNothing = std::int32_t(VTX5_CALL*)();
using IntOfInt = std::int32_t(VTX5_CALL*)(std::int32_t);
using IntOfBuffer = std::int32_t(VTX5_CALL*)(std::uint8_t*);
using IntOfSizedBuffer = std::int32_t(VTX5_CALL*)(std::uint8_t*, std::int32_t);
using IntOfRecordRequest = std::int32_t(VTX5_CALL*)(std::uint8_t*, std::int32_t, std::int32_t);

struct ModuleRelease {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleRelease>;

struct Operations {
  IntOfInt probePort = nullptr;
  IntOfInt configureLink = nullptr;
  IntOfInt setTimeout = nullptr;
  IntOfInt openPort = nullptr;
  IntOfInt closePort = nullptr;
  IntOfNothing countStoredBarcodes = nullptr;
  IntOfBuffer queryDeviceStatus = nullptr;
  IntOfSizedBuffer readDeviceIdentity = nullptr;
  IntOfNothing queryTextMode = nullptr;
  IntOfNothing queryTrailerMode = nullptr;
  IntOfRecordRequest readBarcodeRecord = nullptr;
  IntOfNothing clearStoredBarcodes = nullptr;
};

// The maker's library, its operations found by ordinal.
class Vtx5DllLibrary final : public ScannerLibrary {
 public:
  Vtx5DllLibrary(Module module, const Operations& operations)
      : module_(std::move(module)), operations_(operations) {}

  bool ProbePort(std::int32_t port) override { return operations_.probePort(port) != 0; }
  std::int32_t ConfigureLink(std::int32_t mode) override { return operations_.configureLink(mode); }
  std::int32_t SetTimeout(std::int32_t milliseconds) override { return operations_.setTimeout(milliseconds); }
  std::int32_t OpenPort(std::int32_t port) override { return operations_.openPort(port); }
  std::int32_t ClosePort(std::int32_t port) override { return operations_.closePort(port); }
  std::int32_t CountStoredBarcodes() override { return operations_.countStoredBarcodes(); }
  std::int32_t QueryDeviceStatus(std::uint8_t* status) override {
    return operations_.queryDeviceStatus(status);
  }
  std::int32_t ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) override {
    return operations_.readDeviceIdentity(identity, size);
  }
  std::int32_t QueryTextMode() override { return operations_.queryTextMode(); }
  std::int32_t QueryTrailerMode() override { return operations_.queryTrailerMode(); }
  std::int32_t ReadBarcodeRecord(std::uint8_t* record, std::int32_t index, std::int32_t size) override {
    return operations_.readBarcodeRecord(record, index, size);
  }
  std::int32_t ClearStoredBarcodes() override { return operations_.clearStoredBarcodes(); }

 private:
  Module module_;
  Operations operations_;
};

// Collects the ordinals the library lacks, so that one box names them all.
class OrdinalResolver {
 public:
  explicit OrdinalResolver(HMODULE module) : module_(module) {}

  template <typename Function>
  void Resolve(std::uint16_t ordinal, Function& function) {
    const FARPROC address = GetProcAddress(module_, MAKEINTRESOURCEA(ordinal));
    if (address == nullptr) {
      missing_.push_back(ordinal);
      return;
    }
    // void (*)() is the one function type that converts to every other without a warning.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
  }

  const std::vector<std::uint16_t>& Missing() const { return missing_; }

 private:
  HMODULE module_;
  std::vector<std::uint16_t> missing_;
};

QString TextOfFolder(const std::wstring& folder) {
  return QDir::toNativeSeparators(QString::fromStdWString(folder));
}

QString WithoutScannerAdvice() {
  return QStringLiteral(
      "\r\n\r\nDas Programm arbeitet ohne Scanner weiter. Bitte legen Sie die Datei VTX5.dll des "
      "Scanner-Herstellers in diesen Ordner und starten Sie das Programm neu.");
}

Prompt MissingLibraryNotice(const std::wstring& folder) {
  Prompt notice;
  notice.icon = PromptIcon::Warning;
  notice.caption = QStringLiteral("Scanner-Bibliothek fehlt");
  notice.text = QStringLiteral("Die Scanner-Bibliothek VTX5.dll fehlt im Programmordner\r\n") +
                TextOfFolder(folder) + WithoutScannerAdvice();
  return notice;
}

Prompt UnloadableLibraryNotice(const std::wstring& folder, DWORD error) {
  Prompt notice;
  notice.icon = PromptIcon::Warning;
  notice.caption = QStringLiteral("Scanner-Bibliothek unbrauchbar");
  notice.text = QStringLiteral("Die Scanner-Bibliothek VTX5.dll im Programmordner\r\n") +
                TextOfFolder(folder) +
                QStringLiteral(
                    "\r\nlässt sich nicht laden (Windows-Fehler %1). Vielleicht passt sie nicht zu "
                    "diesem Programm (32 oder 64 Bit) oder sie ist beschädigt.")
                    .arg(error) +
                WithoutScannerAdvice();
  return notice;
}

Prompt MissingOperationsNotice(const std::wstring& folder, std::vector<std::uint16_t> ordinals) {
  std::sort(ordinals.begin(), ordinals.end());
  QStringList numbers;
  for (const std::uint16_t ordinal : ordinals) {
    numbers.append(QString::number(ordinal));
  }
  Prompt notice;
  notice.icon = PromptIcon::Warning;
  notice.caption = QStringLiteral("Scanner-Bibliothek unbrauchbar");
  notice.text = QStringLiteral("Der Scanner-Bibliothek VTX5.dll im Programmordner\r\n") +
                TextOfFolder(folder) +
                (ordinals.size() == 1 ? QStringLiteral("\r\nfehlt die Funktion mit der Nummer %1.")
                                      : QStringLiteral("\r\nfehlen die Funktionen mit den Nummern %1."))
                    .arg(numbers.join(QStringLiteral(", "))) +
                QStringLiteral(" Sie ist nicht die Bibliothek des KVR-7100.") + WithoutScannerAdvice();
  return notice;
}

LoadedScannerLibrary WithoutScanner(Prompt notice) {
  return {std::make_unique<AbsentScannerLibrary>(), std::move(notice)};
}

}  // namespace

LoadedScannerLibrary LoadScannerLibrary(const std::string& programFolder) {
  const std::wstring folder = widetext::Widen(programFolder);
  const std::wstring file = folder + L"\\" + kLibraryFile;
  // A full path, never the search order: a VTX5.dll in the current or the
  // system folder must not stand in for the practice's.
  Module module(LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) {
    const DWORD error = GetLastError();
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return WithoutScanner(MissingLibraryNotice(folder));
    }
    return WithoutScanner(UnloadableLibraryNotice(folder, error));
  }

  Operations operations;
  OrdinalResolver resolver(module.get());
  resolver.Resolve(vtx5_ordinals::kProbePort, operations.probePort);
  resolver.Resolve(vtx5_ordinals::kConfigureLink, operations.configureLink);
  resolver.Resolve(vtx5_ordinals::kSetTimeout, operations.setTimeout);
  resolver.Resolve(vtx5_ordinals::kOpenPort, operations.openPort);
  resolver.Resolve(vtx5_ordinals::kClosePort, operations.closePort);
  resolver.Resolve(vtx5_ordinals::kCountStoredBarcodes, operations.countStoredBarcodes);
  resolver.Resolve(vtx5_ordinals::kQueryDeviceStatus, operations.queryDeviceStatus);
  resolver.Resolve(vtx5_ordinals::kReadDeviceIdentity, operations.readDeviceIdentity);
  resolver.Resolve(vtx5_ordinals::kQueryTextMode, operations.queryTextMode);
  resolver.Resolve(vtx5_ordinals::kQueryTrailerMode, operations.queryTrailerMode);
  resolver.Resolve(vtx5_ordinals::kReadBarcodeRecord, operations.readBarcodeRecord);
  resolver.Resolve(vtx5_ordinals::kClearStoredBarcodes, operations.clearStoredBarcodes);
  if (!resolver.Missing().empty()) {
    return WithoutScanner(MissingOperationsNotice(folder, resolver.Missing()));
  }
  return {std::make_unique<Vtx5DllLibrary>(std::move(module), operations), std::nullopt};
}
