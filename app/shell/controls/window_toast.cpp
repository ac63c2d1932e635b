/*
 * Shows toasts one at a time over a window and draws the common text toast. ToastUtil builds a
 * view and hands it to the single WindowToast, which queues it and calls showNext if nothing is on
 * screen. showNext places the front entry, starts its fade and two timers, and the second timer
 * calls showNext again, so the queue drains by itself. Showing holds all that belongs to the toast
 * on screen; resetting it cancels the timers and deletes the widget.
 */
#include "app/shell/controls/window_toast.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/shell/controls/text_style_util.h"
#include "app/shell/controls/wrapped_text.h"
#include "platform/navigator/navigator.h"

namespace {

constexpr double kMarginX = 10;
constexpr double kPaddingX = 10;
constexpr double kPaddingY = 8;
// Where the overlay places toasts: this far from the side and from the top or bottom edge.
constexpr int kEdgeInsetX = 24;
constexpr int kEdgeInsetY = 50;
// Equals WindowToast's kShownMs + kFadeMs, 2000 + 350, the time one toast takes. It is not derived
// from them, so a change there has to be made here too.
constexpr double kHighTapGuardMs = 2350;

bool isToastShowing = false;

TextStyle toastTextStyle() {
  return TextStyleUtil::customCopyWith({.color = QColor(Qt::white), .fontSize = 13});
}

// Starts slowly and speeds up as the fade value rises. The fade out runs the same curve backwards,
// because the listener maps the value in both directions.
double easeIn(double t) { return Curves::cubic(0.42, 0, 1, 1, t); }

// The widget that toasts of the context's window show in: the navigator's
// overlay when the context sits under one, else the window itself.
QWidget* overlayHost(QWidget* context) {
  // Starts at the context itself and goes outwards, so the nearest of nested navigators wins.
  for (QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<nav::Navigator*>(w)) return navigator->overlay();
  }
  return context->window();
}

// What a toast with a gap shows where the gap has no layout: nothing.
class EmptyToastView : public QWidget {
 public:
  // A plain QWidget without a layout hints -1 x -1, which would enter the placement as a negative
  // size.
  QSize sizeHint() const override { return QSize(0, 0); }
};

}  // namespace

CommonToastView::CommonToastView(QString message, QColor background, double spaceAbove,
                                 double spaceBelow, QWidget* parent)
    : QWidget(parent),
      message_(std::move(message)),
      background_(background),
      spaceAbove_(spaceAbove),
      spaceBelow_(spaceBelow) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize CommonToastView::sizeHint() const {
  // The huge width leaves line breaks in the message as the only breaks. A text of 100 x 16 then
  // gives 100 + 40 by 16 + 16, plus the spaces above and below.
  const QSizeF text = layOutWrappedText(message_, toastTextStyle().font, 1e6);
  return QSize(static_cast<int>(text.width() + 2 * (kPaddingX + kMarginX)),
               static_cast<int>(text.height() + 2 * kPaddingY + spaceAbove_ + spaceBelow_));
}

int CommonToastView::heightForWidth(int width) const {
  // Must wrap at the width paintEvent uses, or the height will not fit the text: 300 leaves 260
  // here, and there a box of 280 less 20 of padding.
  const QSizeF text =
      layOutWrappedText(message_, toastTextStyle().font, width - 2 * (kPaddingX + kMarginX));
  return static_cast<int>(text.height() + 2 * kPaddingY + spaceAbove_ + spaceBelow_);
}

QRect CommonToastView::boxRect() const {
  // The margins and spaces belong to the widget but stay unpainted. That is how a gap moves the
  // box: with 30 above, a toast placed at 50 shows its box at 80.
  return QRect(static_cast<int>(kMarginX), static_cast<int>(spaceAbove_),
               static_cast<int>(width() - 2 * kMarginX),
               static_cast<int>(height() - spaceAbove_ - spaceBelow_));
}

void CommonToastView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = boxRect();
  QPainterPath path;
  path.addRoundedRect(box, 4, 4);
  painter.fillPath(path, background_);
  const TextStyle style = toastTextStyle();
  painter.setFont(style.font);
  painter.setPen(style.color);
  layOutWrappedText(message_, style.font, box.width() - 2 * kPaddingX, &painter,
                    box.topLeft() + QPointF(kPaddingX, kPaddingY));
}

// The toast on screen: its view inside the overlay, its fade and its timer.
struct WindowToast::Showing {
  // The toast is a child of the host, which may delete it first; the guarded pointers then turn
  // null.
  QPointer<QWidget> toast;
  QPointer<QGraphicsOpacityEffect> effect;
  AnimationController fade{kFadeMs};
  ControlClock& clock = ControlClock::current();
  ControlClock::TimerId fadeOutTimer = 0;
  ControlClock::TimerId removeTimer = 0;

  ~Showing() {
    // The callbacks use this object, so pending timers are cancelled before it goes. Deleting the
    // toast is harmless if its host already did, since the pointer is null then.
    if (fadeOutTimer) clock.cancelTimer(fadeOutTimer);
    if (removeTimer) clock.cancelTimer(removeTimer);
    delete toast.data();
  }
};

WindowToast& WindowToast::instance() {
  // Never destroyed: toasts are widgets, which must not outlive the application object.
  static WindowToast* toast = new WindowToast;
  return *toast;
}

void WindowToast::init(QWidget* context) { context_ = context; }

void WindowToast::showToast(QWidget* toast, ToastGravity gravity,
                            PositionedToastBuilder positioned) {
  if (!toast) return;
  // Leaves the queue as the sole owner; a parent could otherwise delete the widget while the entry
  // still holds it.
  toast->setParent(nullptr);
  queue_.push_back(Entry{std::unique_ptr<QWidget>(toast), gravity, std::move(positioned)});
  if (!showing_) showNext();
}

QWidget* WindowToast::currentToast() const { return showing_ ? showing_->toast.data() : nullptr; }

double WindowToast::currentOpacity() const {
  return showing_ && showing_->effect ? showing_->effect->opacity() : 0;
}

void WindowToast::removeAll() {
  // Neither step calls showNext, so nothing follows the removed toast until the next showToast.
  queue_.clear();
  showing_.reset();
}

namespace {

// In an area of 800 x 600 a toast of 140 x 32 gets left 24, middle 330 or right 636, and top 50,
// middle 284 or bottom 518.
QPoint placeByGravity(ToastGravity gravity, const QSize& area, const QSize& toast) {
  const int left = kEdgeInsetX;
  const int right = area.width() - kEdgeInsetX - toast.width();
  const int middleX = (area.width() - toast.width()) / 2;
  const int top = kEdgeInsetY;
  const int bottom = area.height() - kEdgeInsetY - toast.height();
  const int middleY = (area.height() - toast.height()) / 2;
  switch (gravity) {
    case ToastGravity::top:
      return {middleX, top};
    case ToastGravity::topLeft:
      return {left, top};
    case ToastGravity::topRight:
      return {right, top};
    case ToastGravity::center:
      return {middleX, middleY};
    case ToastGravity::centerLeft:
      return {left, middleY};
    case ToastGravity::centerRight:
      return {right, middleY};
    case ToastGravity::bottom:
      return {middleX, bottom};
    case ToastGravity::bottomLeft:
      return {left, bottom};
    case ToastGravity::bottomRight:
      return {right, bottom};
    case ToastGravity::snackbar:
      // Sits flush on the bottom edge, without the inset the other bottom positions keep.
      return {middleX, area.height() - toast.height()};
  }
  return {middleX, middleY};
}

}  // namespace

void WindowToast::showNext() {
  // The old toast goes first, even when nothing is queued, which is how the last one leaves the
  // screen.
  showing_.reset();
  while (!queue_.empty()) {
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    // The entry still owns its widget here and deletes it, so once the context is gone the whole
    // queue empties without showing anything.
    if (!context_) continue;  // No window to show it in.
    QWidget* host = overlayHost(context_);
    QWidget* toast = entry.toast.release();
    toast->setParent(host);
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps the inset free on both sides; a host narrower than 48 gives 0 and not a negative
    // width.
    const int maxWidth = std::max(0, host->width() - 2 * kEdgeInsetX);
    const int width = std::min(toast->sizeHint().width(), maxWidth);
    const int height =
        toast->hasHeightForWidth() ? toast->heightForWidth(width) : toast->sizeHint().height();
    const QSize size(width, height);
    QRect placed(placeByGravity(entry.gravity, host->size(), size), size);
    if (entry.positioned) {
      // The builder decides the position and may change the width; a width of 0 or less keeps the
      // measured one. Its height is replaced, because another width can wrap the text into another
      // number of lines.
      placed = entry.positioned(host->size(), size);
      if (placed.width() <= 0) placed.setWidth(size.width());
      placed.setHeight(toast->hasHeightForWidth() ? toast->heightForWidth(placed.width())
                                                   : size.height());
    }
    toast->setGeometry(placed);

    showing_ = std::make_unique<Showing>();
    Showing* s = showing_.get();
    s->toast = toast;
    s->effect = new QGraphicsOpacityEffect(toast);
    // Set before show(), so the toast does not flash at full strength before the fade begins.
    s->effect->setOpacity(0);
    toast->setGraphicsEffect(s->effect);
    // The raw pointer holds because the fade is a member of the object it points to.
    s->fade.addListener([s] {
      if (s->effect) s->effect->setOpacity(easeIn(s->fade.value()));
    });
    toast->show();
    toast->raise();
    s->fade.forward();
    s->fadeOutTimer = s->clock.startTimer(kShownMs, [s] {
      // The timer has fired, so its id is cleared to keep the destructor from cancelling it.
      s->fadeOutTimer = 0;
      s->fade.reverse();
    });
    s->removeTimer = s->clock.startTimer(kShownMs + kFadeMs, [this] {
      // Has to come before showNext, which destroys this Showing at once.
      showing_->removeTimer = 0;
      showNext();
    });
    return;
  }
}

void ToastUtil::showCommonToast(QWidget* context, const std::string& message,
                                uint32_t backgroundColor, ToastGravity gravity,
                                std::optional<double> gap,
                                PositionedToastBuilder positionedToastBuilder, bool checkHighTap) {
  // A repeated request is dropped, not queued.
  if (checkHighTap && isToastShowing) return;
  WindowToast& facility = WindowToast::instance();
  facility.init(context);
  const QString text = QString::fromStdString(message);
  // Read as 0xAARRGGBB with the alpha kept: 0xCC000000 is black at 80 percent.
  const QColor background = QColor::fromRgba(backgroundColor);
  if (!gap) {
    facility.showToast(new CommonToastView(text, background), gravity,
                       std::move(positionedToastBuilder));
  } else {
    double above = 0;
    double below = 0;
    QWidget* toast = nullptr;
    switch (gravity) {
      case ToastGravity::top:
        above = *gap;
        break;
      case ToastGravity::bottom:
        below = *gap;
        break;
      case ToastGravity::center:
        // The view is centred with its space included, so the box moves by half the gap: 40 puts
        // it 20 lower, -40 puts it 20 higher.
        if (*gap > 0) {
          above = *gap;
        } else {
          below = -*gap;
        }
        break;
      default:
        // No layout with a gap for this position: an empty toast takes its
        // turn in the queue, and the guard below holds as for any other.
        toast = new EmptyToastView;
        break;
    }
    if (!toast) toast = new CommonToastView(text, background, above, below);
    // With a gap the position comes from the gravity alone; the builder is not passed on.
    facility.showToast(toast, gravity);
  }
  // Set for unchecked toasts too, so they also hold back a later checked one.
  isToastShowing = true;
  ControlClock::current().startTimer(kHighTapGuardMs, [] { isToastShowing = false; });
}
