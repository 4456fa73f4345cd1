/*
 * Answers the command line and exits with that answer's code before any QApplication exists, or
 * else sets up Qt and runs the app object.
 */
#include <QApplication>
#include <string>
#include <vector>

#include "CKVR7100_DEMOApp.h"
#include "CommandLine.h"
#include "LibrarySearch.h"

int main(int argc, char* argv[]) {
  RestrictLibrarySearch();
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  if (const std::optional<CommandLineAnswer> answer = AnswerCommandLine(arguments)) {
    ShowCommandLineAnswer(*answer);
    return answer->exitCode;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KVR Companion"));
  QApplication::setDesktopFileName(QStringLiteral("kvr-companion"));
  // Declared after application, so it is destroyed first, while the QApplication still exists.
  CKVR7100_DEMOApp app;
  app.InitInstance();
  return 0;
}
