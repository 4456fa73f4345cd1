/*
 * Supplies the Linux side of the command line: plain argument strings, answers on the standard
 * streams and the environment variables for the usage text.
 */
#include <iostream>

#include "CommandLine.h"

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
  // Skips the program name, so argc must be at least 1.
  return std::vector<std::string>(argv + 1, argv + argc);
}

void ShowCommandLineAnswer(const CommandLineAnswer& answer) {
  (answer.refused ? std::cerr : std::cout) << answer.text;
}

std::string_view UsageOfTheSystem() {
  return R"(Umgebung:
  PROGRAMDATA     Ordner der gemeinsamen Einstellungen (sonst /var/lib)
  KVR_SERIAL_DIR  Ordner der seriellen Schnittstellen (sonst /dev)
  XDG_DATA_HOME   Ordner des Schlüssels zum Passwort (sonst ~/.local/share)
  https_proxy     Proxy-Server für den Webshop (auch HTTPS_PROXY, all_proxy)
  no_proxy        Adressen, die ohne Proxy-Server erreicht werden
)";
}
