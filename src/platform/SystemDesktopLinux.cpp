#include "SystemDesktop.h"

#include <QDesktopServices>
#include <QUrl>

void SystemDesktop::OpenUrl(const QString& address) {
  QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}
