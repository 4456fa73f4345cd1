/*
 * Hands the address to Qt's desktop services, with TolerantMode correcting common slips such as
 * unencoded spaces.
 */
#include "QtDesktop.h"

#include <QDesktopServices>
#include <QUrl>

void QtDesktop::OpenUrl(const QString& address) {
  QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}
