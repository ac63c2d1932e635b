/*
 * Draws the meeting window's title bar and answers its clicks: the title, share button, network
 * state, clock, status marks, timer, view mode and feedback. The view model notifies the bar,
 * which compares shapeKey() with the key of the last build and then either rebuilds all its
 * widgets or refreshes just the clock and the timer's digits. ConfTitleBarFitting decides
 * beforehand, from measured text, which elements shrink to icons. Clicks pass the idle() check and
 * then open float pages through DesktopChannelManager or a timer panel laid over the window. Much
 * of that work is asynchronous, so callbacks and coroutines hold weak references and check them
 * again after waiting.
 */
#include "app/meeting/bars/conf_title_bar.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_title_bar_button.h"
#include "app/meeting/bars/meeting_icons.h"
#include "app/meeting/bars/window_metrics_observer.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/windows/timer/zelk_meeting_setup_timer_widget.h"
#include "app/meeting/windows/timer/zelk_meeting_timer_widget.h"
#include "app/services/json_params.h"
#include "app/services/local_report.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/desktop_gesture_detector.h"
#include "app/shell/controls/hover_container_widget_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Both prefixes end in a slash because image names are appended to them directly.
const QString kTitlebar = QStringLiteral("images/meeting/titlebar/");
const QString kTemplate = QStringLiteral("images/meeting/titlebar/meetingTemplate/");

// The one text style of the bar. textWidth() measures with it and label() draws with it, so a
// change here moves the fitting and the drawing together.
TextStyle textStyle(QColor color = QColor::fromRgba(0xFFDCDDE0)) { return baseTextStyle(12, 400, color); }

// Rounded up so that a widget given this width as a whole number is not narrower than its text:
// 41.2 becomes 42. It is also the measuring function handed to ConfTitleBarFitting.
double textWidth(const QString& text) {
  return std::ceil(QFontMetricsF(textStyle().font).horizontalAdvance(text));
}

QLabel* label(const QString& text, QWidget* parent, QColor color = QColor::fromRgba(0xFFDCDDE0)) {
  auto* view = new QLabel(text, parent);
  view->setFont(textStyle().font);
  QPalette palette = view->palette();
  palette.setColor(QPalette::WindowText, color);
  view->setPalette(palette);
  return view;
}

// Wraps an image with a hover tip in a square widget. The fixed size matters because the callers
// put it into rows or move it by hand and count on `size` pixels.
QWidget* picture(const QString& path, const QString& tips, QWidget* parent, double size = 16) {
  HoverTipImage image;
  image.normalImage = path;
  image.tips = tips;
  image.width = image.height = size;
  QWidget* view = image.createState(parent);
  view->setFixedSize(static_cast<int>(size), static_cast<int>(size));
  return view;
}

// Image paths for one state of the timer. Both backgrounds stay empty for the idle timer, which is
// drawn without one.
struct TimerLook {
  QString icon, pressedIcon, background, hoverBackground;
};

// Picks the images for a timer. Idle is tested before the flag, so an idle timer gets the plain
// look whatever its flag says.
TimerLook timerLook(const ConfTemplateTimer& timer) {
  auto look = [](const char* icon, const char* pressed, const char* bg) {
    // Only names without folder or extension are passed in. "mt_title_bg_red" becomes
    // "mt_title_bg_red_n.png" at rest and "mt_title_bg_red_d.png" under the pointer; a null `bg`
    // leaves both empty.
    TimerLook l{kTemplate + icon + ".svg", kTemplate + pressed + ".svg", {}, {}};
    if (bg) {
      l.background = kTemplate + bg + "_n.png";
      l.hoverBackground = kTemplate + bg + "_d.png";
    }
    return l;
  };
  if (timer.idle) return look("mt_title_icon_default", "mt_title_icon_default_d", nullptr);
  switch (timer.flag) {
    case ConfTimerFlag::countdown:
      return look("mt_title_icon_start", "mt_title_icon_start_d", "mt_title_bg_green");
    case ConfTimerFlag::lessOneMinute:
    // The last minute and the last five seconds look the same here; what differs between them is
    // left to the timer widget, which gets the flag itself.
    case ConfTimerFlag::lessFiveSecond:
      return look("mt_title_icon_countdown", "mt_title_icon_countdown_d", "mt_title_bg_red");
    case ConfTimerFlag::timeout:
      return look("mt_title_icon_timeout", "mt_title_icon_timeout", "mt_title_bg_orange");
    case ConfTimerFlag::pause:
      return look("mt_title_icon_pause", "mt_title_icon_pause", "mt_title_bg_gray");
    // Any flag not named above, unknown included, lands here when the timer is not idle, so a new
    // flag shows blue until it has a case of its own.
    default:
      return look("mt_title_icon_default", "mt_title_icon_default_d", "mt_title_bg_blue");
  }
}

// The full timer inside `view`, or `view` itself (it has no meta-object of
// its own for findChild).
_ConfTitleBarMtTimerState* fullTimerIn(QWidget* view) {
  // A null `view` is allowed: the cast then gives null and the next line returns. Callers rely on
  // this, since element() finds nothing in the waiting room.
  if (auto* timer = dynamic_cast<_ConfTitleBarMtTimerState*>(view)) return timer;
  if (!view) return nullptr;
  // The search goes through all levels, because the idle timer sits inside a pad inside a hover
  // container. The short timer has no such widget and ends in the null below.
  for (QWidget* child : view->findChildren<QWidget*>())
    if (auto* timer = dynamic_cast<_ConfTitleBarMtTimerState*>(child)) return timer;
  return nullptr;
}

// A float page's rectangle under an element: centred on it, `width` wide.
QRectF under(const QRectF& frame, const QRectF& element, double width, double height) {
  // Adding the frame's origin turns the element's position in the view into one on the screen.
  // With a frame at 200, an element at 100 that is 40 wide and a page 140 wide, the left edge is
  // 200 + 100 + 20 - 70 = 250, so both centres lie at 320.
  return QRectF(frame.left() + element.left() + element.width() / 2 - width / 2,
                frame.top() + element.bottom(), width, height);
}

// A hover container takes the presses of what it holds (what it holds hears
// the pointer come and go all the same); `pressView` hears them too, for its
// pressed picture.
class HeldPress : public QObject {
 public:
  // The filter is a child of the container, so it goes with it and needs no owner of its own; that
  // is also why container_ can be a plain pointer.
  HeldPress(QWidget* container, QWidget* pressView)
      : QObject(container), container_(container), pressView_(pressView) {
    // The copies end at the press view: passed on to the container, they
    // would come back here.
    pressView->setAttribute(Qt::WA_NoMousePropagation);
    container->installEventFilter(this);
  }

 protected:
  // Only watches: it returns false on every path, so the container still handles the press itself
  // and its click goes through.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
        // Moves are passed on only during a press that began on the press view, so plain hovering
        // sends no copies.
        if (pressing_) forward(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton || !pressView_) break;
        // The container is larger than the picture, so a press counts only if it falls on the
        // picture. In a 22 pixel container with the icon at 3, a press at x = 10 maps to 7 and is
        // taken; one at x = 1 maps to -2 and is not.
        const QPointF at = pressView_->mapFrom(container_, press->position());
        if (!pressView_->rect().contains(at.toPoint())) break;
        pressing_ = true;
        forward(press);
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() != Qt::LeftButton || !pressing_) break;
        // Sent wherever the pointer is by now, so that a picture that went down comes up again
        // even if the button is let go outside it.
        pressing_ = false;
        forward(release);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  // A copy of the container's own event, with its time and place, so that
  // whoever hears both takes them for one.
  void forward(QMouseEvent* event) {
    if (!pressView_) return;
    const QPointF local = pressView_->mapFrom(container_, event->position());
    QMouseEvent copy(event->type(), local, event->scenePosition(), event->globalPosition(),
                     event->button(), event->buttons(), event->modifiers());
    // The constructor used here takes no timestamp, so it has to be copied separately.
    copy.setTimestamp(event->timestamp());
    QCoreApplication::sendEvent(pressView_, &copy);
  }

  QWidget* container_;
  // Guarded because the container can replace what it holds; once the view is gone, presses are no
  // longer passed on.
  QPointer<QWidget> pressView_;
  bool pressing_ = false;
};

// Over the window while a timer panel is open; a click beside the panel
// closes it.
class TimerBarrier : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Deleted later, not at once, because the barrier is still inside its own event handler. The
  // panel is its child and goes with it.
  void mousePressEvent(QMouseEvent*) override { deleteLater(); }
};

}  // namespace

ConfTitleBar::ConfTitleBar(std::shared_ptr<ConfTitleBarViewModel> model, ConfTitleBarWindow window,
                           QWidget* parent)
    : QWidget(parent), model_(std::move(model)), window_(std::move(window)) {
  setObjectName(QStringLiteral("ConfTitleBar"));
  setFixedHeight(kHeight);
  // Over the whole bar: a double click anywhere zooms the window, and every
  // press, on an element too, may start moving it.
  DesktopGestureDetector::Callbacks gestures;
  gestures.onDoubleTap = [this] {
    if (window_.toggleZoomStyle) window_.toggleZoomStyle();
  };
  gestures.onPanDown = [this](QPointF) { _startDragWindow(); };
  // The detector covers the bar and is the parent of the content built later, so it spans the
  // elements as well as the gaps between them.
  gestures_ = new DesktopGestureDetector(nullptr, std::move(gestures), this);
  // Two guards, for two moments: the destructor resets alive_ first, which stops a notification
  // arriving while it runs, when the QPointer is still set; the QPointer covers the time after.
  model_->addListener([alive = std::weak_ptr<bool>(alive_), self = QPointer<ConfTitleBar>(this)] {
    if (!alive.expired() && self) self->onModelChanged();
  });
  installHooks();
  // While the bar is hidden by its window's style, changes of the window's metrics are ignored.
  new WindowMetricsObserver(this, [this] {
    if (!hiddenByStyle_) didChangeMetrics();
  });
  // Comes last because it needs gestures_ as the parent of the content. The width is often not
  // final yet; resizeEvent() builds again when it changes.
  _buildContentLayout();
}

ConfTitleBar::~ConfTitleBar() {
  // Has to come first, so that nothing triggered by the steps below gets back into this
  // half-destroyed bar through a model callback.
  alive_.reset();
  // The panel's barrier is a child of the window, not of the bar, so it would stay behind,
  // covering the window, if it were not deleted here.
  delete timerPanel_.data();
  // A bar hidden by style has already ended its part in hideEvent(). Doing it again could clear
  // hooks set since then by another user of the same model.
  if (!hiddenByStyle_) endPart();
}

// Puts the bar into the model's two callback slots. Each slot holds one function, so the last one
// to install wins. Called on construction and again when the bar returns after endPart() has
// emptied them.
void ConfTitleBar::installHooks() {
  std::weak_ptr<bool> alive = alive_;
  model_->onPreEnded = [alive, self = QPointer<ConfTitleBar>(this)] {
    if (alive.expired() || !self) return;
    if (self->window_.dismissMeetingDetail) self->window_.dismissMeetingDetail();
    delete self->timerPanel_.data();
  };
  model_->timerPageCallback = [alive, self = QPointer<ConfTitleBar>(this)] {
    if (alive.expired() || !self) return;
    // A request for the timer page that comes from the model is treated like a click on the timer,
    // placed under its widget. Without a timer widget, as in the waiting room, it does nothing.
    if (QWidget* timer = self->element(ConfTitleItemType::timer)) self->_onTimerButtonClick(getWidgetRect(timer));
  };
}

// The counterpart of installHooks(): frees the model's slots and closes the float page if the last
// one shown is among those named here. Other pages stay open.
void ConfTitleBar::endPart() {
  model_->onPreEnded = nullptr;
  model_->timerPageCallback = nullptr;
  const std::string& last = DesktopChannelManager::instance().lastShownFloatPage;
  if (last == "conf_net_info" || last == "conf_share_detail" || last == "conf_top_net_info")
    engine::detach(DesktopChannelManager::instance().closeGlobalFloatPage());
}

void ConfTitleBar::hideEvent(QHideEvent* event) {
  // A spontaneous event comes from the window system, for example when the window is minimised;
  // the bar then keeps its hooks. Only a hide made by the program itself counts as leaving, and
  // only the first one until the next show.
  QWidget::hideEvent(event);
  // Outside its window's normal style the bar is gone: its hooks go and the
  // pages it opened close, until it is back.
  if (event->spontaneous() || hiddenByStyle_) return;
  hiddenByStyle_ = true;
  endPart();
}

void ConfTitleBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first show passes through here without effect, because the constructor has installed the
  // hooks already. The model listener stays active while the bar is hidden, so the content needs
  // no rebuild on return.
  if (event->spontaneous() || !hiddenByStyle_) return;
  hiddenByStyle_ = false;
  installHooks();
}

QWidget* ConfTitleBar::element(ConfTitleItemType type) const {
  // Elements are found by object name, "ConfTitle." plus the enum's name, for example
  // "ConfTitle.timer". The builders write these names as plain strings, so renaming an enum value
  // or a widget on one side alone makes the lookup return null.
  return content_ ? content_->findChild<QWidget*>(QString("ConfTitle.") + QString::fromStdString(enumName(type)))
                  : nullptr;
}

// True means that the click must be dropped. The handlers ask this first, before they report or
// open anything. Without a callback from the window, nothing is dropped.
bool ConfTitleBar::idle() const { return window_.idleShouldCancel && window_.idleShouldCancel(); }

bool ConfTitleBar::inWaitingRoom() const {
  // A window that supplies no status is taken as not waiting, so the full bar is built.
  if (!window_.waitingRoomStatus) return false;
  const auto status = window_.waitingRoomStatus();
  return status == ZelkMeetingWaitingRoomStatus::calleeWaiting ||
         status == ZelkMeetingWaitingRoomStatus::linking;
}

// Gathers what ConfTitleBarFitting needs to work out the widths. These texts have to match the
// ones the builders draw, or elements would be fitted by the wrong size.
ConfTitleBarContent ConfTitleBar::content() const {
  ConfTitleBarContent c;
  c.title = QString::fromStdString(model_->confTitle.value_or(""));
  c.duration = QString::fromStdString(model_->durationTitle);
  c.locked = model_->isLocked;
  c.recording = model_->recordState;
  c.sharing = model_->confSharing();
  c.timerUnknown = model_->templateTimer().flag == ConfTimerFlag::unknown;
  c.timerTitle = QString::fromStdString(model_->templateTimer().title);
  c.recordingText = QString::fromStdString(S().conf_titlebar_recording_tips());
  c.sharingText = QString::fromStdString(S().conf_titlebar_sharing_tips());
  c.feedbackText = QString::fromStdString(S().conf_titlebar_feedback());
  c.modeText = QString::fromStdString(model_->videoDisplayMode == ZelkVideoDisplayMode::gallery
                                          ? S().conf_titlebar_gallery_view()
                                          : S().conf_titlebar_speaker_view());
  return c;
}

// A fingerprint of whatever changes the layout. A new input to a builder must be added here too,
// or the bar keeps showing the old state. The clock's text and the timer's digits are left out on
// purpose, since they would force a rebuild at every tick.
std::string ConfTitleBar::shapeKey() const {
  const ConfTemplateTimer& t = model_->templateTimer();
  std::string key = model_->confTitle.value_or("") + "\n";
  // One character for each flag, in a set order, so two different states cannot give the same run
  // of digits.
  for (bool flag : {model_->isLocked, model_->recordState, model_->confSharing(), model_->galleryEnable,
                    model_->videoDisplayMode == ZelkVideoDisplayMode::gallery, t.idle, t.flagShown,
                    inWaitingRoom()})
    key += flag ? '1' : '0';
  // The width is part of the key because the fitting depends on it; resizeEvent() relies on that.
  key += std::to_string(static_cast<int>(t.flag)) + "/" + t.title + "/" + std::to_string(width());
  // The duration's reserve grows from 36 to 54 at an hour.
  key += model_->durationTitle.size() <= 5 ? 's' : 'l';
  // Only the name of the look goes in, so a change in the measured quality that keeps the same
  // icon causes no rebuild.
  const auto quality = window_.networkQuality ? window_.networkQuality() : std::nullopt;
  key += networkLook(quality).name;
  return key;
}

void ConfTitleBar::onModelChanged() {
  // A rebuild replaces all widgets, so it happens only when the key differs. It already draws the
  // new clock and digits, hence the early return.
  if (shapeKey() != shape_) {
    _buildContentLayout();
    return;
  }
  // Only the clock or the digits moved.
  if (auto* time = static_cast<QLabel*>(durationLabel_))
    time->setText(QString::fromStdString(model_->durationTitle));
  // A timer shrunk to its icon has no digits: fullTimerIn() then gives null and there is nothing
  // to update.
  if (auto* timer = fullTimerIn(element(ConfTitleItemType::timer)))
    timer->updateTube(model_->nixieTube());
}

void ConfTitleBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the detector, so its size is set by hand. This precedes the rebuild, which
  // takes the bar's new rectangle for the content.
  gestures_->setGeometry(rect());
  if (shapeKey() != shape_) _buildContentLayout();
}

void ConfTitleBar::didChangeMetrics() {
  MeetingLog::info(kTag, MeetingContext::ui, "didChangeMetrics");
  // A timer panel opened from the bar does not follow the window's size.
  if (timerPanelOpen_) {
    // The flag can outlast the panel, which also closes by itself or by a click on the barrier. In
    // that case the pointer is null and the delete does nothing.
    timerPanelOpen_ = false;
    delete timerPanel_.data();
  }
}

void ConfTitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(0xFF1D1F23));
}

// ---- the rows ----

void ConfTitleBar::_buildContentLayout() {
  // Stored before building, so that the next notification is compared with the state these widgets
  // were made from.
  shape_ = shapeKey();
  // The element a tooltip belongs to is about to be deleted and could no longer take it down.
  DesktopChannelManager::instance().hideToolTip();
  delete content_;
  content_ = new QWidget(gestures_);
  content_->setGeometry(rect());
  // These three pointed into the content just deleted. They are set again below, but stay null in
  // the waiting room, where onModelChanged() tests the label before using it.
  left_ = right_ = durationLabel_ = nullptr;
  // The fitting has to be done before the first builder runs, because it supplies the title's
  // shortened text and each element's short or full form.
  fitting_ = std::make_unique<ConfTitleBarFitting>(content(), textWidth);
  fitting_->fit(width());
  if (inWaitingRoom()) {
    // Empty, but it still drags and zooms.
    content_->show();
    return;
  }
  using T = ConfTitleItemType;
  // Set before any builder is called: they use left_ as the parent of what they create.
  left_ = new QWidget(content_);
  auto* row = new QHBoxLayout(left_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(_buildConfTitle(fitting_->titleShown()));
  row->addSpacing(4);
  row->addWidget(_buildShareButton());
  row->addWidget(separator(left_));
  row->addWidget(_buildNetStatus());
  row->addSpacing(4);
  row->addWidget(_buildConfTime());
  // Left to right in the row is the order of this list. A builder returns null when its state is
  // off, for example when the meeting is not locked, and is then skipped along with its separator.
  for (QWidget* mark : {_buildConfLocked(), _buildConfRecording(fitting_->isShort(T::record)),
                        _buildConfSharing(fitting_->isShort(T::share)),
                        _buildConfTemplateTimer(fitting_->isShort(T::timer))})
    if (mark) row->addWidget(mark);
  // The view mode and feedback buttons change sides: as icons they join the end of the left row,
  // at full size they stand in the right one. The conditions below are the exact opposites, so
  // each is built once.
  if (fitting_->isShort(T::videoMode)) row->addWidget(_buildVideoModeButton(true));
  if (fitting_->isShort(T::feedback)) row->addWidget(_buildFeedbackButton(true));
  // The row needs its natural size before it is moved, since centring uses its height.
  left_->adjustSize();
  left_->move(static_cast<int>(ConfTitleBarFitting::kLeftInset), (height() - left_->height()) / 2);

  right_ = new QWidget(content_);
  auto* rightRow = new QHBoxLayout(right_);
  rightRow->setContentsMargins(0, 0, 0, 0);
  rightRow->setSpacing(0);
  if (!fitting_->isShort(T::videoMode)) rightRow->addWidget(_buildVideoModeButton(false));
  if (!fitting_->isShort(T::feedback)) {
    rightRow->addSpacing(4);
    rightRow->addWidget(_buildFeedbackButton(false));
  }
  right_->adjustSize();
  // Anchored at the right edge: the row's own width and the inset are taken from the bar's width.
  // With both buttons short the row is empty.
  right_->move(width() - static_cast<int>(ConfTitleBarFitting::kRightInset) - right_->width(),
               (height() - right_->height()) / 2);
  content_->show();
}

// Makes the hover and press background shared by the clickable elements, always 22 high. The child
// is given as a maker, not a widget, because the container builds it itself and may do so again.
QWidget* ConfTitleBar::container(std::function<QWidget*(QWidget*)> makeChild,
                                 std::function<void(QRectF)> onClick, bool enable, int width,
                                 const char* pressViewName) {
  HoverContainerWidgetButton box;
  box.child = std::move(makeChild);
  box.hoverColor = QColor::fromRgba(0xFF3D4045);
  box.downColor = QColor::fromRgba(0xFF313339);
  box.borderRadius = 3;
  box.enable = enable;
  box.onClick = std::move(onClick);
  QWidget* view = box.createState(left_);
  view->setFixedSize(width, 22);
  // Needed only where the child has a pressed picture of its own, which it would not show because
  // the container takes the presses. The view is found by name, so the maker must have set that
  // name.
  if (QWidget* pressView = pressViewName ? view->findChild<QWidget*>(pressViewName) : nullptr)
    new HeldPress(view, pressView);
  return view;
}

QWidget* ConfTitleBar::separator(QWidget* parent) {
  auto* box = new QWidget(parent);
  // The line is 1 wide at x = 8 in a box of 17, which leaves 8 on either side: 8 + 1 + 8.
  box->setFixedSize(17, 10);
  auto* line = new QWidget(box);
  line->setGeometry(8, 0, 1, 10);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(0xFF4A4D55));
  line->setPalette(palette);
  return box;
}

// Starts a box with a separator in front and hands its row back through `row` for the caller to
// fill. `name` may be null; the caller then names the clickable view inside, so that element()
// finds that one and not the box with its separator.
QWidget* ConfTitleBar::separatedBox(const char* name, QHBoxLayout*& row) {
  auto* box = new QWidget(left_);
  if (name) box->setObjectName(name);
  row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(separator(box));
  return box;
}

// The icon form of the timer, view mode and feedback elements: separator, then a 22 pixel
// container with the icon.
QWidget* ConfTitleBar::shortMark(const HoverTipImage& icon, std::function<void(QRectF)> click,
                                 bool enable, bool ownsPress, const char* name) {
  QHBoxLayout* row = nullptr;
  QWidget* box = separatedBox(nullptr, row);
  const auto makePad = [icon](QWidget* parent) {
    auto* pad = new QWidget(parent);
    pad->setFixedSize(22, 22);
    QWidget* picture = icon.createState(pad);
    picture->setObjectName(QStringLiteral("ConfTitleShortMarkIcon"));
    // 16 pixels at an offset of 3 centres the icon in the pad: 3 + 16 + 3 = 22.
    picture->setGeometry(3, 3, 16, 16);
    // Lets the pointer reach the container, which owns hover and click. The pressed picture still
    // works, because HeldPress sends its copies straight to the icon, and this attribute affects
    // only the search for the widget under the pointer.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return pad;
  };
  QWidget* view = container(makePad, std::move(click), enable, 22, "ConfTitleShortMarkIcon");
  // container() creates its view under left_, so it is moved into the box here.
  view->setParent(box);
  view->setObjectName(name);
  // Its own mouse-down comes before the bar's pan-down for the same press.
  if (ownsPress) view->installEventFilter(this);
  row->addWidget(view);
  return box;
}

// `title` is the text as the fitting shortened it, while the tip shows the full one.
QWidget* ConfTitleBar::_buildConfTitle(const QString& title) {
  HoverTipText text;
  text.text = title;
  // The whole title, "" when there is none.
  text.tips = QString::fromStdString(model_->confTitle.value_or(""));
  text.style = textStyle();
  // Measured in the style that draws it, with 4 of padding on each side.
  const int w = static_cast<int>(textWidth(title));
  const auto makePad = [text, w](QWidget* parent) {
    auto* pad = new QWidget(parent);
    pad->setFixedSize(w + 8, 22);
    QWidget* shown = text.build(pad);
    shown->setGeometry(4, 0, w, 22);
    return pad;
  };
  // The pad and the container must have the same width, w + 8, or the hover background would not
  // match the text. A title 60 wide gives 68.
  QWidget* view = container(makePad, [this](QRectF rect) { mouseArgsAction(rect); }, true, w + 8);
  view->setObjectName("ConfTitle.title");
  return view;
}

QWidget* ConfTitleBar::_buildShareButton() {
  HoverTipImage image;
  image.normalImage = kTitlebar + "videoconf_share.svg";
  image.hoverImage = kTitlebar + "videoconf_share_h.svg";
  image.downImage = kTitlebar + "videoconf_share_d.svg";
  image.tips = QString::fromStdString(S().conf_tool_bar_menu_share_to_chats());
  image.width = image.height = 22;
  image.onTap = [this](QRectF) { shareToChat(); };
  QWidget* view = image.createState(left_);
  view->setFixedSize(22, 22);
  view->setObjectName("ConfTitle.shareToChat");
  return view;
}

QWidget* ConfTitleBar::_buildNetStatus() {
  // Two ways to show the network: a live icon supplied by the window, or a still picture chosen
  // from the quality at build time. Both open the same dialog and carry the same name.
  if (window_.netStatus) {
    // The icon follows the quality itself; the container takes the clicks
    // and makes the icon anew whenever it rebuilds.
    const auto click = [this](QRectF rect) { showNetworkStatusDialog(rect); };
    QWidget* view = container(
        [make = window_.netStatus, click](QWidget* parent) {
          QWidget* icon = make(click);
          icon->setParent(parent);
          return icon;
        },
        click, true, 22);
    view->setObjectName("ConfTitle.network");
    return view;
  }
  const auto quality = window_.networkQuality ? window_.networkQuality() : std::nullopt;
  const NetworkLook look = networkLook(quality);
  const auto makePad = [look](QWidget* parent) {
    auto* pad = new QWidget(parent);
    pad->setFixedSize(22, 22);
    auto* icon = picture(QStringLiteral("images/meeting/basic/%1.svg").arg(look.name),
                         QString::fromStdString(look.tip), pad);
    icon->move(3, 3);
    // The icon no longer sees the pointer after this, so the tip is also set on the container
    // below.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return pad;
  };
  QWidget* view =
      container(makePad, [this](QRectF rect) { showNetworkStatusDialog(rect); }, true, 22);
  view->setObjectName("ConfTitle.network");
  view->setToolTip(QString::fromStdString(look.tip));
  return view;
}

QWidget* ConfTitleBar::_buildConfTime() {
  const QString text = QString::fromStdString(model_->durationTitle);
  auto* time = label(text, left_);
  // Reserves room so that the marks to its right do not shift while digits change: "59:59" has 5
  // characters and gets 36, a text of 6 or more gets 54. The limit must agree with the one in
  // shapeKey(), which triggers the rebuild between the two.
  time->setMinimumWidth(text.size() < 6 ? 36 : 54);
  time->setObjectName("ConfTitle.time");
  durationLabel_ = time;
  return time;
}

QWidget* ConfTitleBar::_buildConfLocked() {
  if (!model_->isLocked) return nullptr;
  QHBoxLayout* row = nullptr;
  QWidget* box = separatedBox("ConfTitle.lock", row);
  row->addWidget(picture(kTitlebar + "conf_lock.svg", QString::fromStdString(S().conf_titlebar_lock_tips()), box));
  return box;
}

QWidget* ConfTitleBar::_buildConfRecording(bool isShort) {
  if (!model_->recordState) return nullptr;
  QHBoxLayout* row = nullptr;
  QWidget* box = separatedBox("ConfTitle.record", row);
  const QString text = QString::fromStdString(S().conf_titlebar_recording_tips());
  // The host plays the animation; the hover area over it asks the host for
  // the tooltip.
  HoverTipWidget hover;
  hover.tips = text;
  hover.child = [](QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setFixedSize(16, 16);
    NativeLottie{kTitlebar + "voice_record.json", 16, 16, {"left", "top"}}.createState(area);
    return area;
  };
  QWidget* area = hover.build(box);
  area->setFixedSize(16, 16);
  area->setObjectName("ConfTitle.recordAnimation");
  row->addWidget(area);
  // The short form drops only the text; the tip on the animation still carries it.
  if (!isShort) {
    row->addSpacing(4);
    row->addWidget(label(text, box));
  }
  return box;
}

QWidget* ConfTitleBar::_buildConfSharing(bool isShort) {
  if (!model_->confSharing()) return nullptr;
  QHBoxLayout* row = nullptr;
  QWidget* box = separatedBox("ConfTitle.share", row);
  const QString text = QString::fromStdString(S().conf_titlebar_sharing_tips());
  row->addWidget(picture(kTitlebar + "videoconf_sharing.svg", text, box));
  if (!isShort) {
    row->addSpacing(4);
    row->addWidget(label(text, box));
  }
  return box;
}

QWidget* ConfTitleBar::_buildConfTemplateTimer(bool isShort) {
  const ConfTemplateTimer& timer = model_->templateTimer();
  const TimerLook look = timerLook(timer);
  const QString title = QString::fromStdString(timer.title);
  // The flag is copied when the widget is built. It cannot go stale on screen, since shapeKey()
  // contains the flag and a change rebuilds the timer with a new handler.
  auto click = [this, unknown = timer.flag == ConfTimerFlag::unknown](QRectF rect) {
    _onTimerButtonClick(rect);
    // Reported even while idle: the panel was asked for.
    if (unknown) MeetingTimerReport::reportNewShowPanel("1");
  };
  if (isShort) {
    HoverTipImage icon;
    icon.normalImage = look.icon;
    icon.downImage = look.pressedIcon;
    // An icon alone has to explain itself: with the unknown flag the tip is the timer's title,
    // otherwise a general timing text.
    icon.tips = timer.flag == ConfTimerFlag::unknown ? title : QString::fromStdString(S().conf_titlebar_timing_tips());
    icon.width = icon.height = 16;
    // The press is not claimed here, so pressing the short timer can also start a window drag,
    // unlike the two short buttons further on.
    return shortMark(icon, click, true, false, "ConfTitle.timer");
  }
  QHBoxLayout* row = nullptr;
  QWidget* box = separatedBox(nullptr, row);
  QWidget* view = nullptr;
  {
    ConfTitleBarMtTimer full;
    full.onClick = click;
    full.text = title;
    full.tipText = title;
    full.imageUrl = look.icon;
    full.bgImageUrl = look.background;
    full.hoverBgImageUrl = look.hoverBackground;
    full.showNumber = timer.flagShown;
    full.isDefault = timer.idle;
    full.timerFlag = timer.flag;
    full.showBgImage = !timer.idle;
    full.tube = model_->nixieTube();
    // Held weakly, so that a widget still counting down does not keep the model alive.
    full.playCountDown = [model = std::weak_ptr(model_)] {
      if (auto m = model.lock()) m->playTimerCountDownAudio();
    };
    if (timer.idle) {
      // No timer set: the container of its natural width holds it, 22 high
      // with the timer's row in its middle.
      const auto makePad = [full](QWidget* parent) {
        auto* pad = new QWidget(parent);
        QWidget* shown = full.createState(pad);
        // Takes the timer's own width, which is known only once it has been created, and centres
        // it in 22: a row 18 high starts at 2.
        pad->setFixedSize(shown->width(), 22);
        shown->move(0, (22 - shown->height()) / 2);
        return pad;
      };
      // The width is not known yet, hence 0; the next line sets it from the timer that the
      // container has just built.
      view = container(makePad, click, true, 0);
      view->setFixedSize(fullTimerIn(view)->width(), 22);
    } else {
      // A timer with a background draws its own hover picture, so it goes in without a container.
      // The view is then the timer itself, the case fullTimerIn() tests first.
      view = full.createState(box);
    }
  }
  view->setParent(box);
  view->setObjectName("ConfTitle.timer");
  row->addWidget(view);
  return box;
}

QWidget* ConfTitleBar::_buildVideoModeButton(bool isShort) {
  const bool gallery = model_->videoDisplayMode == ZelkVideoDisplayMode::gallery;
  const bool enable = model_->galleryEnable;
  const QString text = QString::fromStdString(gallery ? S().conf_titlebar_gallery_view() : S().conf_titlebar_speaker_view());
  const QString image = kTitlebar + (gallery ? "conf_gallery_icon.svg" : "conf_speaker_icon.svg");
  const QString disabled = kTitlebar + (gallery ? "conf_gallery_icon.svg" : "conf_speaker_icon_disable.svg");
  auto click = [this](QRectF rect) { showGridMenueWindow(rect); };
  if (!isShort) {
    ConfTitleBarButton b;
    b.onClick = click;
    b.text = text;
    b.imageUrl = image;
    b.disableImageUrl = disabled;
    b.enable = enable;
    // Tells the bar that this press belongs to the button, which the short form does through
    // eventFilter() instead.
    b.onMouseDown = [this] { _onButtonMouseDown(); };
    QWidget* view = b.createState(content_);
    view->setObjectName("ConfTitle.videoMode");
    return view;
  }
  HoverTipImage icon;
  icon.normalImage = image;
  icon.disableImage = disabled;
  icon.downImage = kTitlebar + (gallery ? "conf_gallery_icon_d.svg" : "conf_speaker_icon_d.svg");
  icon.enable = enable;
  icon.tips = text;
  icon.width = icon.height = 16;
  // Only an enabled short button keeps the press from dragging.
  return shortMark(icon, click, enable, enable, "ConfTitle.videoMode");
}

QWidget* ConfTitleBar::_buildFeedbackButton(bool isShort) {
  const QString text = QString::fromStdString(S().conf_titlebar_feedback());
  auto click = [this](QRectF) {
    // idle() is asked at the click, not when the button is built, so the answer is current.
    if (!idle()) model_->openFeedbackPage();
  };
  if (!isShort) {
    ConfTitleBarButton b;
    b.onClick = click;
    b.text = text;
    b.imageUrl = kTitlebar + "conf_feedback_icon.svg";
    b.onMouseDown = [this] { _onButtonMouseDown(); };
    QWidget* view = b.createState(content_);
    view->setObjectName("ConfTitle.feedback");
    return view;
  }
  HoverTipImage icon;
  icon.normalImage = kTitlebar + "conf_feedback_icon.svg";
  icon.downImage = kTitlebar + "conf_feedback_icon_d.svg";
  icon.tips = text;
  icon.width = icon.height = 16;
  return shortMark(icon, click, true, true, "ConfTitle.feedback");
}

// ---- pointer ----

bool ConfTitleBar::eventFilter(QObject* watched, QEvent* event) {
  // A short display-mode or feedback button's own mouse-down.
  if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    _onButtonMouseDown();
  // The press is only noted here and passed on, so the container still turns it into a click.
  return QWidget::eventFilter(watched, event);
}

void ConfTitleBar::_startDragWindow() {
  // The flag counts for one press only: it is used up here, so a press on a button does not drag
  // the window but the next one beside it does.
  if (buttonDown_) {
    buttonDown_ = false;
    return;
  }
  DesktopChannelManager::instance().startDragWindow();
}

// ---- actions ----

void ConfTitleBar::mouseArgsAction(QRectF rect) {
  // Dropped before the report, so a click while idle is not counted either.
  if (idle()) return;
  ZelkMeetingCommonReport::reportViewMeetingInfo();
  // The lambda captures nothing and takes its values as parameters. Parameters are kept in the
  // coroutine's frame, whereas captures would live in this temporary lambda and be gone after the
  // first suspension.
  engine::detach([](QPointer<ConfTitleBar> self, std::shared_ptr<ConfTitleBarViewModel> model,
                    QRectF rect) -> QCoro::Task<void> {
    auto lookup = model->getMeetingDetailEntity();
    const auto detail = co_await std::move(lookup);
    // A bar its window's style hid meanwhile is gone like a removed one.
    if (!detail || !self || self->hiddenByStyle_) co_return;
    auto& channel = DesktopChannelManager::instance();
    const QRectF frame = co_await channel.getViewFrameOnScreen();
    MeetingLog::info(kTag, MeetingContext::ui, "showGlobalFloatPage CONF_SHARE_DETAIL");
    FloatPageOptions options;
    options.keyWindow = true;
    options.listenMethods = std::vector<std::string>{"share_conf_to_chat", "copy_conf_info"};
    const Json detailJson = detail->toJson();
    // The handler runs when the user picks something on the page, long after this coroutine has
    // ended, so it owns copies of the details and does not touch the bar.
    options.handler = makeListener<NativeEventSignature>(
        [detail = *detail, detailJson](const std::string& name,
                                       const std::optional<std::string>&) -> channels::EncodableValue {
          auto& manager = DesktopChannelManager::instance();
          // Either message closes the page first; the work below needs only the copied details.
          engine::detach(manager.closeGlobalFloatPage());
          if (name == "share_conf_to_chat") {
            ZelkMeetingCommonReport::reportCopyAndShareConfInfo(1, 1);
            MeetingLog::info(kTag, MeetingContext::ui, "分享到会话");
            engine::detach(manager.sendMessage("share_conf_to_chat", detailJson));
          } else if (name == "copy_conf_info") {
            ZelkMeetingCommonReport::reportCopyAndShareConfInfo(0, 1);
            const std::string text = detail.toBookingMeetingCardEntity();
            MeetingLog::info(kTag, MeetingContext::ui, "复制 " + text);
            ToastUtil::showNativeToast(S().global_copytoclipboard(), true);
            QGuiApplication::clipboard()->setText(QString::fromStdString(text));
          }
          return {};
        });
    Json params = Json::object();
    params["detail"] = detailJson;
    params["is_anonymous"] = model->isAnonymous();
    co_await channel.showGlobalFloatPage("conf_share_detail", std::move(params), under(frame, rect, 360, 350),
                                         std::move(options));
  }(QPointer<ConfTitleBar>(this), model_, rect));
}

// Sends the same message as the share entry on the detail page, but directly, without opening that
// page.
void ConfTitleBar::shareToChat() {
  if (idle()) return;
  ZelkMeetingCommonReport::reportShareMeetingInfo();
  engine::detach([](QPointer<ConfTitleBar> self,
                    std::shared_ptr<ConfTitleBarViewModel> model) -> QCoro::Task<void> {
    auto lookup = model->getMeetingDetailEntity();
    const auto detail = co_await std::move(lookup);
    if (!detail || !self || self->hiddenByStyle_) co_return;
    co_await DesktopChannelManager::instance().sendMessage("share_conf_to_chat", detail->toJson());
  }(QPointer<ConfTitleBar>(this), model_));
}

void ConfTitleBar::showNetworkStatusDialog(QRectF rect) {
  if (idle()) return;
  // Read at the click, before any waiting, so the page shows the quality as it was then. With none
  // known, "data" is a JSON null.
  const auto quality = window_.networkQuality ? window_.networkQuality() : std::nullopt;
  Json params = Json::object();
  params["data"] = quality ? Json(quality->toString()) : Json();
  engine::detach([](Json params, QRectF rect) -> QCoro::Task<void> {
    auto& channel = DesktopChannelManager::instance();
    const QRectF frame = co_await channel.getViewFrameOnScreen();
    co_await channel.showGlobalFloatPage("conf_net_info", std::move(params), under(frame, rect, 170, 151));
    // The conference of the moment the panel opened.
    Conference* current = ConfEngineBase::_getCurrentConf();
    Json report = Json::object();
    // Without a current conference the id reported is 0.
    report["id"] = std::to_string(current ? current->cid : 0);
    LocalReport::uploadLocalReport(ReportData{"20003.3.1", std::move(report), "click"});
  }(std::move(params), rect));
}

void ConfTitleBar::showGridMenueWindow(QRectF rect) {
  if (idle()) return;
  MeetingLog::info(kTag, MeetingContext::ui, "showGridMenueWindow");
  engine::detach([](QPointer<ConfTitleBar> self, QRectF rect) -> QCoro::Task<void> {
    auto& channel = DesktopChannelManager::instance();
    const QRectF frame = co_await channel.getViewFrameOnScreen();
    // The menu checks the mode the conference has once the frame is known.
    Conference* current = ConfEngineBase::_getCurrentConf();
    const bool speaker = current && current->videoLayoutMode == ZelkVideoDisplayMode::speaker;
    FloatPageOptions options;
    options.listenMethods = std::vector<std::string>{"conf_gallery_menu_item_click"};
    options.handler = makeListener<NativeEventSignature>(
        [self](const std::string& name, const std::optional<std::string>& params) -> channels::EncodableValue {
          // The menu can outlive the bar, so a choice made after the bar is gone is ignored.
          if (name == "conf_gallery_menu_item_click" && self) self->onGalleryMenuItem(params);
          return {};
        });
    // Built apart: gcc cannot keep a braced list across a suspension.
    Json params = Json::object();
    params["is_speaker_mode"] = speaker;
    co_await channel.showGlobalFloatPage("conf_title_gallery_menu", std::move(params),
                                         under(frame, rect, 140, 80), std::move(options));
  }(QPointer<ConfTitleBar>(this), rect));
}

void ConfTitleBar::onGalleryMenuItem(const std::optional<std::string>& argument) {
  // A message without an argument is ignored, unlike one whose argument is wrong, which throws.
  if (!argument) return;
  // A text argument is the JSON object of the chosen item: its "index" is a
  // position among speaker, gallery and feedback, or the message fails.
  const Json map = parseObjectParams(argument);
  // {"index": 1} selects the gallery; {"index": 3} or an object without the key throws. The range
  // check must grow with the menu, and the order of the cases must follow the menu's.
  const auto index = optInt(map, "index");
  if (!index || *index < 0 || *index > 2)
    throw HostMessageFormatError("conf_gallery_menu_item_click: \"index\" names no item");
  switch (*index) {
    case 0:
      model_->changeConfLayoutMode(ZelkVideoDisplayMode::speaker);
      break;
    case 1:
      model_->changeConfLayoutMode(ZelkVideoDisplayMode::gallery);
      break;
    default:
      // Feedback changes nothing.
      break;
  }
}

void ConfTitleBar::_onTimerButtonClick(QRectF rect) {
  if (idle()) return;
  MeetingLog::info(kTag, MeetingContext::ui, "onTimerButtonClick");
  // The unknown flag means no timer to show, so the setup panel opens; any other flag opens the
  // status panel. Setup has to wait for the window's frame and therefore runs detached with a
  // guarded pointer, while the status panel appears at once.
  if (model_->templateTimer().flag == ConfTimerFlag::unknown)
    engine::detach(showSetupTimerDialog(QPointer<ConfTitleBar>(this), rect));
  else
    showTimerStatusDialog(rect);
  timerPanelOpen_ = true;
  MeetingTimerReport::reportTopicTimerGuideClick();
}

QWidget* ConfTitleBar::timerBarrier() {
  // Only one panel exists at a time: the previous barrier goes, with the panel on it, before a new
  // one is made.
  delete timerPanel_.data();
  // A transparent barrier over the window holds the panel; a click on it
  // closes both.
  auto* host = new TimerBarrier(window());
  host->setObjectName(QStringLiteral("ConfTitleTimerPanel"));
  host->setGeometry(window()->rect());
  // Kept so that the destructor, the model's ending hook and didChangeMetrics() can take the panel
  // down, as it belongs to the window and not to the bar.
  timerPanel_ = host;
  return host;
}

QCoro::Task<void> ConfTitleBar::showSetupTimerDialog(QPointer<ConfTitleBar> self, QRectF rect) {
  auto& channel = DesktopChannelManager::instance();
  const QRectF frame = co_await channel.getViewFrameOnScreen();
  // Checked before the click region is registered. The panel's closing callback is what takes the
  // region back, so registering it with no bar left to open a panel would leave it in force.
  if (!self) co_return;
  // The whole window is the floating panel's click region while it is open.
  channel.floatWidgetHitTest("setupTimer", true,
                             Json{{"x", 0}, {"y", 0}, {"w", frame.width()}, {"h", frame.height()}});
  self->_showSetupTimerDialog(rect);
}

void ConfTitleBar::_showSetupTimerDialog(QRectF rect) {
  QWidget* host = timerBarrier();
  // The first callback starts the chosen timer, the second gives back the click region registered
  // by showSetupTimerDialog(). The model is held weakly, so an open panel does not keep it alive.
  auto* panel = new ZelkMeetingSetupTimerWidget(
      [model = std::weak_ptr(model_), self = QPointer<ConfTitleBar>(this)](int minutes, bool ringing) {
        if (auto m = model.lock()) m->startCustomTimer(minutes, ringing);
        // From inside the panel: it goes once its callback has returned.
        if (self && self->timerPanel_) self->timerPanel_->deleteLater();
      },
      [] { DesktopChannelManager::instance().floatWidgetHitTest("setupTimer", false, Json::object()); },
      host);
  // Centres a panel 216 wide under the element, 7 below it. For an element at 300 that is 60 wide,
  // x = 300 - (216 - 60) / 2 = 222, and 222 + 108 = 330 is the middle of both.
  panel->move(static_cast<int>(rect.left() - (216 - rect.width()) / 2), static_cast<int>(rect.bottom() + 7));
  host->show();
  host->raise();
}

void ConfTitleBar::showTimerStatusDialog(QRectF rect) {
  QWidget* host = timerBarrier();
  auto* panel = new ZelkMeetingTimerWidget(Json::object(), host);
  // The panel's route is the whole dialog: its barrier goes with it, or the
  // window would not take the next click.
  panel->closeRoute = [host = QPointer<QWidget>(host)] {
    if (host) host->deleteLater();
  };
  // The same centring as in the setup panel, written with half the width: 300 - (108 - 30) = 222.
  panel->move(static_cast<int>(rect.left() - (108 - rect.width() / 2)), static_cast<int>(rect.bottom() + 7));
  host->show();
  host->raise();
}
