#pragma once
// One line of text, cut with an ellipsis; while the pointer is over a cut
// text, the host shows the whole of it as a tooltip.
#include <QString>

#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/text_style.h"

class TextHoverRegion : public PointerRegion {
 public:
  TextHoverRegion(QString tips, TextStyle style, QWidget* parent = nullptr);
  ~TextHoverRegion() override;

  // A parent that reuses the region for another text; the region holds no state, so
  // nothing is sent for the change.
  void rebuild(QString tips, TextStyle style);
  const QString& tips() const { return tips_; }
  // Whether the text needs more than one line at the view's current width.
  bool isEllipsis() const;
  QSize sizeHint() const override;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString tips_;
  TextStyle style_;
};
