#pragma once
// The two reusable views of an RTC texture. ZelkMeetingVideoWidget shows the
// main engine's render view that a value holder names (a member's big, share
// or small render id, or the local one); ZelkMeetingVideoPreviewWidget shows
// the preview wrapper's test view. Both follow their holder and rebuild when
// the engine reports that their view's stream started, so the meeting logic
// only changes a render id for the right video to appear.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/model/data/value_holder.h"

class ZelkMeetingVideoWidget : public QWidget {
 public:
  // `holder` must outlive the widget; `placeholder` (owned) shows while there
  // is no video.
  ZelkMeetingVideoWidget(ValueHolder<std::optional<int64_t>>* holder, QWidget* placeholder,
                         VideoRenderScaleMode scaleMode = VideoRenderScaleMode::fit,
                         QWidget* parent = nullptr);
  ~ZelkMeetingVideoWidget() override;

  // The render view shown last, or none.
  RenderViewRef shownView() const;
  bool showsVideo() const;
  void build();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class ZelkMeetingVideoPreviewWidget : public QWidget {
 public:
  ZelkMeetingVideoPreviewWidget(ValueHolder<std::optional<int64_t>>* holder,
                                VideoRenderScaleMode scaleMode = VideoRenderScaleMode::cropFill,
                                QWidget* parent = nullptr);
  ~ZelkMeetingVideoPreviewWidget() override;

  RenderViewRef shownView() const;
  bool showsVideo() const;
  void build();

 private:
  struct State;
  std::shared_ptr<State> state_;
};
