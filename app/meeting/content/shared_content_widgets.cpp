/*
 * Shows what is shared in a meeting, either a drawing board or a screen picture with watermark and
 * annotation layer, and picks clicks out of the events of the whole content. Notifications go
 * through RebuildAfterNotification, which runs one rebuild afterwards, and rebuild() then replaces
 * only what no longer fits the state. Each content widget filters the events of itself and its
 * children; new children therefore have to be given to watchAll(). While drawing is enabled the
 * clicks are left to the drawing surface.
 */
#include "app/meeting/content/shared_content_widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "app/l10n/s.h"
#include "app/meeting/content/conf_rezizodivi_drawing_widget.h"
#include "app/meeting/content/conf_watermark_widget.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"
#include "app/services/log_util.h"
#include "app/shell/controls/native_lottie.h"

namespace {

constexpr char kTag[] = "ShareContent";
// The square the watermark tiles, large enough for any shared screen.
constexpr double kWatermarkArea = 2000;
const char kBackground[] = "background-color: #121214;";

}  // namespace

// Returns true for an event that is used up here. In a double click the first press and release
// pass through, as second_ is not held yet; the double click event presses second_, and the
// release after it runs onDoubleTap.
bool SharedContentTaps::take(QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointF at = mouse->globalPosition();
  // Both trackers follow the pointer, and the move still goes on to the content.
  if (type == QEvent::MouseMove) {
    secondary_.move(at);
    second_.move(at);
    return false;
  }
  // A button without a callback counts as neither, so its clicks pass on untouched.
  const bool right = mouse->button() == Qt::RightButton && onSecondaryTap;
  const bool left = mouse->button() == Qt::LeftButton && onDoubleTap;
  // Each runs when its click ends, if the press stayed close; the second
  // press of a double click opens it.
  // A quick second right press comes as a double click: it is a right
  // press all the same.
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && right) {
    secondary_.press(at);
    return true;
  }
  if (type == QEvent::MouseButtonDblClick && left) {
    second_.press(at);
    return true;
  }
  if (type != QEvent::MouseButtonRelease) return false;
  TapSlop* held = right ? &secondary_ : left ? &second_ : nullptr;
  if (!held || !held->held()) return false;
  // A release too far from its press runs nothing, yet it is used up because its press was.
  if (held->release(at) == TapSlop::Release::tap) (right ? onSecondaryTap : onDoubleTap)();
  return true;
}

namespace {

// Clicks on any part of the content reach the owner first.
void watchAll(QWidget* owner) {
  // Reaches only the children that exist now, hence the new call after each added layer. Repeating
  // it is harmless: Qt keeps one entry per filter object.
  owner->installEventFilter(owner);
  for (QWidget* child : owner->findChildren<QWidget*>()) child->installEventFilter(owner);
}

QLabel* whiteText(const QString& text, int size, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(size);
  font.setWeight(QFont::Normal);
  label->setFont(font);
  label->setStyleSheet("color: white; background: transparent;");
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The animation, and over it, centred on the dark ground, the transfer text
// after a 40 high gap.
QWidget* makeLoadingView() {
  auto* view = new QWidget;
  view->setAttribute(Qt::WA_StyledBackground);
  view->setStyleSheet(kBackground);
  auto* stack = new QGridLayout(view);
  stack->setContentsMargins(0, 0, 0, 0);
  auto* animation = TextureLottie{"images/meeting/main/conf_loading.json", 140, 140}.createState(view);
  animation->setFixedSize(140, 140);
  stack->addWidget(animation, 0, 0, Qt::AlignCenter);
  auto* caption = new QWidget(view);
  auto* column = new QVBoxLayout(caption);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Caption and animation share one grid cell and are both centred. The 40 on top is part of the
  // caption's height, so the text's middle lies 20 below the centre.
  column->addSpacing(40);
  column->addWidget(whiteText(QString::fromStdString(S().conf_screen_share_transfering()), 13, caption));
  stack->addWidget(caption, 0, 0, Qt::AlignCenter);
  return view;
}

}  // namespace

RebuildAfterNotification::RebuildAfterNotification(std::function<void()> rebuild)
    : rebuild_(std::move(rebuild)) {}

RebuildAfterNotification::~RebuildAfterNotification() {
  // Timer ids are unique across schedulers: this never hits another's.
  if (pending_) engine::Scheduler::current().cancel(pending_);
}

// Further requests are dropped while one is pending, so three notifications in a row lead to one
// rebuild. It runs after the notification, when widgets can be deleted without pulling them from
// under the caller.
void RebuildAfterNotification::ask() {
  if (pending_) return;
  pending_ = engine::post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    // Cleared before the rebuild, so that a change notified during it can ask for another.
    pending_ = 0;
    rebuild_();
  });
}

ZelkRezizodiviContentWidget::ZelkRezizodiviContentWidget(
    std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board, SharedContentTaps taps, QWidget* parent)
    : QWidget(parent), board_(std::move(board)), taps_(std::move(taps)) {
  rebuild();
  board_->addListener([self = QPointer(this)] {
    if (self) self->later_.ask();
  });
}

ZelkRezizodiviContentWidget::~ZelkRezizodiviContentWidget() = default;

bool ZelkRezizodiviContentWidget::takesClicks() const {
  return taps_.any() && !board_->drawingEnable();
}

void ZelkRezizodiviContentWidget::rebuild() {
  const bool board = board_->rezizOdiviType() == ZelkRezizOdiviType::rezizOdivi;
  // Nothing to do when the surface is there exactly when the board is.
  if (board == (surface_ != nullptr)) return;
  if (!board) {
    delete surface_;
    surface_ = nullptr;
    return;
  }
  surface_ = new ConfRezizOdiviDrawingWidget(this);
  surface_->setGeometry(rect());
  surface_->show();
  watchAll(this);
}

void ZelkRezizodiviContentWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (surface_) surface_->setGeometry(rect());
}

bool ZelkRezizodiviContentWidget::eventFilter(QObject* watched, QEvent* event) {
  // takesClicks() is tested first, so presses made while drawing are not even tracked.
  if (takesClicks() && taps_.take(event)) return true;
  return QWidget::eventFilter(watched, event);
}

ZelkScreenShareContentWidget::ZelkScreenShareContentWidget(
    std::shared_ptr<ConfMainContentStateChangeNotifier> content,
    std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board, SharedContentTaps taps,
    QWidget* parent)
    : QWidget(parent), content_(std::move(content)), board_(std::move(board)), taps_(std::move(taps)) {
  rebuild();
  auto listener = [self = QPointer(this)] {
    if (self) self->later_.ask();
  };
  content_->addListener(listener);
  board_->addListener(listener);
}

// Fields are destroyed before the QWidget base deletes its children, so the layer has to go by
// hand while shareMember_ still exists.
ZelkScreenShareContentWidget::~ZelkScreenShareContentWidget() {
  // The video view reads the holder until it goes.
  delete layer_;
}

bool ZelkScreenShareContentWidget::takesClicks() const {
  return taps_.any() && !board_->drawingEnable();
}

// The same picture of the same member keeps its layer and only has its annotation checked. Another
// member needs a new layer, because the video view points into the old member. An unchanged pause
// or empty state returns early.
void ZelkScreenShareContentWidget::rebuild() {
  Shown next = Shown::nothing;
  if (content_->screenShareState == ZelkShareState::sharing) next = Shown::picture;
  if (content_->screenShareState == ZelkShareState::pause) next = Shown::pause;
  if (next == Shown::picture && shown_ == Shown::picture &&
      content_->shareMember == shareMember_) {
    rebuildAnnotation();
    return;
  }
  if (next == shown_ && next != Shown::picture) return;
  // Takes the views inside along, so their pointers are cleared next. shareMember_ is let go only
  // after the video view that reads it.
  delete layer_;
  layer_ = nullptr;
  video_ = nullptr;
  loading_ = nullptr;
  watermark_ = nullptr;
  annotation_ = nullptr;
  annotating_ = false;
  shareMember_ = nullptr;
  shown_ = next;
  if (next == Shown::pause) {
    layer_ = whiteText(QString::fromStdString(S().conf_screen_share_paused()), 14, this);
    layer_->setAttribute(Qt::WA_StyledBackground);
    layer_->setStyleSheet(QString("color: white; ") + kBackground);
  } else if (next == Shown::picture) {
    // The picture that an annotation is saved from.
    layer_ = new QWidget(this);
    board_->annotateViewerKey.attach(layer_);
    loading_ = makeLoadingView();
    shareMember_ = content_->shareMember;
    if (shareMember_) {
      // The view gets the address of the stream id, not a copy; shareMember_ is kept for as long
      // as the view exists.
      video_ = new ZelkMeetingVideoWidget(&shareMember_->shareStreamId, loading_,
                                          VideoRenderScaleMode::fit, layer_);
    } else {
      LogUtil::waring(kTag, "share member is null, the picture stays loading");
      // With no video view to take it, the animation becomes a plain layer. When a member arrives,
      // it differs from the null one held here and the layer is built again.
      loading_->setParent(layer_);
    }
    // Made after the video, so it lies above it; an annotation is raised above both.
    watermark_ = new ConfWatermarkWidget(kWatermarkArea, content_, layer_);
    rebuildAnnotation();
  }
  if (layer_) {
    layoutLayers();
    // Qt keeps a child hidden if it is added to a parent already shown, so it has to be shown
    // explicitly.
    layer_->show();
    watchAll(this);
  }
}

// Annotating also waits for shareFrameStarted. An unchanged answer leaves the surface alone, so
// what is on it is not thrown away by an unrelated notification.
void ZelkScreenShareContentWidget::rebuildAnnotation() {
  const bool annotate =
      board_->rezizOdiviType() == ZelkRezizOdiviType::annotate && board_->shareFrameStarted;
  if (annotate == annotating_ || !layer_) return;
  annotating_ = annotate;
  delete annotation_;
  annotation_ = nullptr;
  if (annotate) {
    annotation_ = new ConfRezizOdiviDrawingWidget(layer_);
    annotation_->show();
    annotation_->raise();
    layoutLayers();
    watchAll(this);
  }
}

void ZelkScreenShareContentWidget::layoutLayers() {
  if (!layer_) return;
  layer_->setGeometry(rect());
  if (video_) video_->setGeometry(layer_->rect());
  // Placed here only when there is no video view; otherwise the animation was handed to that view.
  if (loading_ && !video_) loading_->setGeometry(layer_->rect());
  if (watermark_) watermark_->setGeometry(layer_->rect());
  if (annotation_) annotation_->setGeometry(layer_->rect());
}

void ZelkScreenShareContentWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutLayers();
}

bool ZelkScreenShareContentWidget::eventFilter(QObject* watched, QEvent* event) {
  if (takesClicks() && taps_.take(event)) return true;
  return QWidget::eventFilter(watched, event);
}
