/*
 * Shows the video whose texture id a value holder names, or a placeholder or empty box while there
 * is none or it is not rendering. The two widgets work alike, one on the call's wrapper and one on
 * the preview wrapper. build() looks the id up again and picks the page; it runs at construction,
 * when the holder's value changes and when the wrapper reports the view being shown. Callbacks
 * reach the widget through a shared State, which can outlive it.
 */
#include "app/meeting/service/zelk_meeting_video_widget.h"

#include <QStackedLayout>

#include "app/meeting/channels/tekl_sdk_wrapper/comm_sdk_texture_view.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_preview_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"

namespace {

// The texture view or the placeholder (an empty box without one), in one
// stack; the texture view follows the render view shown.
struct Stack {
  // Plain pointers, because Qt parentage owns them: the owner widget deletes its layout and pages.
  // A placeholder passed in is adopted too once it is added to the layout.
  QStackedLayout* layout = nullptr;
  QWidget* empty = nullptr;
  QWidget* placeholder = nullptr;
  CommSdkTextureView* video = nullptr;

  void init(QWidget* owner, QWidget* ph) {
    layout = new QStackedLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    empty = new QWidget(owner);
    layout->addWidget(empty);
    placeholder = ph;
    if (placeholder) layout->addWidget(placeholder);
  }
  void showNothing() { layout->setCurrentWidget(placeholder ? placeholder : empty); }
  void showVideo(QWidget* owner, const RenderViewRef& view) {
    // The texture view is made on the first video and then reused; it is given a new texture only
    // when the id differs.
    if (!video) {
      video = new CommSdkTextureView(view->textureWidget, owner);
      layout->addWidget(video);
    } else if (video->textureId() != view->textureId) {
      video->setConfig(view->textureWidget);
    }
    layout->setCurrentWidget(video);
    video->update();
  }
};

}  // namespace

// The object registered with the wrapper in place of the widget. owner may be used only while
// alive is true.
struct ZelkMeetingVideoWidget::State : ZelkTeklSdkListener {
  ZelkMeetingVideoWidget* owner = nullptr;
  ValueHolder<std::optional<int64_t>>* holder = nullptr;
  VideoRenderScaleMode scaleMode = VideoRenderScaleMode::fit;
  RenderViewRef shown;
  bool alive = true;
  Stack stack;

  void teklVideoFrameStart(const RenderViewRef& view) override {
    // shown is set even while the view is not rendering yet, so the start of its frames matches
    // here and replaces the placeholder. Other views' frames are ignored.
    if (alive && view && view == shown) owner->build();
  }
};

ZelkMeetingVideoWidget::ZelkMeetingVideoWidget(ValueHolder<std::optional<int64_t>>* holder,
                                               QWidget* placeholder,
                                               VideoRenderScaleMode scaleMode, QWidget* parent)
    : QWidget(parent), state_(std::make_shared<State>()) {
  // The state is filled in before it is registered, as a callback uses owner and the stack.
  state_->owner = this;
  state_->holder = holder;
  state_->scaleMode = scaleMode;
  state_->stack.init(this, placeholder);
  ZelkTeklSdkWrapper::instance().registerListener(state_);
  if (holder) {
    // The holder keeps its listeners; a dead widget's one does nothing.
    std::weak_ptr<State> weak = state_;
    holder->addListener([weak](const std::optional<int64_t>&) {
      if (auto s = weak.lock(); s && s->alive) s->owner->build();
    });
  }
  // Shows the holder's present value at once, without waiting for a change.
  build();
}

ZelkMeetingVideoWidget::~ZelkMeetingVideoWidget() {
  // Set first: whoever still holds the state for a moment can then no longer call build() on a
  // widget being destroyed.
  state_->alive = false;
  ZelkTeklSdkWrapper::instance().unregisterListener(state_.get());
}

RenderViewRef ZelkMeetingVideoWidget::shownView() const { return state_->shown; }

bool ZelkMeetingVideoWidget::showsVideo() const {
  // Before the first video there is no texture view, hence the null check.
  return state_->stack.video && state_->stack.layout->currentWidget() == state_->stack.video;
}

void ZelkMeetingVideoWidget::build() {
  auto& s = *state_;
  if (!s.holder) {
    s.shown.reset();
    s.stack.showNothing();
    return;
  }
  s.shown = ZelkTeklSdkWrapper::instance().queryRenderView(s.holder->value());
  if (s.shown && s.shown->isRendering) {
    // Applied on each build, since the lookup may have returned a different view from last time.
    s.shown->setScaleMode(s.scaleMode);
    s.stack.showVideo(this, s.shown);
  } else {
    s.stack.showNothing();
  }
}

// The preview's counterpart of the state above. The constructor overwrites the scale mode given
// here.
struct ZelkMeetingVideoPreviewWidget::State : ZelkTeklSdkPreviewListener {
  ZelkMeetingVideoPreviewWidget* owner = nullptr;
  ValueHolder<std::optional<int64_t>>* holder = nullptr;
  VideoRenderScaleMode scaleMode = VideoRenderScaleMode::cropFill;
  RenderViewRef shown;
  bool alive = true;
  Stack stack;

  void _updaderRender(const RenderViewRef& view) override {
    if (alive && view && view == shown) owner->build();
  }
};

ZelkMeetingVideoPreviewWidget::ZelkMeetingVideoPreviewWidget(
    ValueHolder<std::optional<int64_t>>* holder, VideoRenderScaleMode scaleMode, QWidget* parent)
    : QWidget(parent), state_(std::make_shared<State>()) {
  state_->owner = this;
  state_->holder = holder;
  state_->scaleMode = scaleMode;
  // No placeholder is passed, so the empty box is what appears without a picture.
  state_->stack.init(this, nullptr);
  ZelkTeklSdkPreviewWrapper::instance().registerListener(state_);
  if (holder) {
    // Held weakly, so the holder's listener does not keep the state of a deleted widget alive.
    std::weak_ptr<State> weak = state_;
    holder->addListener([weak](const std::optional<int64_t>&) {
      if (auto s = weak.lock(); s && s->alive) s->owner->build();
    });
  }
  build();
}

ZelkMeetingVideoPreviewWidget::~ZelkMeetingVideoPreviewWidget() {
  state_->alive = false;
  ZelkTeklSdkPreviewWrapper::instance().unregisterListener(state_.get());
}

RenderViewRef ZelkMeetingVideoPreviewWidget::shownView() const { return state_->shown; }

bool ZelkMeetingVideoPreviewWidget::showsVideo() const {
  return state_->stack.video && state_->stack.layout->currentWidget() == state_->stack.video;
}

void ZelkMeetingVideoPreviewWidget::build() {
  auto& s = *state_;
  // A missing holder gives a null view, which ends in the empty box like an id with no rendering
  // view.
  s.shown = s.holder ? ZelkTeklSdkPreviewWrapper::instance().queryRenderView(s.holder->value())
                     : nullptr;
  if (s.shown && s.shown->isRendering) {
    s.shown->setScaleMode(s.scaleMode);
    s.stack.showVideo(this, s.shown);
  } else {
    s.stack.showNothing();
  }
}
