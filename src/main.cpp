#include <QApplication>
#include <iostream>
#include <string_view>
#include <vector>

#include "CKVR7100_DEMOApp.h"
#include "CommandLine.h"
#include "LibrarySearch.h"

int main(int argc, char* argv[]) {
  RestrictLibrarySearch();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (const std::optional<int> exitCode = HandleCommandLine(arguments, std::cout, std::cerr)) {
    return *exitCode;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KVR Companion"));
  QApplication::setDesktopFileName(QStringLiteral("kvr-companion"));
  CKVR7100_DEMOApp app;
  app.InitInstance();
  return 0;
}
