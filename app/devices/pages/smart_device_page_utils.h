#pragma once
// Small pieces the device window's pages share.
#include <optional>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "app/shell/controls/tap_slop.h"

class QImage;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPainter;
class QRectF;
namespace nav {
class Navigator;
}

namespace device_link {

// A centred label, its font `pixels` high, in `colour`.
QLabel* textLabel(const QString& text, int pixels, const QColor& colour, QWidget* parent,
                  QFont::Weight weight = QFont::Normal);

// The line edit draws its placeholder in its own font, so an empty box
// takes the hint's size and a filled one the text's.
void fitHintFont(QLineEdit* box, int hintPixels, int textPixels);

// The navigator `widget` is shown in, or null.
nav::Navigator* navigatorOf(QWidget* widget);

// Draws the app's picture `asset` ("images/...") into `target`, in `tint`
// where its pixels are when one is given; nothing when it is missing.
void drawAsset(QPainter& painter, const QString& asset, const QRectF& target,
               std::optional<QColor> tint = std::nullopt);

class SmartDeviceConnViewModel;
class SmartDeviceInfoViewModel;

// A question over `page`'s navigator: `onLeft` and `onRight` answer no and
// yes; closing it runs neither. Logged and dropped when the page is shown
// on no navigator.
void askOnPage(QWidget* page, const QString& text, const QString& left, const QString& right,
               std::function<void()> onLeft, std::function<void()> onRight);

// The window's close button: closes at once unless a room is linked, else
// asks first (the link ends with the window).
void closeWindowAsking(const SmartDeviceConnViewModel* conn, const SmartDeviceInfoViewModel& info);

// Sends one device operation; its outcome is not awaited.
void sendDeviceOperation(int64_t funcId);

// Space, Return and Enter without modifiers: the keys that press a focused
// button.
bool isActivateKey(const QKeyEvent* event);

// The UI runtime's tap on a view: the primary button pressed on it and let
// go with the pointer still within the tap slop of where it went down,
// wherever that is; a move further cancels it for good. Other buttons are
// no tap.
class PrimaryTap {
 public:
  // True when the press is the primary button's: the view takes it.
  bool press(const QMouseEvent* event);
  // True when this move takes the held press too far: it is cancelled now.
  bool move(const QMouseEvent* event);
  // True when this release completes a tap.
  bool release(const QMouseEvent* event);
  bool held() const { return slop_.held(); }

 private:
  TapSlop slop_;
};

// A widget a tap runs `onTap` on, with the hand cursor; it repaints on
// entering and leaving, for a hovered look.
class TapArea : public QWidget {
 public:
  TapArea(std::function<void()> onTap, QWidget* parent);
  bool hovered() const { return hovered_; }
  // A button: reached with Tab and pressed with the activate keys too. Its
  // focused look is its hovered one.
  void makeButton();
  // Hovered, or focused as a button.
  bool highlighted() const { return hovered_ || hasFocus(); }

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  std::function<void()> onTap_;

 private:
  bool hovered_ = false;
  PrimaryTap tap_;
};

// One of the app's pictures drawn to the widget's size; a tap runs `onTap`
// when there is one, else the picture lets the pointer through.
class AssetView : public TapArea {
 public:
  AssetView(QString asset, QSize size, std::function<void()> onTap, QWidget* parent);
  // Redraws only on a change.
  void setAsset(QString asset);
  const QString& asset() const { return asset_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString asset_;
};

}  // namespace device_link
