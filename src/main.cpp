#include <QApplication>

#include "CKVR7100_DEMOApp.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KVR Companion"));
  QApplication::setDesktopFileName(QStringLiteral("kvr-companion"));
  CKVR7100_DEMOApp app;
  app.InitInstance();
  return 0;
}
