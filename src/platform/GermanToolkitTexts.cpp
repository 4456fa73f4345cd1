/*
 * Loads Qt's German catalogue and installs it in the application; the destructor removes it only
 * if both steps succeeded.
 */
#include "GermanToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

GermanToolkitTexts::GermanToolkitTexts() {
  installed_ =
      translator_.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(&translator_);
}

GermanToolkitTexts::~GermanToolkitTexts() {
  if (installed_) {
    QCoreApplication::removeTranslator(&translator_);
  }
}
