#pragma once
// One quick reply of the reject window: a 32-high row whose colour follows
// the pointer (pressed over hovered over plain). Taps are the panel's.
#include <QString>
#include <QWidget>

class ZelkReplyItem : public QWidget {
 public:
  static constexpr int kHeight = 32;
  static constexpr double kRadius = 3;
  static constexpr int kInset = 10;
  static constexpr int kFontSize = 14;
  static constexpr QRgb kPlain = 0xFF303033;
  static constexpr QRgb kHovered = 0xFF29292B;
  static constexpr QRgb kPressed = 0xFF26262A;

  // `height` is not used: the row is always kHeight high.
  ZelkReplyItem(QString text, double height, double maxTextWidth, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  QColor background() const;
  // The text as drawn: cut with an ellipsis at maxTextWidth.
  QString shownText() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setHovered(bool value);
  void setPressed(bool value);

  QString text_;
  double maxTextWidth_;
  bool hovered_ = false;
  bool pressed_ = false;
};
