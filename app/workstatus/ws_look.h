#pragma once
// The look shared by the work-status pages: colours, fonts, the white card
// with its light shadow, pictures from the app's assets, and the pressable
// area the controls are made of.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/controls/pointer_region.h"

class QLabel;
class QPainter;

namespace ws_look {

// The views of type T under `root`, in creation order. (These views carry
// no meta-object of their own, so findChildren cannot tell them apart.)
template <typename T>
std::vector<T*> viewsOf(const QObject* root) {
  std::vector<T*> out;
  if (!root) return out;
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (auto* view = dynamic_cast<T*>(child)) out.push_back(view);
  }
  return out;
}

inline const QColor kBlue{0x33, 0x77, 0xFF};
inline const QColor kBlueHover{0x5C, 0x93, 0xFF};
inline const QColor kBluePressed{0x1F, 0x5C, 0xD6};
inline const QColor kLightBlue{0xEB, 0xF1, 0xFF};
inline const QColor kText{0x1F, 0x23, 0x29};
inline const QColor kGreyText{0x8F, 0x95, 0x9E};
inline const QColor kDisabledText{0xC9, 0xCD, 0xD4};
inline const QColor kLightGrey{0xF2, 0xF3, 0xF5};
inline const QColor kHoverGrey{0xF5, 0xF6, 0xF7};
inline const QColor kPressedGrey{0xE4, 0xE6, 0xEA};
inline const QColor kBorder{0xDE, 0xE0, 0xE3};
inline const QColor kDivider{0xEC, 0xED, 0xEF};
inline const QColor kRed{0xF5, 0x4A, 0x45};

inline constexpr int kMargin = 10;
inline constexpr double kCardRadius = 8;

QFont wsFont(double size, int weight = 400);
// The asset at `path` drawn at `size` (cached); a null image when missing.
QImage picture(const QString& path, const QSize& size);
void drawPicture(QPainter& painter, const QString& path, const QRectF& box);
// The white card with its shadow, in `card`.
void paintCard(QPainter& painter, const QRectF& card);
// Width of `text` on one line in `font`; 0 for "".
double textWidth(const QString& text, const QFont& font);
inline QString qs(const std::string& text) { return QString::fromStdString(text); }
// A one-line text in `font` and `color`.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// Takes `view` off the screen now and deletes it in a later turn of the
// loop: it may be the very view whose tap is being handled.
void discard(QWidget* view);

}  // namespace ws_look

// A picture of the app's assets at a fixed size.
class WSPicture : public QWidget {
 public:
  WSPicture(QString path, int width, int height, QWidget* parent = nullptr);
  void setPath(QString path);
  const QString& path() const { return path_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString path_;
};

// A thin line between parts of a page: horizontal, or a short vertical one.
class WSDivider : public QWidget {
 public:
  explicit WSDivider(QWidget* parent, bool vertical = false);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A pointer area with hover and pressed flags; repaints as they change and
// runs `onTap` on a tap.
class WSPressable : public PointerRegion {
 public:
  explicit WSPressable(QWidget* parent = nullptr);
  bool isHovered() const { return hovered_; }
  bool isPressed() const { return pressed_; }
  std::function<void()> onTap;
  std::function<void(bool hovered)> onHover;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void pointerDown(QPointF) override;
  void pointerUp(QPointF) override;
  void tapCancel() override;
  void tap() override;

 private:
  bool hovered_ = false;
  bool pressed_ = false;
};
