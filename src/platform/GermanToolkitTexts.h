#pragma once

#include <QTranslator>

// Qt's own German texts for the standard buttons and the save dialog, so that
// they match the program's German; installed for the lifetime of the object.
// Without the catalogue (Debian package qt6-translations-l10n) the toolkit
// stays English and the program runs as before.
class GermanToolkitTexts {
 public:
  GermanToolkitTexts();
  GermanToolkitTexts(const GermanToolkitTexts&) = delete;
  GermanToolkitTexts& operator=(const GermanToolkitTexts&) = delete;
  ~GermanToolkitTexts();

  bool Installed() const { return installed_; }

 private:
  QTranslator translator_;
  bool installed_ = false;
};
