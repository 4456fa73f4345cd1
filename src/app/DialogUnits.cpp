/*
 * Takes two base units from a font once, in the constructor, and scales rectangles and sizes to
 * pixels with them.
 */
#include "DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <cmath>

namespace {

// MulDiv of the Windows API: rounds half away from zero.
int MulDiv(int number, int numerator, int denominator) {
  // The product is formed in double, so it cannot overflow int; 7 * 6 / 4 = 10.5 gives 11.
  return static_cast<int>(std::lround(static_cast<double>(number) * numerator / denominator));
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabetWidth =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Adding 1 before halving rounds up: a width of 338 gives 13, then 14 / 2 = 7.
  baseWidth_ = (alphabetWidth / 26 + 1) / 2;
  baseHeight_ = metrics.height();
}

QRect DialogUnits::ToPixels(const QRect& units) const {
  return {MulDiv(units.x(), baseWidth_, 4), MulDiv(units.y(), baseHeight_, 8),
          MulDiv(units.width(), baseWidth_, 4), MulDiv(units.height(), baseHeight_, 8)};
}

QSize DialogUnits::ToPixels(const QSize& units) const {
  return {MulDiv(units.width(), baseWidth_, 4), MulDiv(units.height(), baseHeight_, 8)};
}
