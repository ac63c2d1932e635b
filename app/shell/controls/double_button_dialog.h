#pragma once
// The app's modal alert with two actions side by side, over a barrier that
// covers the navigator.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/shell/controls/text_style.h"

// A text action of the alert: its label, a light tint while hovered, a
// stronger one while pressed or focused; Return, Enter and Space press it.
class AlertActionButton : public QWidget {
 public:
  AlertActionButton(QString text, std::function<void()> onPressed, QWidget* parent);
  const QString& text() const { return text_; }
  bool isHovered() const { return hovered_; }
  bool isPressed() const { return pressed_; }
  QColor overlayColor() const;
  QSize sizeHint() const override;

  static TextStyle style();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  QString text_;
  std::function<void()> onPressed_;
  bool hovered_ = false;
  bool pressed_ = false;
  bool keyboardFocus_ = false;
};

// The page of the alert route: the barrier, and the dialog box centred on it.
class DoubleButtonDialogView : public QWidget {
 public:
  DoubleButtonDialogView(std::optional<QString> title, QString content, QString leftText,
                         QString rightText, std::function<void()> onLeft,
                         std::function<void()> onRight, std::function<void()> onDismiss);

  static constexpr QRgb kBarrierColor = 0x8A000000;
  // The dialog box within the view.
  QRect boxRect() const;
  AlertActionButton* leftButton() const { return left_; }
  AlertActionButton* rightButton() const { return right_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  struct Layout;
  Layout layoutFor(QSize area) const;

  std::optional<QString> title_;
  QString content_;
  AlertActionButton* left_;
  AlertActionButton* right_;
  std::function<void()> onDismiss_;
  bool barrierPressed_ = false;
};
