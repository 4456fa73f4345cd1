/*
 * Passes the address to Qt's desktop services and drops the result.
 */
#include <QDesktopServices>
#include <QUrl>

#include "SystemDesktop.h"

void SystemDesktop::OpenUrl(const QString& address) {
  QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}
