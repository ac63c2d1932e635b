#pragma once
// The casting page's buttons: the gradient button the pages share, the cast
// button with its four looks, and the turning picture shown while a cast
// starts.
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/casting/model/casting_enums.h"
#include "app/shell/controls/tap_slop.h"

class QLabel;

// Looks pressed from the press until the release, or until the pointer
// moves too far for a tap; a tap runs the action. The child is drawn at the
// button's opacity too. Without a tap action it takes no pointer event and
// never looks pressed.
class HighLightGradientButton : public QWidget {
 public:
  struct Style {
    std::vector<QColor> colors;         // left to right, at rest
    std::vector<QColor> pressedColors;  // while pressed
    double radius = 22;
    double opacity = 1;
    std::optional<QColor> border;
  };
  HighLightGradientButton(std::function<void()> onTap, QSize size, Style style, QWidget* child,
                          QWidget* parent = nullptr);
  // The casting pages' two highlight looks.
  static Style blue(double radius);
  static Style red(double radius);

  bool isPressed() const { return pressed_; }
  const Style& style() const { return style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setPressed(bool pressed);

  std::function<void()> onTap_;
  Style style_;
  QWidget* child_;
  bool pressed_ = false;
  TapSlop tap_;
};

// The picture "images/wireless/wireless_loading.png", one turn a second.
struct WirelessLoadingWidget {
  double width = 16;
  double height = 16;
  QWidget* createState(QWidget* parent = nullptr) const;
};

class CastBtnWidget : public QWidget {
 public:
  // `count` is how many rooms the cast reaches; `onTap` may be empty.
  CastBtnWidget(CastBtnState state, std::function<void()> onTap, bool loading, int64_t count, QSize size,
                QWidget* parent = nullptr);

  HighLightGradientButton* button() const { return button_; }
  QLabel* label() const { return label_; }
  // The spinner after the label, while a cast starts; null otherwise.
  QWidget* spinner() const { return spinner_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  HighLightGradientButton* button_ = nullptr;
  QLabel* label_ = nullptr;
  QWidget* spinner_ = nullptr;
};
