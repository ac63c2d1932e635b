/*
 * Describes the tooltip views as plain values whose build() or createState() makes a new widget
 * under the given parent; without a parent the caller owns it. Only the image version keeps state
 * of its own, and it takes a new description through rebuild().
 */
#pragma once
// Views that ask the host for a tooltip while the pointer is over them.
#include <QString>
#include <functional>
#include <optional>

#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/text_style.h"

// Builds a child view on demand.
using ChildBuilder = std::function<QWidget*(QWidget* parent)>;

struct HoverTipWidget {
  ChildBuilder child;
  QString tips;
  // Makes a tap show the tip as well; when false, the region passes clicks on to what lies
  // beneath.
  bool showOnTap = false;

  QWidget* build(QWidget* parent = nullptr) const;
};

struct HoverTipText {
  QString text;
  // Unset means that the text itself is the tip.
  std::optional<QString> tips;
  TextStyle style;
  int maxLines = 1;
  std::optional<Qt::Alignment> textAlign;

  QWidget* build(QWidget* parent = nullptr) const;
};

class _HoverTipImageState;

struct HoverTipImage {
  bool enable = true;
  bool hasPadding = false;
  // Added on all four sides, and only when hasPadding is set.
  double padding = 0;
  std::function<void(QRectF)> onTap;
  std::function<void()> onDown;
  QString normalImage;
  // Like the other optional pictures, falls back to normalImage when unset.
  std::optional<QString> hoverImage;
  std::optional<QString> disableImage;
  std::optional<QString> downImage;
  QString tips;
  double width = 0;
  double height = 0;

  _HoverTipImageState* createState(QWidget* parent = nullptr) const;
};

class _HoverTipImageState : public PointerRegion {
 public:
  explicit _HoverTipImageState(HoverTipImage widget, QWidget* parent = nullptr);
  void rebuild(HoverTipImage widget);
  bool isHovered = false;
  bool isDown = false;
  QString imageUrl() const;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void pointerDown(QPointF) override;
  void pointerUp(QPointF) override;
  void tap() override;

 private:
  void hoverUpdate(bool value);
  void pressUpdate(bool value);
  void build();

  HoverTipImage widget_;
  QWidget* image_ = nullptr;
};
