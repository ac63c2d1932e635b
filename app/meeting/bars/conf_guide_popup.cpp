/*
 * Computes a guide pop-up's size from its style and text, places it beside an anchor and shows it
 * as a layer covering the whole host widget. The constructor fixes the size, show or showToast
 * sets the anchor and offset, and insert builds the layer anew and drops the previous one. The
 * layer is a child of the host, not of the pop-up object, so its callbacks and the timer look at
 * the shared alive_ flag before they touch the object. Timer, close icon and callers all end in
 * dismiss, which removes the layer and stops the timer.
 */
#include "app/meeting/bars/conf_guide_popup.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>

#include "app/meeting/extras/triangle_painter.h"
#include "app/services/log_util.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/tap_slop.h"
#include "platform/navigator/navigator.h"

namespace {

constexpr char kCloseImage[] = "images/meeting/guide/conf_guide_popup_close.svg";

TextStyle defaultTextStyle() {
  TextStyle style = baseTextStyle(12, 400, Qt::white);
  style.overflow = TextOverflow::ellipsis;
  return style;
}

// The pop-up's layer over the window: the arrow and the box, painted here,
// the content inside the box, and the taps it takes.
class GuideLayer : public QWidget {
 public:
  GuideLayer(QRectF box, std::optional<QRectF> arrow, TrianglePainter arrowPainter,
             std::vector<QColor> colors, double radius, std::function<void()> onTap,
             QWidget* parent)
      : QWidget(parent),
        box_(box),
        arrow_(arrow),
        arrowPainter_(std::move(arrowPainter)),
        colors_(std::move(colors)),
        radius_(radius),
        onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("ConfGuidePopup"));
    setAttribute(Qt::WA_NoSystemBackground);
  }

  QRectF box() const { return box_; }
  std::optional<QRectF> arrow() const { return arrow_; }
  // Without an auto-close action only the box and its arrow take the pointer.
  void limitToShape() {
    // A mask clips painting as well as the pointer, so the arrow's rectangle has to be added.
    // toAlignedRect rounds outwards and keeps fractional edges whole.
    QRegion shape(box_.toAlignedRect());
    if (arrow_) shape += arrow_->toAlignedRect();
    setMask(shape);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(box_.left(), 0, box_.right(), 0);
    const size_t n = colors_.size();
    // Spreads the colours evenly from the box's left to its right edge; a single colour goes to 0,
    // as n - 1 would be zero.
    for (size_t i = 0; i < n; ++i)
      gradient.setColorAt(n == 1 ? 0 : static_cast<double>(i) / (n - 1), colors_[i]);
    QPainterPath shape;
    shape.addRoundedRect(box_, radius_, radius_);
    painter.fillPath(shape, gradient);
    if (arrow_) {
      painter.save();
      // The arrow is painted from (0, 0), so the origin moves to its corner and is put back
      // afterwards.
      painter.translate(arrow_->topLeft());
      arrowPainter_.paint(painter, arrow_->size());
      painter.restore();
    }
  }
  // Every press is taken, so the views behind never see it; a tap is the
  // main button's press that stays near where it went down.
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() == Qt::LeftButton) tap_.press(event->globalPosition());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    event->accept();
    tap_.move(event->globalPosition());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    if (tap_.release(event->globalPosition()) == TapSlop::Release::tap && onTap_) onTap_();
  }

 private:
  QRectF box_;
  std::optional<QRectF> arrow_;
  TrianglePainter arrowPainter_;
  std::vector<QColor> colors_;
  double radius_;
  std::function<void()> onTap_;
  TapSlop tap_;
};

class CloseIcon : public PointerRegion {
 public:
  CloseIcon(std::function<void()> onTap, QWidget* parent)
      : PointerRegion(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("ConfGuidePopupClose"));
    setFixedSize(10, 10);
    setCursor(Qt::PointingHandCursor);
    QWidget* image = ImageLoader::fromPath(kCloseImage, 10, 10).build(this);
    // Lets the pointer through to the region, which would otherwise never see a press on its own
    // picture.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void tap() override {
    if (onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

// Fills a rounded rectangle with white that fades along the diagonal from about 15 to about 5
// percent opacity.
void paintGuidePanel(QPainter& painter, const QRectF& rect, double radius) {
  QLinearGradient wash(rect.topLeft(), rect.bottomRight());
  wash.setColorAt(0, QColor(255, 255, 255, 38));
  wash.setColorAt(1, QColor(255, 255, 255, 13));
  QPainterPath shape;
  shape.addRoundedRect(rect, radius, radius);
  painter.fillPath(shape, wash);
}

// Missing options get their defaults first, because the size below depends on the text style and
// the padding. A subclass may overwrite popupWidth and popupHeight in its own constructor, since
// they are read when the pop-up is shown.
ConfGuidePopup::ConfGuidePopup(QWidget* context, ConfGuidePopupStyle style,
                               ConfGuidePopupOptions options)
    : arrowDirection(options.arrowDirection),
      text(options.text),
      textStyle(options.textStyle.value_or(defaultTextStyle())),
      dismissCallback(std::move(options.dismissCallback)),
      closeCallback(std::move(options.closeCallback)),
      autoCloseCallback(std::move(options.autoCloseCallback)),
      gradientColors(options.gradientColors.value_or(
          std::vector<QColor>{QColor(0xFF4B9AFF), QColor(0xFF3377FF)})),
      borderRadius(options.borderRadius.value_or(4)),
      style(style),
      forceCloseButtonDismiss(options.forceCloseButtonDismiss),
      anchorPadding(options.anchorPadding),
      showClose(options.showClose),
      smallAnimateResource(options.smallAnimateResource),
      dismissTime(options.dismissTime),
      padding(options.padding),
      arrowOffset(options.arrowOffset),
      context_(context) {
  updateParentSize(context);
  const QSizeF measured = text.isEmpty() ? QSizeF() : calculateTextWidth(context, text);
  const double tw = measured.width();
  const double pl = padding.left(), pr = padding.right(), pt = padding.top(), pb = padding.bottom();
  // Room for the close icon: its 10 pixels plus the gap that _buildPopupContent puts before it, 12
  // for short text and 16 for long text.
  const double c = !showClose ? 0 : style == ConfGuidePopupStyle::shortText ? 22 : 26;
  switch (style) {
    case ConfGuidePopupStyle::longText:
      popupHeight = 40;
      // A text 120 wide with 12 of padding on each side and a close icon gives 120 + 24 + 26 =
      // 170.
      popupWidth = tw + pl + pr + c;
      break;
    case ConfGuidePopupStyle::shortText:
      popupHeight = 34;
      popupWidth = tw + pl + pr + c;
      break;
    case ConfGuidePopupStyle::customView:
      popupHeight = 200;
      popupWidth = 252;
      break;
    case ConfGuidePopupStyle::toast:
      popupHeight = 40;
      // The 30 and 4 are the animation and the gap before it in _buildPopupContent, and have to
      // follow any change there.
      popupWidth = tw + pl + pr + 30 + 4 + c;
      break;
  }
  // Without an arrow the style's fixed size is dropped for every style, and the height follows the
  // text; 34 is the animation with its gap.
  if (arrowDirection == ArrowDirection::none) {
    popupHeight = measured.height() + pt + pb;
    popupWidth = tw + pl + pr + c + (smallAnimateResource.isEmpty() ? 0 : 34);
  }
  if (!forceCloseButtonDismiss) startTimer();
}

// The flag is cleared first, so a tap still on its way to the layer finds the object gone.
// deleteLater lets a running event handler of the layer finish.
ConfGuidePopup::~ConfGuidePopup() {
  *alive_ = false;
  if (timer_) engine::Scheduler::current().cancel(timer_);
  if (entry_) entry_->deleteLater();
}

void ConfGuidePopup::startTimer() {
  // A second call restarts the countdown instead of leaving two timers running.
  if (timer_) engine::Scheduler::current().cancel(timer_);
  std::weak_ptr<bool> alive = alive_;
  timer_ = engine::Scheduler::current().singleShot(dismissTime * 1000LL, [this, alive] {
    auto still = alive.lock();
    if (!still || !*still) return;
    // The timer has fired, so its number is cleared before dismiss could cancel it. The long long
    // factor in the delay keeps the multiplication out of int range trouble.
    timer_ = 0;
    dismiss(false);
  });
}

QSizeF ConfGuidePopup::calculateTextWidth(QWidget* context, const QString& value) const {
  const QFontMetricsF metrics(textStyle.font);
  // Text is never counted as wider than the window; without a context the limit is too large to
  // matter.
  const double maxWidth = context && context->window() ? context->window()->width() : 1e9;
  // Whole pixels up: a popup a fraction narrower than its text would cut the text's end.
  return QSizeF(std::min(std::ceil(metrics.horizontalAdvance(value)), maxWidth), metrics.height());
}

void ConfGuidePopup::updateParentSize(QWidget* context) {
  if (!context) return;
  // A snapshot of the window's size; show and updatePost keep using it until this is called again.
  windowSize_ = QSizeF(context->window()->size());
}

// Centres the box on the target, then moves it to stay 5 pixels inside the window's sides. With a
// target centre of 20 and a width of 200, x would be -80; it becomes 5 and arrowShift 85.
QPointF ConfGuidePopup::_calculateOffset(const QRectF& target, double ww, double inset) {
  const double w = popupWidth, h = popupHeight;
  double x = target.left() + target.width() / 2 - w / 2;
  if (x < 5) {
    arrowShift = 5 - x;
    x = 5;
  } else if (x + w > ww && x > 5) {
    // In a window 800 wide, a box 200 wide around 780 would run from 680 to 880. It moves to 595,
    // and arrowShift is -85.
    arrowShift = -(x + w - ww + 5);
    if (ww - w - 5 > 5) x = ww - w - 5;
  }
  // Above the target if more than 10 pixels stay free there, otherwise below. A target at top 30
  // with a box 40 high leaves -10, so the box goes below.
  const double y = target.top() - h > inset + 10 ? target.top() - h - (arrowHeight + anchorPadding)
                                                 : target.bottom() + arrowHeight + anchorPadding;
  return QPointF(x, y);
}

// The nearest navigator above the context, or else its window. A null context gives null, and
// insert then does nothing.
QWidget* ConfGuidePopup::overlayHost(QWidget* context) const {
  for (QWidget* w = context; w; w = w->parentWidget())
    if (auto* navigator = qobject_cast<nav::Navigator*>(w)) return navigator;
  return context ? context->window() : nullptr;
}

// A given rectangle wins over the key's widget. With neither, a log line is written and whatever
// is on screen stays.
void ConfGuidePopup::show(std::optional<QRectF> rect, std::optional<ViewKey> widgetKey,
                          bool ignorePointer) {
  QWidget* control = widgetKey ? widgetKey->currentWidget() : nullptr;
  if (!rect && !control) {
    LogUtil::waring(kLogTag, "error:both 'rect' and 'key' can't be null");
    return;
  }
  showRect_ = rect ? *rect : getWidgetRect(control);
  offset_ = _calculateOffset(showRect_, windowSize_.width(), 0);
  insert(overlayHost(context_), ignorePointer);
}

void ConfGuidePopup::showToast(double x) {
  // The constructor with two points takes corners, not a size, so this is a square of 100 with its
  // centre at (150, 150). It feeds the arrow's position; the box itself goes to (x, 100) without
  // any limiting to the window.
  showRect_ = QRectF(QPointF(100, 100), QPointF(200, 200));
  offset_ = QPointF(x, 100);
  insert(overlayHost(context_), false);
}

// A null host returns before the old layer is touched. The old layer goes by deleteLater, because
// a call may come from one of its own handlers.
void ConfGuidePopup::insert(QWidget* host, bool ignorePointer) {
  if (!host) return;
  if (entry_) entry_->deleteLater();
  QWidget* layer = buildPopupLayout(ignorePointer);
  layer->setParent(host);
  // Covers the host from (0, 0), so box and arrow coordinates are the host's own.
  layer->setGeometry(host->rect());
  // Needed because a widget given a new parent stays hidden until it is shown; raise then puts it
  // above its siblings.
  layer->show();
  layer->raise();
  entry_ = layer;
}

QWidget* ConfGuidePopup::buildPopupLayout(bool ignorePointer) {
  const QRectF box(offset_, QSizeF(popupWidth, popupHeight));
  std::optional<QRectF> arrow;
  if (arrowDirection != ArrowDirection::none) {
    // The arrow follows the centre of the anchor, not of the box, so it keeps pointing at its
    // target when the box was moved sideways.
    const double left = showRect_.center().x() - arrowWidth / 2 + arrowOffset;
    const double top =
        arrowDirection == ArrowDirection::down ? box.bottom() : box.top() - arrowHeight;
    arrow = QRectF(left, top, arrowWidth, arrowHeight);
  }
  TrianglePainter painter;
  painter.pointsDown = arrowDirection == ArrowDirection::down;
  painter.colors = gradientColors;
  painter.popupRect = box;
  painter.arrowShift = arrowShift;
  std::weak_ptr<bool> alive = alive_;
  // Only runs the callback; hiding the layer is up to whoever supplied it. The flag is needed as
  // the layer can outlive the pop-up object.
  auto onTap = [this, alive] {
    auto still = alive.lock();
    if (still && *still && autoCloseCallback) autoCloseCallback();
  };
  auto* layer = new GuideLayer(box, arrow, painter, gradientColors, borderRadius,
                               autoCloseCallback ? std::function<void()>(onTap) : nullptr, nullptr);
  QWidget* content = _buildPopupContent(layer);
  content->setGeometry(box.toAlignedRect());
  // Three ways to treat the pointer: ignorePointer lets everything through, an auto-close callback
  // keeps the whole layer active so that a tap anywhere counts, and otherwise the layer shrinks to
  // its visible shape.
  if (ignorePointer) {
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
  } else if (!autoCloseCallback) {
    layer->limitToShape();
  }
  return layer;
}

QWidget* ConfGuidePopup::_buildPopupContent(QWidget* parent) {
  if (style == ConfGuidePopupStyle::customView) {
    // Falls back to an empty widget when there is no context or the subclass builds nothing, so
    // the caller can set a geometry without a null test.
    QWidget* custom = context_ ? buildCustomContent(context_) : nullptr;
    if (!custom) custom = new QWidget;
    custom->setParent(parent);
    return custom;
  }
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Together with the stretch at the end this centres the row when the box is wider than its
  // parts.
  layout->addStretch();
  layout->addSpacing(padding.left());
  auto* label = new OneLineText(text, textStyle, row);
  label->setObjectName(QStringLiteral("ConfGuidePopupText"));
  layout->addWidget(label);
  if (style == ConfGuidePopupStyle::toast) {
    layout->addSpacing(4);
    QWidget* animation = NativeLottie{smallAnimateResource, 30, 30, {}}.createState(row);
    animation->setFixedSize(30, 30);
    layout->addWidget(animation);
  }
  if (QWidget* close = _buildCloseWidget(row)) {
    // These gaps are part of the width reserved in the constructor, so a change here needs one
    // there.
    layout->addSpacing(style == ConfGuidePopupStyle::longText ? 16 : 12);
    layout->addWidget(close);
  }
  layout->addSpacing(padding.right());
  layout->addStretch();
  return row;
}

// Null when no icon is wanted; the caller then leaves out the gap as well.
QWidget* ConfGuidePopup::_buildCloseWidget(QWidget* parent) {
  if (!showClose) return nullptr;
  std::weak_ptr<bool> alive = alive_;
  return new CloseIcon(
      [this, alive] {
        auto still = alive.lock();
        if (still && *still) onClose();
      },
      parent);
}

// A click on the icon runs closeCallback and then, through dismiss, dismissCallback; the timer
// runs just the second.
void ConfGuidePopup::onClose() {
  if (closeCallback) closeCallback();
  dismiss(false);
}

// Null makes _buildPopupContent use an empty widget; subclasses return their view here.
QWidget* ConfGuidePopup::buildCustomContent(QWidget*) { return nullptr; }

// Works without a visible layer too: the callback still runs, and a waiting timer is still
// cancelled. With forceClose true the layer goes without dismissCallback being told.
void ConfGuidePopup::dismiss(bool forceClose) {
  if (entry_) {
    // Possibly from inside the entry's own tap: it goes after the handler.
    entry_->hide();
    entry_->deleteLater();
    entry_ = nullptr;
  }
  if (!forceClose && dismissCallback) dismissCallback();
  if (timer_) engine::Scheduler::current().cancel(timer_);
  timer_ = 0;
}

// Moves a visible pop-up along with its control by computing the offset again and building a new
// layer. It does nothing when the pop-up is not shown or the key has no widget, so a dismissed
// guide does not come back. The dismiss timer keeps running from its first start.
void ConfGuidePopup::updatePost(const ViewKey& key, double leftOffset) {
  QWidget* control = key.currentWidget();
  if (!isShown() || !control) return;
  showRect_ = getWidgetRect(control).translated(leftOffset, 0);
  offset_ = _calculateOffset(showRect_, windowSize_.width(), 0);
  insert(overlayHost(control), false);
}
