/*
 * Paints the banner afresh on each paint event, in layers: the band with its fade, the barcode
 * texture, the scan line and the title, each over the one before. Places are fixed pixels within
 * kPictureSize, so nothing scales with the window. The widget takes neither mouse nor focus.
 */
#include "Banner.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kBandHeight = 220;
constexpr int kFadeEnd = 262;
const QColor kDeepTeal{11, 78, 88};
const QColor kLightTeal{24, 139, 148};
const QColor kAccent{255, 122, 61};

// Three stripes fill the height without a gap: the band down to 220, the fade from 220 to 262 and
// plain window colour from there to 300.
void DrawBand(QPainter& painter, const QColor& windowColor) {
  QLinearGradient across(0, 0, Banner::kPictureSize.width(), 0);
  across.setColorAt(0.0, kDeepTeal);
  across.setColorAt(0.45, kLightTeal);
  across.setColorAt(1.0, kDeepTeal);
  painter.fillRect(QRect(0, 0, Banner::kPictureSize.width(), kBandHeight), across);

  QLinearGradient fade(0, kBandHeight, 0, kFadeEnd);
  fade.setColorAt(0.0, kDeepTeal.lighter(115));
  fade.setColorAt(1.0, windowColor);
  painter.fillRect(QRect(0, kBandHeight, Banner::kPictureSize.width(), kFadeEnd - kBandHeight), fade);
  painter.fillRect(QRect(0, kFadeEnd, Banner::kPictureSize.width(), Banner::kPictureSize.height() - kFadeEnd),
                   windowColor);
}

// Faint barcode bars along the whole band, so any window width shows a
// finished picture.
void DrawBarcodeTexture(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 22));
  const int widths[] = {3, 1, 2, 1, 4, 1, 1, 3, 2, 1, 2, 4, 1, 2};
  int x = 420;
  int i = 0;
  while (x < Banner::kPictureSize.width()) {
    // Bar and gap come from the same table five entries apart. The first bar is 3 * 3 = 9 wide and
    // its gap 1 * 4 = 4, so the second starts at 420 + 13 = 433.
    const int width = widths[i % std::size(widths)] * 3;
    painter.drawRect(x, 36, width, 150);
    x += width + widths[(i + 5) % std::size(widths)] * 4;
    ++i;
  }
}

void DrawScanLine(QPainter& painter) {
  QLinearGradient glow(0, 0, Banner::kPictureSize.width(), 0);
  // The ends keep the accent's red, green and blue at alpha 0, so the line fades out over the
  // outer fifths of the picture.
  glow.setColorAt(0.0, QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 0));
  glow.setColorAt(0.2, kAccent);
  glow.setColorAt(0.8, kAccent);
  glow.setColorAt(1.0, QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 0));
  painter.fillRect(QRect(0, 108, Banner::kPictureSize.width(), 3), glow);
}

void DrawTitle(QPainter& painter) {
  QFont name(QStringLiteral("Arial"));
  name.setPixelSize(44);
  name.setBold(true);
  painter.setFont(name);
  painter.setPen(Qt::white);
  // The point is the left end of the baseline, so the letters stand above y = 88.
  painter.drawText(QPoint(28, 88), QStringLiteral("Lumadent Borvia"));

  QFont claim(QStringLiteral("Arial"));
  claim.setPixelSize(19);
  claim.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  painter.setFont(claim);
  painter.setPen(QColor(214, 240, 242));
  painter.drawText(QPoint(30, 146), QStringLiteral("SCAN TO ONLINE SHOP"));
}

}  // namespace

Banner::Banner(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(QRect(QPoint(0, 0), kPictureSize));
}

// Drawn straight into the window, clipped to what is exposed: a picture kept
// in memory would cost its size and a conversion to the screen's format
// before the first paint.
void Banner::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  DrawBand(painter, palette().color(QPalette::Window));
  DrawBarcodeTexture(painter);
  DrawScanLine(painter);
  DrawTitle(painter);
}
