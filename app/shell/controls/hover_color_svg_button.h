/*
 * Declares a button configuration and the widget made from it. The widget keeps its own copy of
 * the configuration, so a later change has to come in through rebuild(). The PointerRegion hooks
 * flip the two public flags through setFlag(), which also makes the icon anew.
 */
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "app/shell/controls/pointer_region.h"

// An SVG asset drawn at its own size in one colour.
QWidget* buildTintedSvg(const QString& svgAsset, const QColor& color, QWidget* parent);

class _HoverColorSvgButtonState;

// An SVG icon tinted by state: pressed, else hovered, else normal.
struct HoverColorSvgButton {
  QString svgAsset;
  QColor hoverColor;
  QColor downColor;
  QColor normalColor;
  std::function<void()> onTap;
  std::optional<Qt::CursorShape> cursor;

  _HoverColorSvgButtonState* createState(QWidget* parent = nullptr) const;
};

class _HoverColorSvgButtonState : public PointerRegion {
 public:
  explicit _HoverColorSvgButtonState(HoverColorSvgButton widget, QWidget* parent = nullptr);
  void rebuild(HoverColorSvgButton widget);
  // Written directly, the flag leaves the old tint on show until the next build().
  bool isHovered = false;
  bool isDown = false;
  QColor currentColor() const;

 protected:
  void pointerEnter() override { setFlag(&isHovered, true); }
  void pointerExit() override { setFlag(&isHovered, false); }
  void pointerDown(QPointF) override { setFlag(&isDown, true); }
  void pointerUp(QPointF) override { setFlag(&isDown, false); }
  void tap() override;

 private:
  void setFlag(bool* flag, bool value);
  void build();

  HoverColorSvgButton widget_;
  // Replaced in each build(), so a pointer to it does not outlast a flag change.
  QWidget* icon_ = nullptr;
};
