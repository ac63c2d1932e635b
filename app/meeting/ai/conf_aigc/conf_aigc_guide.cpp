/*
 * Draws a one-line promotional strip by hand: text runs, a gradient button, and a real child
 * widget for the close icon. Measuring and painting both walk the same list of runs, so the
 * button's place follows from the translated texts, and hit testing reuses the painted rectangle.
 * The close icon, the timer and the width check all end in one shared close action that calls the
 * owner's callback. The strip does not hide or delete itself, so the owner must do that. Work that
 * finishes later holds a weak token to learn whether the widget still exists.
 */
#include "app/meeting/ai/conf_aigc/conf_aigc_guide.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/shell/controls/hover_image_button.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kCloseImage[] = "images/meeting/member_window_switch/conf_aigc_guide_close.svg";
constexpr double kInsightsLeft = 58;
constexpr double kGap = 10;
constexpr double kButtonHeight = 24;

bool english() { return MessageService::instance().currentLocale().rfind("en", 0) == 0; }

QFont textFont(const QFont& base, int weight = 400) {
  QFont font = base;
  font.setPixelSize(13);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

// Its parts in order: text, bold, gradient.
struct Run {
  QString text;
  bool bold = false;
  bool gradient = false;
};

// Built anew on each call, so the texts follow the current language. The order here is the order
// on screen.
std::vector<Run> runs() {
  return {{QString::fromStdString(S().conf_aigc_activate())},
          {QString::fromStdString(S().conf_aigc_ai_insights()), false, true},
          {QString::fromStdString(S().conf_aigc_ai_summary())},
          {QString::fromStdString(S().conf_aigc_ai_metting()), true}};
}

// Must use the same fonts and weights as paintEvent; otherwise the button would overlap the text
// or drift away from it.
double runsWidth(const QFont& base) {
  double width = 0;
  for (const Run& run : runs())
    width += QFontMetricsF(textFont(base, run.bold ? 600 : 400)).horizontalAdvance(run.text);
  return width;
}

}  // namespace

ConfAigcGuide::ConfAigcGuide(std::function<void()> onClose, std::function<void()> onActivate,
                             GuideType guideType,
                             std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                             ConfAigcGuideWindow window, QWidget* parent)
    : QWidget(parent),
      onClose_(std::move(onClose)),
      onActivate_(std::move(onActivate)),
      guideType_(guideType),
      toolBar_(std::move(toolBar)),
      window_(std::move(window)) {
  setFixedHeight(kHeight);
  std::weak_ptr<bool> alive = alive_;
  // The token is tested before onClose_ because a dead widget's members must not be read. The
  // action is not cleared after use, so onClose may be called again while the strip lives.
  closeAction_ = [this, alive] {
    if (alive.lock() && onClose_) onClose_();
  };
  HoverImageButton close;
  close.normalImage = close.hoverImage = close.downImage = kCloseImage;
  close.size = QSizeF(16, 16);
  close.onTap = [this, alive] {
    if (alive.lock() && closeAction_) closeAction_();
  };
  QWidget* closeView = close.createState(this);
  closeView->setObjectName(QStringLiteral("conf_aigc_guide_close"));
  closeView->move(0, 12);
  // Shown for 30 seconds at most; once the strip is gone the call does nothing.
  engine::Scheduler::current().singleShot(kAutoCloseMs, [this, alive] {
    if (alive.lock() && closeAction_) closeAction_();
  });
}

// The members die with the widget, and with alive_ gone the weak tokens held by the timer and a
// pending width check no longer lock.
ConfAigcGuide::~ConfAigcGuide() {
  *alive_ = false;
  closeAction_ = nullptr;
}

// Measures with the application's default font rather than the widget's own; a text 300 wide gives
// 240.
double ConfAigcGuide::_calcTextWidth(const QString& text) {
  return std::min(240.0, QFontMetricsF(textFont(QFont())).horizontalAdvance(text));
}

// Follows the text, so it moves with language and font. The top is (40 - 24) / 2 = 8, and an
// English locale gets 100 of width instead of 72.
QRectF ConfAigcGuide::activateRect() const {
  const double left = kInset + runsWidth(font()) + kGap;
  return QRectF(left, (kHeight - kButtonHeight) / 2, english() ? 100 : 72, kButtonHeight);
}

QRectF ConfAigcGuide::closeRect() const { return QRectF(width() - kCloseWidth, 0, kCloseWidth, kHeight); }

void ConfAigcGuide::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(0x1F, 0x22, 0x2C, 0xF2));
  double x = kInset;
  for (const Run& run : runs()) {
    const QFont font = textFont(this->font(), run.bold ? 600 : 400);
    painter.setFont(font);
    const double advance = QFontMetricsF(font).horizontalAdvance(run.text);
    if (run.gradient) {
      // The gradient lies in widget coordinates, from 58 to at most 298. Beyond either end Qt goes
      // on with the end colour.
      const double end = kInsightsLeft + _calcTextWidth(run.text);
      QLinearGradient fill(QPointF(kInsightsLeft, 0), QPointF(end, 0));
      fill.setColorAt(0, QColor(0x5C, 0xA8, 0xFF));
      fill.setColorAt(1, QColor(0xC0, 0x7C, 0xFF));
      painter.setPen(QPen(QBrush(fill), 1));
    } else {
      painter.setPen(Qt::white);
    }
    painter.drawText(QRectF(x, 0, advance + 1, kHeight), Qt::AlignVCenter | Qt::TextSingleLine,
                     run.text);
    x += advance;
  }
  const QRectF button = activateRect();
  QPainterPath shape;
  shape.addRoundedRect(button, 12, 12);
  QLinearGradient fill(button.topLeft(), button.topRight());
  fill.setColorAt(0, QColor(0x33, 0x77, 0xFF));
  fill.setColorAt(1, QColor(0x8A, 0x5C, 0xFF));
  painter.fillPath(shape, fill);
  painter.setFont(textFont(font()));
  painter.setPen(Qt::white);
  painter.drawText(button, Qt::AlignCenter,
                   QString::fromStdString(S().conf_aigc_ai_insights_activate_now()));
}

void ConfAigcGuide::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Centres the 16-pixel icon in the 36-wide close area: at a width of 1000 it stands at 964 + 10
  // = 974. The lookup depends on the object name set in the constructor.
  if (auto* closeView = findChild<QWidget*>(QStringLiteral("conf_aigc_guide_close")))
    closeView->move(static_cast<int>(width() - kCloseWidth + (kCloseWidth - 16) / 2), 12);
  _handleLayoutChange(width());
}

void ConfAigcGuide::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && activateRect().contains(event->position()))
    activateTap_.press(event->globalPosition());
}

void ConfAigcGuide::mouseMoveEvent(QMouseEvent* event) { activateTap_.move(event->globalPosition()); }

void ConfAigcGuide::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Only the press is tested against the button; whether the release still counts as a tap is left
  // to activateTap_.
  if (activateTap_.release(event->globalPosition()) == TapSlop::Release::tap && onActivate_)
    onActivate_();
}

// Runs on every resize. The check goes ahead only while the tool bar shows the guide and the host
// supplies both callbacks and reports a video window.
void ConfAigcGuide::_handleLayoutChange(double maxWidth) {
  if (!toolBar_ || !toolBar_->showAigcGuide()) return;
  if (!window_.isVideoWindow || !window_.isVideoWindow() || !window_.defaultWindowSize) return;
  engine::detach(checkWidth(maxWidth));
}

QCoro::Task<void> ConfAigcGuide::checkWidth(double maxWidth) {
  std::weak_ptr<bool> alive = alive_;
  // A size the host cannot give ends the check; the engine's report gets it.
  const QSizeF size = co_await window_.defaultWindowSize();
  // The widget may have been destroyed during the wait, so the token comes before any member.
  if (!alive.lock() || !toolBar_) co_return;
  const double limit = toolBar_->showRightPanel() ? size.width() - kRightPanel : size.width();
  // The 5 pixels are tolerance. With a default width of 1280 and the right panel open the limit is
  // 1280 - 332 = 948, so the strip closes below 943. Widths of zero or less decide nothing.
  if (size.width() > 0 && maxWidth > 0 && maxWidth < limit - 5 && closeAction_) closeAction_();
}
