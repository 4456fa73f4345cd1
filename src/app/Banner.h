#pragma once

#include <QWidget>

// The picture across the top of the main window, drawn at its own pixel
// size from the top-left corner behind all controls. A wider window shows
// more of it; its lower edge fades into the window colour so the first row
// of controls sits on a plain background.
class Banner final : public QWidget {
 public:
  static constexpr QSize kPictureSize{2450, 300};

  explicit Banner(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
