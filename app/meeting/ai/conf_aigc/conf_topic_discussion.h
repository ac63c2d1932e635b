#pragma once
// The text chip of the AI-minutes bar (a topic, a question and answer, or
// the summary for a late joiner) and the More button that holds the
// segments the row had no room for. Hovering opens their pop-up; pressing
// opens the notes or the meeting template at the item.
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/meeting/ai/conf_aigc/conf_aigc_locate.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_popup.h"
#include "app/shell/controls/tap_slop.h"

class AnimationController;

class ConfTopicDiscussion : public QWidget {
 public:
  static constexpr int kHeight = 40;
  static constexpr int kPillHeight = 24;
  static constexpr int kLineHeight = 36;
  static constexpr double kGrowFrom = 30;
  static constexpr int kGrowMs = 300;
  using OnHover = std::function<void(const QRectF& rect, const AigcContentPtr& item)>;

  ConfTopicDiscussion(double width, QString text, bool isLatest, AigcContentPtr item,
                      OnHover onHover, int64_t confBeginTime, ConfAigcPlace place,
                      QWidget* parent = nullptr, bool grow = true);
  ~ConfTopicDiscussion() override;
  // The owner built the chip again with new properties: the state keeps
  // what it set up on creation (its growth, for the item it grew for) and
  // its hover, press and inside.
  void update(double width, QString text, bool isLatest, AigcContentPtr item, OnHover onHover,
              int64_t confBeginTime);

  double fullWidth() const { return width_; }
  // The width drawn now: growing while the latest chip animates.
  double shownWidth() const;
  bool isLatest() const { return isLatest_; }
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  bool inside() const { return *inside_; }
  const AigcContentPtr& item() const { return item_; }
  QString _getImagePath() const;
  // The background's colours, left to right.
  std::pair<QColor, QColor> getGradient() const;
  // Opens the notes (join-midway summary) or the template at the item.
  void _locateToWeb();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pointerEntered();
  void pointerLeft();
  bool isJoinMidWay() const;
  // The pill as drawn now, in the chip's coordinates.
  QRectF pillRect() const;
  // What the chip is as drawn now: the connecting line's 36 high with the pill
  // beside it, or the join-midway pill alone. The pointer is on the chip only
  // there; the bar's height around it is the bar's.
  QRect chipBox() const;
  void followChipBox();

  double width_;
  QString text_;
  bool isLatest_;
  AigcContentPtr item_;
  // The record the chip last opened the detail pop-up with.
  AigcContentPtr popupItem_;
  OnHover onHover_;
  int64_t confBeginTime_;
  ConfAigcPlace place_;
  std::unique_ptr<AnimationController> grow_;
  // The segment the growth was set up for.
  std::string grownSeg_;
  bool hovered_ = false;
  bool pressed_ = false;
  // The pointer is on the chip, as the window's entries and the moves with a
  // button held said last.
  bool pointerIn_ = false;
  std::shared_ptr<bool> inside_ = std::make_shared<bool>(false);
};

class ConfTopicMore : public QWidget {
 public:
  static constexpr int kWidth = 54;
  static constexpr int kHeight = 40;

  ConfTopicMore(AigcGroups groups, int64_t confBeginTime, ConfAigcPlace place,
                QWidget* parent = nullptr);
  // Built again with new groups: hover and inside stay.
  void update(AigcGroups groups, int64_t confBeginTime);

  const AigcGroups& groups() const { return groups_; }
  bool hovered() const { return hovered_; }
  bool inside() const { return *inside_; }
  // An item picked in the More list: the notes or the template at it.
  static void onItemClick(const AigcContentPtr& item, const ConfAigcPlace& place);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pointerEntered();
  void pointerLeft();
  void showList();

  AigcGroups groups_;
  int64_t confBeginTime_;
  ConfAigcPlace place_;
  bool hovered_ = false;
  bool pointerIn_ = false;
  std::shared_ptr<bool> inside_ = std::make_shared<bool>(false);
  // A press on the button, a tap while it stays near.
  TapSlop tap_;
};
