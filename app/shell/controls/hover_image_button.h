#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/text_style.h"

class _HoverImageButtonState;

// An image button with normal, hovered, pressed and disabled pictures, an
// optional centred label and a loading look.
struct HoverImageButton {
  QString normalImage;
  QString hoverImage;
  QString downImage;
  std::optional<QString> disableImage;
  std::optional<QString> loadingBackgroundImage;
  bool enable = true;
  bool isLoading = false;
  std::optional<QString> text;
  std::optional<TextStyle> textStyle;
  QSizeF size;
  std::function<void()> onTap;
  std::function<void()> onDown;
  std::function<void()> onEnter;
  std::function<void(QRectF)> onHoverRect;
  std::function<void()> onExit;

  static TextStyle defaultTextStyle();
  _HoverImageButtonState* createState(QWidget* parent = nullptr) const;
};

class _HoverImageButtonState : public PointerRegion {
 public:
  explicit _HoverImageButtonState(HoverImageButton widget, QWidget* parent = nullptr);

  // The owner's rebuild with new fields; the flags stay.
  void rebuild(HoverImageButton widget);
  const HoverImageButton& widget() const { return widget_; }
  bool isHovered = false;
  bool isDown = false;
  // The picture shown now (empty while loading).
  QString _getImageUrl() const;
  bool showsLoading() const { return loading_ != nullptr; }

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void pointerDown(QPointF) override;
  void pointerUp(QPointF) override;
  void tap() override;

 private:
  void _updateHover(bool value);
  void _updateDown(bool value);
  void build();

  HoverImageButton widget_;
  QWidget* image_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* label_ = nullptr;
};
