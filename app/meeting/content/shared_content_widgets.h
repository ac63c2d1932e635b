#pragma once
// What a member shares, as the main area and a share render view show it:
// the screen share (video, loading view, pause notice, watermark,
// annotation layer)
// and the rezizodivi. Both rebuild from the content and rezizodivi state
// holders; with click callbacks they take double and right clicks while
// nobody draws on them.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/meeting/model/data/conference_member.h"
#include "app/shell/controls/tap_slop.h"
#include "platform/engine/scheduler.h"

class ConfMainContentStateChangeNotifier;
class ConfRezizOdiviStateChangeNotifier;
class ConfWatermarkWidget;
class ZelkMeetingVideoWidget;

struct SharedContentTaps {
  std::function<void()> onDoubleTap;
  std::function<void()> onSecondaryTap;
  bool any() const { return onDoubleTap || onSecondaryTap; }
  // Follows a pointer event of the content; true when it is the double or
  // right click's own, which the content below must not see.
  bool take(QEvent* event);
  // The right press, and the second press of a double click, while held.
  TapSlop secondary_;
  TapSlop second_;
};

// A rebuild that a holder's notification asks for runs after the
// notification has returned, as a view marked for rebuild is built at the
// next frame: what the rebuild makes may then listen to the notifier that
// is still walking its listeners. The asks of one turn give one rebuild;
// none runs once the view is gone.
class RebuildAfterNotification {
 public:
  explicit RebuildAfterNotification(std::function<void()> rebuild);
  ~RebuildAfterNotification();
  RebuildAfterNotification(const RebuildAfterNotification&) = delete;
  RebuildAfterNotification& operator=(const RebuildAfterNotification&) = delete;
  void ask();

 private:
  std::function<void()> rebuild_;
  engine::TimerId pending_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ZelkRezizodiviContentWidget : public QWidget {
 public:
  ZelkRezizodiviContentWidget(std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board,
                              SharedContentTaps taps = {}, QWidget* parent = nullptr);
  ~ZelkRezizodiviContentWidget() override;
  // The drawing surface while the board is a rezizodivi; null otherwise.
  QWidget* surface() const { return surface_; }
  bool takesClicks() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board_;
  SharedContentTaps taps_;
  QWidget* surface_ = nullptr;
  RebuildAfterNotification later_{[this] { rebuild(); }};
};

class ZelkScreenShareContentWidget : public QWidget {
 public:
  enum class Shown { nothing, picture, pause };

  ZelkScreenShareContentWidget(std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                               std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board,
                               SharedContentTaps taps = {}, QWidget* parent = nullptr);
  ~ZelkScreenShareContentWidget() override;

  Shown shown() const { return shown_; }
  ZelkMeetingVideoWidget* video() const { return video_; }
  QWidget* loadingView() const { return loading_; }
  // The drawing layer over the picture while annotating; null otherwise.
  QWidget* annotation() const { return annotation_; }
  // The watermark between the video and the annotation; null unless sharing.
  ConfWatermarkWidget* watermark() const { return watermark_; }
  bool takesClicks() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void rebuildAnnotation();
  void layoutLayers();
  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board_;
  SharedContentTaps taps_;
  RebuildAfterNotification later_{[this] { rebuild(); }};
  Shown shown_ = Shown::nothing;
  // Keeps the share holder alive while the video view reads it.
  MemberPtr shareMember_;
  QWidget* layer_ = nullptr;
  ZelkMeetingVideoWidget* video_ = nullptr;
  QWidget* loading_ = nullptr;
  ConfWatermarkWidget* watermark_ = nullptr;
  QWidget* annotation_ = nullptr;
  bool annotating_ = false;
};
