#pragma once
// The small views of the casting scenes: the AirPlay guide shown while an
// extend-mode cast waits for the user's own step, the page title, and the
// link that adds another room.
#include <QString>
#include <QWidget>
#include <functional>

class CastBtnWidget;
class QLabel;

class WirelessGuideWidget : public QWidget {
 public:
  // `onTap` runs for the guide's cancel button.
  explicit WirelessGuideWidget(std::function<void()> onTap, QWidget* parent = nullptr);
  CastBtnWidget* cancelButton() const { return cancel_; }
  QLabel* title() const { return title_; }

 private:
  CastBtnWidget* cancel_ = nullptr;
  QLabel* title_ = nullptr;
};

// One line, cut with an ellipsis at 270 px.
class WirelessTitleWidget : public QWidget {
 public:
  explicit WirelessTitleWidget(const QString& title, QWidget* parent = nullptr);
  QString shownText() const;

 private:
  QLabel* label_;
};

class AppendDeviceBtnWidget : public QWidget {
 public:
  explicit AppendDeviceBtnWidget(std::function<void()> onTap, QWidget* parent = nullptr);
};
