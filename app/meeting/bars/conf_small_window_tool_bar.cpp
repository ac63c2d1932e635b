/*
 * Builds the controls laid over the meeting's small window and rebuilds them as the window's
 * styles change. Listeners on the window, tool bar and member models, and on the current member's
 * speaking state, lead to follow(), which compares a fresh Key with the stored one: a new style
 * rebuilds the bar, other changes touch just the affected parts. place() lays the parts out and
 * masks the widget down to them. Buttons send clicks to the models and presses to the window drag,
 * sharing the buttonPressed_ mark, which keeps a press on the microphone or camera from dragging.
 */
#include "app/meeting/bars/conf_small_window_tool_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <tuple>

#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QString kToolbar = QStringLiteral("images/meeting/toolbar/");
const QString kSmall = QStringLiteral("images/meeting/main/small/");
// Shared by the top row, the bottom bar and the maximum strip, so place() can position each
// without asking for its size.
constexpr int kBarHeight = 40;

QString q(const std::string& s) { return QString::fromStdString(s); }

// In the coordinates of the top-level window, not of the screen; tips and tap handlers both
// receive this rectangle.
QRectF rectInWindow(const QWidget* w) {
  return QRectF(w->mapTo(w->window(), QPoint(0, 0)), QSizeF(w->size()));
}

void showTip(const QWidget* w, const QString& tip) {
  // Without a text the call ends here and leaves alone a tip that is already up.
  if (tip.isEmpty()) return;
  DesktopChannelManager::instance().showToolTip(tip.toStdString(), rectInWindow(w));
}

void hideTip() { DesktopChannelManager::instance().hideToolTip(); }

// The primary button's press is the start of a click.
void pressButton(QMouseEvent* event, TapSlop& tap) {
  if (event->button() == Qt::LeftButton) tap.press(event->globalPosition());
}

// The last button let go ends the press; the primary one let go near where
// it went down is a click, which may rebuild the bar: the handler runs from
// a copy.
void releaseButton(QWidget* button, QMouseEvent* event, bool& pressed, TapSlop& tap,
                   const std::function<void(QRectF)>& onTap) {
  // With the left and right buttons both down, letting go of the left one can already count as a
  // click below, while the pressed look stays until the right one is up too.
  if (pressed && event->buttons() == Qt::NoButton) {
    pressed = false;
    button->update();
  }
  if (event->button() != Qt::LeftButton) return;
  if (tap.release(event->globalPosition()) == TapSlop::Release::tap && onTap) {
    const auto tap = onTap;
    // Nothing touches the button or the tap state after this call, because the handler may have
    // removed them.
    tap(rectInWindow(button));
  }
}

// Null without a current conference, so callers check the result before reading the speaking
// state.
MemberPtr currentMember() {
  Conference* conference = ConfEngineBase::_getCurrentConf();
  return conference ? conference->currentMember() : nullptr;
}

// The bottom bar: its surface is part of the handle, so presses go on to
// the tool bar.
class BottomBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor(0x25, 0x26, 0x2B));
    fill.setColorAt(1, QColor(0x1D, 0x1F, 0x23));
    p.fillRect(rect(), fill);
  }
  void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
};

// Has no press handler of its own: QWidget ignores the press and it goes up to the bar, which
// drags only in its two handle forms. The strip therefore does not move the window.
class MaximumStrip : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x12, 0x12, 0x14)); }
};

// Passes presses up the parent chain, so that one on the recording label or on the top row ends in
// the bar's mousePressEvent and drags the window.
class PassThrough : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
};

}  // namespace

// ---- the 24-pixel button ----------------------------------------------------------------

ConfSmallWindowToolBarButton::ConfSmallWindowToolBarButton(
    std::function<void(QRectF)> onTap, std::function<void()> onMouseDown, QString normalImage,
    QString pressedImage, QString tooltip, std::vector<ConfButtonLayer> layers, QWidget* parent)
    : QWidget(parent),
      onTap_(std::move(onTap)),
      onMouseDown_(std::move(onMouseDown)),
      normalImage_(std::move(normalImage)),
      pressedImage_(std::move(pressedImage)),
      tooltip_(std::move(tooltip)) {
  // The gap of 12 on the left belongs to the widget, so it takes presses and hover too. Two of
  // these side by side, at 0 and 36, show their pictures at 12 to 36 and at 48 to 72.
  setFixedSize(12 + 24, 24);
  setLook(normalImage_, pressedImage_, tooltip_, std::move(layers));
}

// Swaps pictures, tip and layers in place and leaves the pressed flag and the tap state alone, so
// it can run while the button is held. The arguments are taken by value, which lets the
// constructor pass the button's own members.
void ConfSmallWindowToolBarButton::setLook(QString normalImage, QString pressedImage,
                                           QString tooltip, std::vector<ConfButtonLayer> layers) {
  normalImage_ = std::move(normalImage);
  pressedImage_ = std::move(pressedImage);
  tooltip_ = std::move(tooltip);
  for (QWidget* view : layers_) delete view;
  layers_.clear();
  for (const auto& layer : layers) {
    // An empty factory, or one that returns no view, is skipped, so layers_ holds only real
    // widgets for the next call to delete.
    if (!layer) continue;
    QWidget* view = layer(this);
    if (!view) continue;
    view->setGeometry(12, 0, 24, 24);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a parent that is already visible stays hidden until it is shown, which is
    // the case when the look changes later.
    view->show();
    layers_.push_back(view);
  }
  update();
}

void ConfSmallWindowToolBarButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAsset(p, image(), QRectF(12, 0, 24, 24));
}

void ConfSmallWindowToolBarButton::enterEvent(QEnterEvent*) { showTip(this, tooltip_); }

void ConfSmallWindowToolBarButton::leaveEvent(QEvent*) { hideTip(); }

void ConfSmallWindowToolBarButton::mousePressEvent(QMouseEvent* event) {
  // Every button's press is the button's pointer-down; only the primary
  // one is also the handle's tap-down, so a secondary press leaves the
  // mouse-down handler's mark for the handle's next one.
  pressButton(event, tap_);
  if (onMouseDown_) onMouseDown_();
  if (!pressed_) {
    pressed_ = true;
    update();
  }
  if (event->button() != Qt::LeftButton) return;
  // The press is accepted here and does not bubble up to the bar, so the follower takes it to the
  // drag instead. It has to run after onMouseDown_, which may set the mark that the drag reads.
  // The local copy keeps the callable alive during the call.
  if (const auto follower = follower_) follower();
}

void ConfSmallWindowToolBarButton::mouseMoveEvent(QMouseEvent* event) {
  tap_.move(event->globalPosition());
}

void ConfSmallWindowToolBarButton::mouseReleaseEvent(QMouseEvent* event) {
  releaseButton(this, event, pressed_, tap_, onTap_);
}

// ---- the 20-pixel button ----------------------------------------------------------------

ConfSmallWindowToolBarButtonV2::ConfSmallWindowToolBarButtonV2(
    std::function<void(QRectF)> onTap, QString normalImage, QString hoverImage,
    QString pressedImage, QString tooltip, std::vector<ConfButtonLayer> layers, QWidget* parent)
    : QWidget(parent),
      onTap_(std::move(onTap)),
      normalImage_(std::move(normalImage)),
      hoverImage_(std::move(hoverImage)),
      pressedImage_(std::move(pressedImage)),
      tooltip_(std::move(tooltip)) {
  setFixedSize(20, 20);
  // Layers are made once and owned as children; as they exist before the button is first shown,
  // they appear along with it.
  for (const auto& layer : layers) {
    if (!layer) continue;
    if (QWidget* view = layer(this)) {
      view->setGeometry(0, 0, 20, 20);
      view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
  }
}

const QString& ConfSmallWindowToolBarButtonV2::image() const {
  // Pressed wins over hovered, so the pressed picture stays while a held pointer leaves the
  // button.
  if (pressed_) return pressedImage_;
  return hovered_ ? hoverImage_ : normalImage_;
}

void ConfSmallWindowToolBarButtonV2::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAsset(p, image(), QRectF(rect()));
}

void ConfSmallWindowToolBarButtonV2::enterEvent(QEnterEvent*) {
  showTip(this, tooltip_);
  if (!hovered_) {
    hovered_ = true;
    update();
  }
}

void ConfSmallWindowToolBarButtonV2::leaveEvent(QEvent*) {
  hideTip();
  if (hovered_) {
    hovered_ = false;
    update();
  }
}

void ConfSmallWindowToolBarButtonV2::mousePressEvent(QMouseEvent* event) {
  pressButton(event, tap_);
  // A second mouse button going down changes nothing in the look, though the tap state above has
  // already seen it.
  if (pressed_) return;
  pressed_ = true;
  update();
}

void ConfSmallWindowToolBarButtonV2::mouseMoveEvent(QMouseEvent* event) {
  tap_.move(event->globalPosition());
}

void ConfSmallWindowToolBarButtonV2::mouseReleaseEvent(QMouseEvent* event) {
  releaseButton(this, event, pressed_, tap_, onTap_);
}

// ---- the tool bar -----------------------------------------------------------------------

struct ConfSmallWindowToolBar::Key {
  // All the values the bar's look depends on. The first two decide which form is built, the others
  // only how the full handle's parts look; a new dependency has to be added here, or follow() will
  // not notice its change.
  ConfSmallWndStyle smallStyle;
  ConfMainWndStyle style;
  MicState mic;
  bool micError, camera, speaking, recording;
  bool operator==(const Key&) const = default;
};

ConfSmallWindowToolBar::ConfSmallWindowToolBar(std::shared_ptr<ConfWindowStateChangeNotifier> window,
                                               std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                                               std::shared_ptr<ConfMemberListViewModel> members,
                                               QWidget* parent)
    : QWidget(parent),
      window_(std::move(window)),
      toolBar_(std::move(toolBar)),
      members_(std::move(members)) {
  setObjectName(QStringLiteral("ConfSmallWindowToolBar"));
  const auto alive = std::weak_ptr<bool>(alive_);
  const auto view = QPointer<ConfSmallWindowToolBar>(this);
  // The models may outlive the bar and no listener is removed, so the callback holds no owning
  // pointer and checks both guards before it touches the bar.
  const auto follow = [alive, view] {
    if (!alive.expired() && view) view->follow();
  };
  if (window_) window_->addListener(follow);
  if (toolBar_) toolBar_->addListener(follow);
  if (members_) members_->addListener(follow);
  build();
}

// Defined here, where Key is complete, because the unique_ptr that holds it needs the full type to
// delete it.
ConfSmallWindowToolBar::~ConfSmallWindowToolBar() = default;

// A missing model yields quiet defaults. Without a window model both styles are normal, which
// build() turns into a bar with no parts.
ConfSmallWindowToolBar::Key ConfSmallWindowToolBar::keyNow() const {
  const MemberPtr self = currentMember();
  return {window_ ? window_->smallStyle() : ConfSmallWndStyle::normal,
          window_ ? window_->style() : ConfMainWndStyle::normal,
          toolBar_ ? toolBar_->micState() : MicState::off,
          toolBar_ && toolBar_->showMicError(),
          toolBar_ && toolBar_->cameraState(),
          self && self->isSpeaking.value(),
          members_ && members_->isRecording()};
}

void ConfSmallWindowToolBar::watchSpeaking() {
  const MemberPtr self = currentMember();
  // follow() runs on every notification, so without this comparison each one would add another
  // listener to the same member. With no current member the last one stays remembered.
  if (!self || self.get() == watched_) return;
  watched_ = self.get();
  // The member's holder keeps its listeners: this one checks the bar is
  // still there.
  const auto alive = std::weak_ptr<bool>(alive_);
  const auto view = QPointer<ConfSmallWindowToolBar>(this);
  self->isSpeaking.addListener([alive, view](const bool&) {
    if (!alive.expired() && view) view->follow();
  });
}

void ConfSmallWindowToolBar::follow() {
  // Comes before the comparison, so that a new current member is watched even when the key turns
  // out equal.
  watchSpeaking();
  const Key now = keyNow();
  if (key_ && *key_ == now) return;
  // Going from normal to minimize, for example, needs other widgets altogether; build() stores the
  // new key itself.
  if (!key_ || key_->smallStyle != now.smallStyle || key_->style != now.style) {
    build();
    return;
  }
  // The same bar: only the parts whose values changed take new looks, so a
  // button held down meanwhile keeps its press.
  const Key before = *key_;
  *key_ = now;
  // The other forms have no microphone, camera or recording label, so storing the new values is
  // enough.
  if (form_ != Form::fullHandle) return;
  // Speaking counts here because it adds or removes the animation over the microphone.
  if (before.mic != now.mic || before.micError != now.micError || before.speaking != now.speaking)
    lookMic();
  if (before.camera != now.camera) lookCamera();
  if (before.recording != now.recording) {
    // Deleting the label also takes it out of the top row's layout. buildRecording() adds a new
    // one only if recording is on, and place() has to follow, as the label is part of the mask.
    delete recording_;
    recording_ = nullptr;
    buildRecording();
    place();
  }
}

void ConfSmallWindowToolBar::clear() {
  // A click on one of the parts may be what rebuilds the bar.
  for (QWidget* part : parts_) {
    // Deletion waits for the event loop, so the part is hidden at once or it would still be seen
    // beside its successor.
    part->hide();
    part->deleteLater();
  }
  parts_.clear();
  // These point into the parts just given up; cleared, they make lookMic(), lookCamera() and
  // place() skip what is gone.
  top_ = bottom_ = recording_ = collapse_ = expand_ = nullptr;
  mic_ = camera_ = full_ = mini_ = nullptr;
}

void ConfSmallWindowToolBar::build() {
  clear();
  watchSpeaking();
  // Stored before any part is built, because lookMic(), lookCamera() and buildRecording() read the
  // values from key_.
  key_ = std::make_unique<Key>(keyNow());
  form_ = Form::nothing;
  // The main style matters only while the small style is normal: small gives the full handle,
  // screenShare the share handle, anything else no parts. The float ball has none either.
  switch (key_->smallStyle) {
    case ConfSmallWndStyle::normal:
      if (key_->style == ConfMainWndStyle::small) {
        form_ = Form::fullHandle;
      } else if (key_->style == ConfMainWndStyle::screenShare) {
        form_ = Form::shareHandle;
      }
      break;
    case ConfSmallWndStyle::minimize:
      form_ = Form::expandButton;
      break;
    case ConfSmallWndStyle::maximum:
      form_ = Form::maximumStrip;
      break;
    case ConfSmallWndStyle::floatball:
      break;
  }
  if (form_ == Form::fullHandle || form_ == Form::shareHandle) buildHandle(form_ == Form::fullHandle);
  if (form_ == Form::expandButton) buildExpand();
  if (form_ == Form::maximumStrip) buildMaximum();
  // The bar may already be visible, and parts added then would stay hidden.
  for (QWidget* part : parts_) part->show();
  place();
}

ConfSmallWindowToolBarButton* ConfSmallWindowToolBar::micButtonFor(QWidget* parent) {
  auto* button = new ConfSmallWindowToolBarButton(
      [this](QRectF) {
        // Reported before the click is handled, since handling it can change key_->mic: 1 if the
        // microphone is off at this moment, otherwise 0.
        ZelkMeetingCommonReport::reportMicControlInfo(6, key_->mic == MicState::off ? 1 : 0);
        _onButtonClick(ConfButton::microphone);
      },
      [this] { _onButtonMouseDown(); }, QString(), QString(), QString(), {}, parent);
  // The mouse-down handler has just set the mark when this runs, so the call clears the mark and
  // starts no drag.
  button->setPressFollower([this] { _startDragWindow(); });
  mic_ = button;
  lookMic();
  return button;
}

void ConfSmallWindowToolBar::lookMic() {
  if (!mic_) return;
  const bool off = key_->mic == MicState::off;
  QString normal, pressed;
  // The error picture takes precedence over on and off, but the tip still follows the on or off
  // state: with an error while the microphone is on, the tip is the one for turning it off.
  if (key_->micError) {
    normal = pressed = kToolbar + "videoconf_toolbar_mic_error.svg";
  } else if (off) {
    normal = kToolbar + "videoconf_toolbar_mic_off_n.svg";
    pressed = kToolbar + "videoconf_toolbar_mic_off_d.svg";
  } else {
    normal = kToolbar + "videoconf_toolbar_mic_on_n.svg";
    pressed = kToolbar + "videoconf_toolbar_mic_on_d.svg";
  }
  std::vector<ConfButtonLayer> layers;
  // The animation needs an open microphone without error. In any other case the empty list makes
  // setLook() remove an animation left from before.
  if (!key_->micError && key_->speaking && !off)
    layers.push_back([](QWidget* p) -> QWidget* {
      return TextureLottie{kToolbar + "videoconf_toolbar_mic_animation.json", 24, 24}.createState(p);
    });
  mic_->setLook(normal, pressed,
                q(off ? S().conf_small_wnd_bar_mic_use_tips() : S().conf_small_wnd_bar_mic_dis_tips()),
                std::move(layers));
}

ConfSmallWindowToolBarButton* ConfSmallWindowToolBar::cameraButtonFor(QWidget* parent) {
  auto* button = new ConfSmallWindowToolBarButton(
      [this](QRectF) { _onButtonClick(ConfButton::camera); }, [this] { _onButtonMouseDown(); },
      QString(), QString(), QString(), {}, parent);
  button->setPressFollower([this] { _startDragWindow(); });
  camera_ = button;
  lookCamera();
  return button;
}

void ConfSmallWindowToolBar::lookCamera() {
  if (!camera_) return;
  const bool on = key_->camera;
  camera_->setLook(
      kToolbar + (on ? "videoconf_toolbar_camera_on_n.svg" : "videoconf_toolbar_camera_off_n.svg"),
      kToolbar + (on ? "videoconf_toolbar_camera_on_d.svg" : "videoconf_toolbar_camera_off_d.svg"),
      q(on ? S().conf_small_wnd_bar_camera_close_tips() : S().conf_small_wnd_bar_camera_open_tips()));
}

void ConfSmallWindowToolBar::buildRecording() {
  // Also called while the share handle is built, where no label is wanted, and again from follow()
  // when recording starts or stops.
  if (!top_ || form_ != Form::fullHandle || !key_->recording) return;
  recording_ = new PassThrough(top_);
  auto* row = new QHBoxLayout(recording_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  auto* animation = new PassThrough(recording_);
  animation->setFixedSize(12, 12);
  NativeLottie{QStringLiteral("images/meeting/titlebar/voice_record.json"), 12, 12,
               {"left", "top"}}
      .createState(animation);
  row->addWidget(animation);
  auto* text = new QLabel(q(S().conf_titlebar_recording_tips()), recording_);
  QFont font(QStringLiteral("PingFang SC"));
  font.setPixelSize(11);
  font.setWeight(QFont::Medium);
  text->setFont(font);
  text->setStyleSheet(QStringLiteral("color: white;"));
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(text);
  // Index 0 puts the label ahead of the stretch, at the left end, with the collapse button kept at
  // the right. The cast relies on buildHandle() having given top_ a QHBoxLayout.
  static_cast<QHBoxLayout*>(top_->layout())->insertWidget(0, recording_, 0, Qt::AlignVCenter);
  // Needed when recording starts later, with the top row already on screen.
  recording_->show();
}

void ConfSmallWindowToolBar::buildHandle(bool full) {
  top_ = new PassThrough(this);
  auto* topRow = new QHBoxLayout(top_);
  topRow->setContentsMargins(12, 0, 8, 0);
  topRow->setSpacing(0);
  topRow->addStretch(1);
  HoverTipImage collapse;
  collapse.normalImage = kSmall + "conf_small_window_collapse_n.svg";
  collapse.downImage = kSmall + "conf_small_window_collapse_d.svg";
  collapse.tips = q(S().conf_small_wnd_bar_collapse_tips());
  collapse.width = collapse.height = 28;
  // This button sets no mark, so its press can start a drag, while a tap minimizes the window.
  collapse.onDown = [this] { _startDragWindow(); };
  collapse.onTap = [this](QRectF) { _onStyleChanged(std::nullopt, ConfSmallWndStyle::minimize); };
  collapse_ = collapse.createState(top_);
  collapse_->setObjectName(QStringLiteral("collapse"));
  topRow->addWidget(collapse_, 0, Qt::AlignVCenter);
  buildRecording();
  parts_.push_back(top_);

  bottom_ = new BottomBar(this);
  auto* row = new QHBoxLayout(bottom_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (full) {
    row->addWidget(micButtonFor(bottom_), 0, Qt::AlignVCenter);
    row->addWidget(cameraButtonFor(bottom_), 0, Qt::AlignVCenter);
  }
  row->addStretch(1);
  // Both handles share this button with different effects: the full handle goes back to the normal
  // main window, the share handle enlarges the small window and opens the member panel in place of
  // summary and note. Having no mouse-down handler, it sets no mark, so its press starts a drag.
  full_ = new ConfSmallWindowToolBarButton(
      [this, full](QRectF) {
        if (full) {
          if (members_) members_->checkContinueLumShareByState();
          _onStyleChanged(ConfMainWndStyle::normal, std::nullopt);
          return;
        }
        if (window_) window_->setSmallStyle(ConfSmallWndStyle::maximum);
        if (toolBar_) {
          toolBar_->setSelectSummary(false);
          toolBar_->setSelectNote(false);
          toolBar_->setSelectMember(true);
        }
      },
      nullptr, kSmall + "conf_small_window_full_n.svg", kSmall + "conf_small_window_full_d.svg",
      q(S().conf_small_wnd_bar_full_tips()), {}, bottom_);
  full_->setPressFollower([this] { _startDragWindow(); });
  row->addWidget(full_, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  parts_.push_back(bottom_);
}

void ConfSmallWindowToolBar::buildExpand() {
  HoverTipImage expand;
  expand.normalImage = kSmall + "conf_small_window_expand_n.svg";
  expand.downImage = kSmall + "conf_small_window_expand_d.svg";
  expand.tips = q(S().conf_small_wnd_bar_expand_tips());
  expand.width = expand.height = 28;
  expand.onTap = [this](QRectF) { _onStyleChanged(std::nullopt, ConfSmallWndStyle::normal); };
  expand_ = expand.createState(this);
  expand_->setObjectName(QStringLiteral("expand"));
  parts_.push_back(expand_);
}

void ConfSmallWindowToolBar::buildMaximum() {
  auto* strip = new MaximumStrip(this);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 12, 0);
  row->addStretch(1);
  // Gets no press follower, so unlike the buttons of the handles it only reacts to clicks and
  // never drags.
  mini_ = new ConfSmallWindowToolBarButton(
      [this](QRectF) { _onStyleChanged(std::nullopt, ConfSmallWndStyle::normal); }, nullptr,
      kSmall + "conf_small_window_mini_n.svg", kSmall + "conf_small_window_mini_d.svg",
      q(S().conf_small_wnd_bar_mini_tips()), {}, strip);
  row->addWidget(mini_, 0, Qt::AlignVCenter);
  // Kept in bottom_ although this strip sits at the top; place() tells the two apart by form_.
  bottom_ = strip;
  parts_.push_back(strip);
}

// Runs after each build, after a change of the recording label and on each resize, since both the
// geometry and the mask depend on the current size.
void ConfSmallWindowToolBar::place() {
  QRegion hit;
  if (top_) {
    top_->setGeometry(0, 0, width(), kBarHeight);
    // A hidden row hears of its new size only when shown: lay it out now,
    // so that the hit area holds the collapse button where it will be.
    top_->layout()->invalidate();
    top_->layout()->activate();
    // Only the label and the collapse button join the mask, not the whole top row, so presses
    // between them go to the video. Their positions are valid only after the layout ran above.
    if (recording_) hit += QRect(recording_->mapTo(this, QPoint()), recording_->size());
    if (collapse_) hit += QRect(collapse_->mapTo(this, QPoint()), collapse_->size());
  }
  if (form_ == Form::maximumStrip && bottom_) {
    bottom_->setGeometry(0, 0, width(), kBarHeight);
    hit += bottom_->geometry();
  } else if (bottom_) {
    // Sticks to the lower edge: with a height of 300 the bar covers 260 to 300. Its whole width
    // takes presses, as it serves as the drag handle.
    bottom_->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
    hit += bottom_->geometry();
  }
  if (expand_) {
    // Leaves 6 at the right and centres vertically: in a bar of 200 by 60 the button lands at 166,
    // 16.
    expand_->setGeometry(width() - 28 - 6, (height() - 28) / 2, 28, 28);
    hit += expand_->geometry();
  }
  // Presses elsewhere reach the video under the bar; an empty mask would
  // mean none at all, so a bar without parts keeps one hidden pixel.
  setMask(hit.isEmpty() ? QRegion(0, 0, 1, 1) : hit);
  // A bar without parts hides itself, and the next build that yields parts shows it again.
  setVisible(!parts_.empty());
}

void ConfSmallWindowToolBar::resizeEvent(QResizeEvent*) { place(); }

// Receives the presses that the parts ignore. In the minimized and maximum forms such a press does
// nothing.
void ConfSmallWindowToolBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (form_ == Form::fullHandle || form_ == Form::shareHandle) _startDragWindow();
}

// An empty argument leaves that style as it is. The bar is not changed here: the window model's
// notification brings it to follow(), which rebuilds it.
void ConfSmallWindowToolBar::_onStyleChanged(std::optional<ConfMainWndStyle> mainWindowStyle,
                                             std::optional<ConfSmallWndStyle> smallWindowStyle) {
  if (!window_) return;
  if (mainWindowStyle) engine::detach(window_->changeMainWndStyle(*mainWindowStyle));
  if (smallWindowStyle) engine::detach(window_->changeSmallWndStyle(*smallWindowStyle));
}

void ConfSmallWindowToolBar::_onButtonClick(ConfButton button) {
  MeetingLog::info(kTag, MeetingContext::ui,
                   "onButtonClick:" + confButtonText(button));
  // The button's look is not touched here; it changes once the model notifies and follow() sees a
  // new value.
  if (toolBar_) toolBar_->onButtonClick(button);
}

void ConfSmallWindowToolBar::_onButtonMouseDown() { buttonPressed_ = true; }

void ConfSmallWindowToolBar::_startDragWindow() {
  // The mark is used up by one call: pressing the microphone sets it, the follower clears it
  // without dragging, and the next press on the bare bar drags again.
  if (buttonPressed_) {
    buttonPressed_ = false;
    return;
  }
  DesktopChannelManager::instance().startDragWindow();
}
