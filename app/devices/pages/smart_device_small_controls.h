#pragma once
// The small controls of the device window's meeting pages: the layout-mode
// menu and the volume bar that pop up above the toolbar, the toolbar's item,
// an image button with a pressed picture, the pointer under the pop-ups and
// the entrance page's captioned divider. None talks to the device: each hands
// the user's choice to its owner.
#include <QString>
#include <QWidget>
#include <functional>

#include "app/devices/pages/smart_device_page_utils.h"

namespace device_link {

// The pointer under the pop-up panels: a downward triangle 12 by 6.
class SmartDeviceBottomTriangle : public QWidget {
 public:
  static constexpr QRgb kColor = 0xFF3F4042;
  explicit SmartDeviceBottomTriangle(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// One row of the mode menu: a 28 by 28 icon and its label, lighter while hovered.
class SmartDeviceModeMenuItem : public QWidget {
 public:
  SmartDeviceModeMenuItem(QString icon, QString label, std::function<void()> onPress,
                          QWidget* parent = nullptr);
  const QString& label() const { return label_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // A text button: reached with Tab, pressed with Space or Enter too.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString label_;
  std::function<void()> onPress_;
  bool hovered_ = false;
  PrimaryTap tap_;
};

// Normal, grid and full-screen layout; each callback gets the menu, so its
// owner can close the pop-up after acting.
class SmartDeviceModeMenu : public QWidget {
 public:
  using Choice = std::function<void(QWidget* context)>;
  SmartDeviceModeMenu(Choice normal, Choice grid, Choice fullScreen, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A vertical volume slider between a louder and a softer button, 0 to 100.
// The slider answers a click on its track, a drag and, once focused, the
// arrow keys alike: each reports a position.
class SmartDeviceVolumeSlideBar : public QWidget {
 public:
  SmartDeviceVolumeSlideBar(int volume, std::function<void(int)> onChanged,
                            QWidget* parent = nullptr);

  int volume() const { return volume_; }
  // A position the slider reports while dragged.
  void onSliderPosition(double value);
  void volumeUp();
  void volumeDown();
  QWidget* slider() const { return slider_; }
  QWidget* upButton() const { return up_; }
  QWidget* downButton() const { return down_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void take(int volume);

  int volume_;
  std::function<void(int)> onChanged_;
  QWidget* slider_ = nullptr;
  QWidget* up_ = nullptr;
  QWidget* down_ = nullptr;
};

// An item of the manage page's toolbar: icon over label, with an optional
// "Beta" badge; a disabled item takes no press and fades its label.
class SmartDeviceMenuItem : public QWidget {
 public:
  SmartDeviceMenuItem(std::function<void()> onPress, QString icon, QString label, bool hideBeta,
                      bool disabled, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  double labelOpacity() const { return disabled_ ? 0.4 : 1.0; }
  bool showsBeta() const { return !hideBeta_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // A text button: reached with Tab, pressed with Space or Enter too.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  std::function<void()> onPress_;
  QString label_;
  bool hideBeta_;
  bool disabled_;
  bool hovered_ = false;
  bool pressed_ = false;
  PrimaryTap tap_;
};

enum class ImageState { up, down };

// Shows its pressed picture while held; a completed tap runs `onTap`.
class ClickStateImageWidget : public QWidget {
 public:
  ClickStateImageWidget(QString normal, QString pressed, std::function<void()> onTap,
                        QWidget* parent = nullptr);
  ImageState state() const { return state_; }
  const QString& shownImage() const { return state_ == ImageState::up ? normal_ : pressed_; }
  // Redraws only on a change.
  void update(ImageState state);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString normal_;
  QString pressed_;
  std::function<void()> onTap_;
  ImageState state_ = ImageState::up;
  PrimaryTap tap_;
};

// A caption between two fading lines, 672 by 44.
class SmartDeviceDivider : public QWidget {
 public:
  explicit SmartDeviceDivider(QString caption, QWidget* parent = nullptr);
  const QString& caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString caption_;
};

}  // namespace device_link
