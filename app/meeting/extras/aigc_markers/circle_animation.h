#pragma once
// The round markers of the AI-minutes bar for the items that are not text:
// an icon for to-dos, marks, likes, shares and screenshots, the speaker's
// avatar for a key point. Hovering one opens the item's detail pop-up,
// pressing it opens the notes or the meeting template at the item. Also the
// thin sweep line the bar runs over itself once.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "app/meeting/ai/conf_aigc/conf_aigc_locate.h"
#include "app/meeting/model/data/aigc_content_records.h"
#include "app/shell/controls/tap_slop.h"

// The hover and click behaviour both markers share.
class AigcMarker : public QWidget {
 public:
  static constexpr int kSize = 24;
  static constexpr int kStripHeight = 40;
  // The AI-note click of a marker.
  static constexpr int64_t kNoteReportKind = 2;

  AigcMarker(AigcContentPtr item, int64_t confBeginTime, ConfAigcPlace place,
             QWidget* parent = nullptr);

  const AigcContentPtr& item() const { return item_; }
  bool hovering() const { return *hovering_; }
  bool pressed() const { return pressed_; }
  // The circle, in the marker's coordinates.
  QRect circle() const;
  // Opens the notes or the template at the item, and reports it.
  virtual void locate();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Moves with a button held elsewhere bring no enter or leave of their own.
  bool eventFilter(QObject* watched, QEvent* event) override;

  AigcContentPtr item_;
  int64_t confBeginTime_;
  ConfAigcPlace place_;
  // Shared with the leave check, which may outlive the marker.
  std::shared_ptr<bool> hovering_ = std::make_shared<bool>(false);
  bool pressed_ = false;

 private:
  void pointerEntered();
  void pointerLeft();

  TapSlop tap_;
};

class CircleAnimation : public AigcMarker {
 public:
  using AigcMarker::AigcMarker;
  // The icon's name for an item type; empty for a type without one.
  static QString iconName(const std::string& type);
  // The picture shown now: "_color", "_h" while hovered, "_d" while pressed.
  QString imagePath() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class CircleAnimationClipImage : public AigcMarker {
 public:
  CircleAnimationClipImage(AigcContentPtr item, int64_t confBeginTime, ConfAigcPlace place,
                           QWidget* parent = nullptr);
  // Always the notes: a key point lives there.
  void locate() override;
};

class MyGradientContainer : public QWidget {
 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 1;
  explicit MyGradientContainer(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
