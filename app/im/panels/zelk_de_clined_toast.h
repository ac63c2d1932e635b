#pragma once
// The toast that confirms a reply to a declined call was sent: the icon, the
// text, the seconds left and the caller's element at the right. It counts
// down once a second and then hands over to the caller's end action.
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/engine/scheduler.h"

class ZelkDeClinedToast : public QWidget {
 public:
  static constexpr int kHeight = 62;
  static constexpr int kIcon = 30;
  static constexpr int kGap = 4;
  static constexpr int kPaddingX = 16;
  static constexpr int kPaddingY = 12;
  static constexpr double kRadius = 8;
  static constexpr int kFontSize = 16;

  // `trailing` (may be null) is reparented into the toast. `onFinish` runs
  // once, at the tick on which fewer than two seconds remain; never when the
  // toast goes first.
  ZelkDeClinedToast(QString iconPath, QString message, int seconds, QWidget* trailing,
                    std::function<void()> onFinish, int height = kHeight,
                    QWidget* parent = nullptr);
  ~ZelkDeClinedToast() override;

  const QString& message() const { return message_; }
  // The owner's rebuild with a new text; the countdown goes on.
  void setMessage(QString message) {
    message_ = std::move(message);
    update();
  }
  int secondsLeft() const { return _durationNotifier; }
  bool counting() const { return _timer != 0; }
  // What the seconds part shows: "（3s）".
  QString secondsText() const;
  // The message as drawn at the current width (cut with an ellipsis).
  QString shownMessage() const;
  QRect messageRect() const;
  QRect secondsRect() const;
  // At the far right, inside the padding; empty when there is no element.
  QRect trailingRect() const;
  QWidget* trailing() const { return trailing_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void _startCountdown();
  void _tick();
  void place();

  QString message_;
  int _durationNotifier = 0;
  engine::TimerId _timer = 0;
  QWidget* icon_ = nullptr;
  QWidget* trailing_ = nullptr;
  std::function<void()> onFinish_;
};
