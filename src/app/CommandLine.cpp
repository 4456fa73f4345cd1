#include "CommandLine.h"

#include <string>

#include "KvrVersion.h"

namespace {

constexpr int kExitBadArguments = 2;

constexpr char kUsage[] = R"(Aufruf: kvr-companion [-h | --help | --version]

Ohne Option öffnet sich das Fenster: Barcodes des KVR-7100 auslesen und die
gescannten Artikel in den Warenkorb des Webshops legen.

Optionen:
  -h, --help   diese Hilfe zeigen
  --version    die Versionsnummer zeigen

Umgebung:
  PROGRAMDATA     Ordner der gemeinsamen Einstellungen (sonst /var/lib)
  KVR_SERIAL_DIR  Ordner der seriellen Schnittstellen (sonst /dev)
  XDG_DATA_HOME   Ordner des Schlüssels zum Passwort (sonst ~/.local/share)
)";

}  // namespace

std::optional<int> HandleCommandLine(std::span<const std::string_view> arguments, std::ostream& out,
                                     std::ostream& err) {
  for (const std::string_view argument : arguments) {
    if (argument != "-h" && argument != "--help" && argument != "--version") {
      const std::string what = argument.starts_with('-') ? "unbekannte Option" : "unerwartetes Argument";
      err << "kvr-companion: " << what << " '" << argument << "'\n" << kUsage;
      return kExitBadArguments;
    }
  }
  if (arguments.empty()) {
    return std::nullopt;
  }
  if (arguments.front() == "--version") {
    out << "kvr-companion " << kKvrVersion << '\n';
  } else {
    out << kUsage;
  }
  return 0;
}
