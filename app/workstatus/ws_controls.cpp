/*
 * Draws the controls shared by the work-status pages and keeps their window in step with routes
 * and sizes. The controls build on WSPressable, which supplies the hover and pressed state that
 * their paint methods read, and their size hints add up the same offsets that painting uses. The
 * save button animates itself with a chain of timers while busy. The route observer compares
 * navigator depths to find out which page was uncovered, and WSCardPage lays out its card again
 * whenever the content asks for it.
 */
#include "app/workstatus/ws_controls.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/custom_color_button.h"
#include "app/shell/controls/measure_size.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace ws_look;

constexpr char kBackNormal[] = "images/work_status/button_back_normal.svg";
constexpr char kBackHover[] = "images/work_status/button_back_hover.svg";
constexpr char kMoreNormal[] = "images/work_status/more_setting_icon_n.svg";
constexpr char kMoreHover[] = "images/work_status/more_setting_icon_h.svg";
constexpr char kLoading[] = "images/work_status/loadingi.png";
constexpr double kFrameMs = 16;

}  // namespace

QWidget* wsOutlinedButton(const QString& text, const QColor& textColor, std::function<void()> onTap,
                          QWidget* parent) {
  CustomColorButton button;
  button.height = 28;
  button.padding = QMarginsF(16, 0, 16, 0);
  button.radius = 14;
  // The button calls this function to make its label, so text and colour are captured by value and
  // do not depend on the caller's variables.
  button.normalText = [text, textColor](QWidget* parent) -> QWidget* {
    auto* label = new QLabel(text, parent);
    label->setFont(wsFont(13));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, textColor);
    label->setPalette(palette);
    label->adjustSize();
    return label;
  };
  button.normalColor = Qt::white;
  button.hoverColor = kLightGrey;
  button.downColor = kPressedGrey;
  button.border = BoxBorder{kBorder, 0.5};
  button.cursor = Qt::PointingHandCursor;
  button.onTap = std::move(onTap);
  return button.createState(parent);
}

QString wsCheckIcon(bool selected, bool hovered) {
  if (selected)
    return hovered ? "images/work_status/notify_select_hover.svg"
                   : "images/work_status/notify_select_normal.svg";
  return hovered ? "images/work_status/notify_unselect_hover.svg"
                 : "images/work_status/notify_unselect_normal.svg";
}

WSTitleWidget::WSTitleWidget(std::function<void()> tapAction, QString title, QWidget* parent)
    : WSPressable(parent), title_(std::move(title)) {
  setObjectName(QStringLiteral("WSTitleWidget"));
  onTap = std::move(tapAction);
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
}

QRectF WSTitleWidget::arrowRect() const { return QRectF(16, 14, 16, 16); }

QRectF WSTitleWidget::titleRect() const {
  const QFont font = wsFont(14, 600);
  const double lineHeight = QFontMetricsF(font).height();
  // 36 on the left and 16 on the right stay free, so a row 310 wide shows at most 258 of the
  // title. A shorter title keeps its own width, which leaves the blank space after it outside the
  // hit area; the inner max avoids a negative width in a very narrow row.
  const double shown = std::min(textWidth(title_, font), std::max(0.0, width() - 52.0));
  return QRectF(36, (height() - lineHeight) / 2, shown, lineHeight);
}

// The gap between the arrow, which ends at 32, and the title, which starts at 36, does not count
// as a hit.
bool WSTitleWidget::hitsArrowOrTitle(QPointF pos) const {
  return arrowRect().contains(pos) || titleRect().contains(pos);
}

// Remembers where the press began, because tap() receives no position to check.
void WSTitleWidget::pointerDown(QPointF pos) {
  pressOnTarget_ = hitsArrowOrTitle(pos);
  WSPressable::pointerDown(pos);
}

// A press that began elsewhere in the row gets the pressed state but triggers no action.
void WSTitleWidget::tap() {
  if (pressOnTarget_) WSPressable::tap();
}

void WSTitleWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawPicture(painter, isHovered() ? kBackHover : kBackNormal, arrowRect());
  painter.setFont(wsFont(14, 600));
  painter.setPen(isHovered() ? kBlue : kText);
  painter.drawText(QRectF(36, 0, width() - 52, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
}

// saving_ starts as false whatever the argument says: setSaving() ignores an unchanged value, so
// only this way does a button created busy start its timer.
WSSaveButtonWidget::WSSaveButtonWidget(std::function<void()> tapAction, bool saving,
                                       QWidget* parent)
    : WSPressable(parent), saving_(false), clock_(&ControlClock::current()) {
  setObjectName(QStringLiteral("WSSaveButtonWidget"));
  // The turning runs from the button's start, busy or not.
  start_ = clock_->now();
  onTap = std::move(tapAction);
  setFixedHeight(28);
  setCursor(Qt::PointingHandCursor);
  setSaving(saving);
}

// The timer's callback uses this button, so a pending timer must not outlive it.
WSSaveButtonWidget::~WSSaveButtonWidget() {
  if (timer_) clock_->cancelTimer(timer_);
}

void WSSaveButtonWidget::setSaving(bool saving) {
  // Also keeps a repeated true from starting a second timer chain, which would overwrite the id of
  // the first and leave that one impossible to cancel.
  if (saving == saving_) return;
  saving_ = saving;
  if (saving_) {
    turn();
  } else if (timer_) {
    clock_->cancelTimer(timer_);
    timer_ = 0;
  }
  update();
}

// Each timer fires once and arms the next, about every 16 ms. The callback clears timer_ first,
// because the id is spent and must not be cancelled later.
void WSSaveButtonWidget::turn() {
  timer_ = clock_->startTimer(kFrameMs, [this] {
    timer_ = 0;
    if (!saving_) return;
    update();
    turn();
  });
}

// Computed from elapsed time and not from counted frames, so late frames do not slow the turning.
// At 1125 ms after the start, 125 of the current turn's 500 ms have passed, which gives 90
// degrees.
double WSSaveButtonWidget::angle() const {
  if (!saving_) return 0;
  return std::fmod(clock_->now() - start_, kTurnMs) / kTurnMs * 360;
}

// The caption plus 32 of padding, but at least 64: a caption of 40 gives 72, one of 20 gives 64.
QSize WSSaveButtonWidget::sizeHint() const {
  const double text = textWidth(qs(S().setting_quick_filter_save()), wsFont(13, 500));
  return {static_cast<int>(std::ceil(std::max(64.0, text + 32))), 28};
}

void WSSaveButtonWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor from = isPressed()   ? kBluePressed
                      : isHovered() ? kBlueHover
                                    : QColor(0x4D, 0x8A, 0xFF);
  const QColor to = isPressed()   ? kBluePressed.darker(110)
                    : isHovered() ? kBlue
                                  : kBlue.darker(105);
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  QPainterPath pill;
  pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  painter.fillPath(pill, gradient);
  if (saving_) {
    // The origin moves to the middle of the button so that the picture turns about its own centre.
    // While busy, the picture replaces the caption, hence the early return.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle());
    drawPicture(painter, kLoading, QRectF(-7.5, -7.5, 15, 15));
    return;
  }
  painter.setFont(wsFont(13, 500));
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, qs(S().setting_quick_filter_save()));
}

WSMoreButtonWidget::WSMoreButtonWidget(std::function<void()> tapAction, QWidget* parent)
    : WSPressable(parent) {
  setObjectName(QStringLiteral("WSMoreButtonWidget"));
  onTap = std::move(tapAction);
  setFixedHeight(16);
  setCursor(Qt::PointingHandCursor);
}

QSize WSMoreButtonWidget::sizeHint() const {
  const double text = textWidth(qs(S().work_status_more_setting()), wsFont(12));
  return {static_cast<int>(std::ceil(16 + 4 + text + 2 + 12)), 16};
}

void WSMoreButtonWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawPicture(painter, isHovered() ? kMoreHover : kMoreNormal, QRectF(0, 0, 16, 16));
  const QString text = qs(S().work_status_more_setting());
  const double textW = textWidth(text, wsFont(12));
  painter.setFont(wsFont(12));
  painter.setPen(isHovered() ? kBlue : kGreyText);
  // One unit wider than measured, which leaves room for rounding at the last letter.
  painter.drawText(QRectF(20, 0, textW + 1, 16), Qt::AlignVCenter | Qt::AlignLeft, text);
  // The back arrow turned half a turn points right.
  painter.translate(20 + textW + 2 + 6, 8);
  // The origin now lies at the arrow's centre, so the rotation leaves the arrow in its place, 6 to
  // each side.
  painter.rotate(180);
  drawPicture(painter, isHovered() ? kBackHover : kBackNormal, QRectF(-6, -6, 12, 12));
}

// The choice is fixed for the widget's life, as there is no setter: a changed selection needs a
// new row.
WSNotifyItemWidget::WSNotifyItemWidget(QString title, bool selected,
                                       std::function<void()> tapAction, QWidget* parent)
    : WSPressable(parent), title_(std::move(title)), selected_(selected) {
  setObjectName(QStringLiteral("WSNotifyItemWidget"));
  onTap = std::move(tapAction);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(20);
}

// The check picture of 14 and a gap of 8 put the text at 22, the offset paintEvent() uses.
QSize WSNotifyItemWidget::sizeHint() const {
  return {static_cast<int>(std::ceil(14 + 8 + textWidth(title_, wsFont(13)))), 20};
}

void WSNotifyItemWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawPicture(painter, wsCheckIcon(selected_, isHovered()), QRectF(0, 3, 14, 14));
  painter.setFont(wsFont(13));
  painter.setPen(kText);
  const QRectF text(22, 0, width() - 22, height());
  // A row narrower than its size hint ends the title in an ellipsis.
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(title_, Qt::ElideRight, int(text.width())));
}

WorkStatusRouteObserver& WorkStatusRouteObserver::routeObserver() {
  static WorkStatusRouteObserver observer;
  return observer;
}

// The present depth becomes the baseline, so routes already on the navigator are not taken for a
// change. Null leaves the observer without a navigator.
void WorkStatusRouteObserver::observe(nav::Navigator* navigator) {
  if (navigator_) QObject::disconnect(navigator_, nullptr, nullptr, nullptr);
  navigator_ = navigator;
  depth_ = navigator ? navigator->depth() : 0;
  if (navigator)
    QObject::connect(navigator, &nav::Navigator::routesChanged, navigator,
                     [this] { routesChanged(); });
}

// A page has one callback; subscribing again replaces it. The key is a raw pointer, so a page must
// unsubscribe before it is destroyed, or a later widget at the same address could receive its
// callback.
void WorkStatusRouteObserver::subscribe(QWidget* page, std::function<void()> didPopNext) {
  pages_[page] = std::move(didPopNext);
}

void WorkStatusRouteObserver::unsubscribe(QWidget* page) { pages_.erase(page); }

// A pop shows as a smaller depth: going from 3 to 2, the page now on top is told. A push, or a
// replacement that leaves the depth equal, only updates depth_.
void WorkStatusRouteObserver::routesChanged() {
  if (!navigator_) return;
  const int depth = navigator_->depth();
  const bool popped = depth < depth_;
  // Stored before the callback runs, because the callback may itself push or pop and so bring
  // control back here.
  depth_ = depth;
  if (!popped || !navigator_->topRoute()) return;
  auto it = pages_.find(navigator_->topRoute()->view());
  if (it != pages_.end() && it->second) {
    // Called through a copy: the callback may unsubscribe its page, which destroys the function
    // held in the map.
    auto didPopNext = it->second;
    didPopNext();
  }
}

SizeManager& SizeManager::instance() {
  static SizeManager manager;
  return manager;
}

QSizeF SizeManager::currentSize() const {
  if (size) return *size;
  LogUtil::error("SizeManager", "size(0,0)");
  return QSizeF(0, 0);
}

namespace {

// The card and its margin; the content's layout gives the height.
class CardFrame : public QWidget {
 public:
  CardFrame(QWidget* content, int cardWidth, QString background, QWidget* parent)
      : QWidget(parent), background_(std::move(background)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(0);
    // Keeps the frame at exactly the size its layout asks for. As the content's width is fixed,
    // only the height varies: a card of 310 gives a frame 330 wide.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content->setFixedWidth(cardWidth);
    layout->addWidget(content);
  }

 protected:
  // The background is drawn unscaled from the card's top left and clipped to the rounded corners,
  // so it cannot spill into the margin. If the picture is null, the plain white card remains.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRectF card = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    paintCard(painter, card);
    if (background_.isEmpty()) return;
    const QImage image = picture(background_, QSize());
    if (image.isNull()) return;
    QPainterPath clip;
    clip.addRoundedRect(card, kCardRadius, kCardRadius);
    painter.setClipPath(clip);
    painter.drawImage(card.topLeft(), image);
  }

 private:
  QString background_;
};

}  // namespace

WSCardPage::WSCardPage(QWidget* content, int cardWidth, std::function<void(const QSizeF&)> onSize,
                       QString background, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Made without a parent, then handed to the MeasureSize, which lives in the page and passes
  // measured sizes on to onSize.
  card_ = new CardFrame(content, cardWidth, std::move(background), nullptr);
  measure_ = new MeasureSize(
      card_, [onSize = std::move(onSize)](const QSize& size) { onSize(QSizeF(size)); }, false,
      this);
  card_->installEventFilter(this);
  relayout();
}

void WSCardPage::relayout() {
  // Brings the layout up to date first; otherwise sizeHint() could still describe the content
  // before its latest change.
  card_->layout()->activate();
  measure_->setGeometry(QRect(QPoint(0, 0), card_->sizeHint()));
  // The page follows its card, so a card that grows is not cut at the
  // size the page had when first shown.
  resize(measure_->size());
}

// A layout request means that the content's size needs may have changed. The queued call has the
// page as its context, so Qt drops it if the page is destroyed first, and the event itself goes on
// to the card as usual.
bool WSCardPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card_ && event->type() == QEvent::LayoutRequest) {
    // After the card's own layout has run.
    QMetaObject::invokeMethod(
        this, [this] { relayout(); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}
