#pragma once
// The square button of the meeting tool bar and of the screen-share bar's
// top row: an image over a short label, drawn by its state, with an optional
// small arrow in its top-right corner that opens the button's menu. Clicks
// report the button's rectangle in window coordinates, so that menus can be
// placed against it.
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/meeting/state/conf_front_engine_type.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/pointer_region.h"

enum class MoreArr { none, up, down };

class _ConfToolBarButtonState;
class _HoverImageButtonState;

struct ConfToolBarButton {
  QString pressedImage;
  bool enabled = true;
  QString hoverImage;
  // The selected ("_s") image while the button is selected.
  QString normalImage;
  std::function<void(QRectF)> onTap;
  QString label;
  std::vector<ChildBuilder> children;
  std::optional<QString> disableImage;
  double fontSize = 10;
  MoreArr moreArr = MoreArr::none;
  std::function<void()> onDown;
  std::function<void(QRectF)> onEnter;
  std::function<void()> onExit;
  std::function<void(QRectF)> onMoreTap;
  bool selected = false;
  bool selectedArrow = false;

  _ConfToolBarButtonState* createState(QWidget* parent = nullptr) const;
};

class _ConfToolBarButtonState : public PointerRegion {
 public:
  static constexpr int kWidth = 66;
  static constexpr int kHeight = 52;
  // The room a label keeps free on each side, and the smallest type it takes.
  static constexpr int kLabelInset = 2;
  static constexpr double kMinLabelSize = 7;

  explicit _ConfToolBarButtonState(ConfToolBarButton widget, QWidget* parent = nullptr);
  // The owner's new description; the pointer flags stay.
  void rebuild(ConfToolBarButton widget);
  const ConfToolBarButton& widget() const { return widget_; }

  bool hover = false;
  bool pressed = false;
  bool arrowPressed = false;

  QString _getImageUrl() const;
  // The picture the image view shows, and its tint when greyed.
  QString _getImagePath() const;
  std::optional<QColor> _getImageTint() const;
  QColor _getTextColor() const;
  QColor _getBackgroundColor() const;
  // The label's type: the description's size, smaller when the label needs it.
  TextStyle labelStyle() const;
  void _updateHover(bool value);
  void _updateDown(bool value);
  QRectF _getWidgetRect() const;
  // The arrow's images now: normal, hover, pressed.
  std::vector<QString> arrowImages() const;
  QWidget* arrow() const;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void pointerDown(QPointF) override;
  void pointerUp(QPointF) override;
  void tap() override;
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void buildLook();

  ConfToolBarButton widget_;
  QWidget* image_ = nullptr;
  QWidget* label_ = nullptr;
  _HoverImageButtonState* arrow_ = nullptr;
  std::vector<QWidget*> children_;
};

// The screen-share bar's button in its text form: "ConfDeskTopBarButton."
// and the member's name.
std::string confDeskTopBarButtonText(ConfDeskTopBarButton button);
