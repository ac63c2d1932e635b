#pragma once

#include <QSizeF>
#include <QString>
#include <functional>

#include "app/shell/controls/fade_switcher.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/text_style.h"

enum class LayoutDirection { row, column };

class _HoverTextButtonState;

// An image and a one-line text whose picture and style follow pressed and
// hovered.
struct HoverTextButton {
  QString normalImage;
  QString hoverImage;
  QString downImage;
  // Its one owner passes true; nothing reads it.
  bool enable = true;
  QSizeF imageSize{20, 20};
  QString text;
  TextStyle hoverStyle;
  TextStyle normalStyle;
  TextStyle downStyle;
  double spacing = 4;
  std::function<void()> onTap;
  std::function<void()> onEnter;
  std::function<void()> onExit;
  LayoutDirection direction = LayoutDirection::row;

  _HoverTextButtonState* createState(QWidget* parent = nullptr) const;
};

class _HoverTextButtonState : public PointerRegion {
 public:
  static constexpr int kTextHeight = 22;

  explicit _HoverTextButtonState(HoverTextButton widget, QWidget* parent = nullptr);
  void rebuild(HoverTextButton widget);
  bool isHovered = false;
  bool isDown = false;
  QString imageUrl() const;
  const TextStyle& textStyle() const;
  QWidget* imageView() const { return image_; }
  FadeSwitcher* textSwitcher() const { return text_; }
  // The size that shows the whole text; made at it, the owner may size it otherwise.
  QSize sizeHint() const override;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void pointerDown(QPointF) override { setDown(true); }
  void pointerUp(QPointF) override { setDown(false); }
  void tap() override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void setDown(bool value);
  void _updateExit();
  void build();
  void place();

  HoverTextButton widget_;
  QWidget* image_ = nullptr;
  FadeSwitcher* text_;
  QSize natural_;
};
