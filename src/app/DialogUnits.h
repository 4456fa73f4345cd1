#pragma once

#include <QRect>

class QFont;

// Dialog units scale with the dialog's font the way Windows scales them: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  QRect ToPixels(const QRect& units) const;
  QSize ToPixels(const QSize& units) const;

 private:
  int baseWidth_ = 0;
  int baseHeight_ = 0;
};
