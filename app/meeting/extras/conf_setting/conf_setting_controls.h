#pragma once
// The small controls of the settings window: its check box, the device combo
// field of the audio and video pages, and the shared-watermark tab.
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/shell/controls/tap_slop.h"

class ConfSettingViewModel;

class CustomCheckbox : public QWidget {
 public:
  static constexpr uint32_t kTicked = 0xFF5A90FA;
  static constexpr uint32_t kUnticked = 0xFF727275;

  CustomCheckbox(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr,
                 int side = 16);
  bool value() const { return value_; }
  void setValue(bool value);
  bool pressed() const { return pressed_; }
  QColor fillColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A tap is a press that stays within the slop of where it went down.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Focused by Tab, Space or Enter toggles it, as a click does.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool value_;
  bool pressed_ = false;
  TapSlop tap_;
  std::function<void(bool)> onChanged_;
};

// A combo field 36 high: the content at the left, the down arrow at the
// right; a tap reports the field's rectangle in window coordinates.
class CustomComboxWidget : public QWidget {
 public:
  static constexpr char kArrow[] = "images/meeting/conf_setting/conf_setting_down_arrow_n.svg";
  CustomComboxWidget(int width, std::function<void(QRectF)> onTap, QWidget* content,
                     QWidget* parent = nullptr);
  QRectF rectInWindow() const;
  QWidget* content() const { return content_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void(QRectF)> onTap_;
  TapSlop tap_;
  QWidget* content_;
};

// A one-line text that elides at its width.
class SettingText : public QWidget {
 public:
  SettingText(QString text, int pixelSize, QColor colour, QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setColour(QColor colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  int pixelSize_;
  QColor colour_;
};

class WatermarkSettingDetailPage : public QWidget {
 public:
  explicit WatermarkSettingDetailPage(std::shared_ptr<ConfSettingViewModel> model,
                                      QWidget* parent = nullptr);
  ~WatermarkSettingDetailPage() override;
  CustomCheckbox* checkbox() const { return checkbox_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<ConfSettingViewModel> model_;
  CustomCheckbox* checkbox_ = nullptr;
  uint64_t listener_ = 0;
};
