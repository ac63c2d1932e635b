#include "app/meeting/ai/conf_aigc/conf_screen_shot_btn.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QVariantMap>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/model/data/enum_traits.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/native_lottie.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/window_input.h"

namespace {

using A = ConfShotBtnAnimationType;

bool english() { return MessageService::instance().currentLocale().rfind("en", 0) == 0; }

// The tip's width is fixed by the window; a line that would run past it is
// set smaller, down to a size that still reads, and only then cut.
constexpr int kSmallestTipText = 10;
constexpr int kTipMarginX = 12;
constexpr int kTipMarginY = 8;

QString tipContent() { return QString::fromStdString(S().conf_aigc_screenShot_desc_content()); }

}  // namespace

ConfScreenShotBtn::ConfScreenShotBtn(std::shared_ptr<ConfWindowStateChangeNotifier> window,
                                     QWidget* parent)
    : QWidget(parent), window_(std::move(window)), controller_(std::make_unique<AnimationController>(0)) {
  setObjectName(QStringLiteral("ConfScreenShotBtn"));
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_Hover);
  controller_->addStatusListener([this](AnimationStatus status) { onStatus(status); });
  std::weak_ptr<bool> alive = alive_;
  window_->addListener([this, alive] {
    if (alive.lock()) onWindowChanged();
  });
  rebuild();
}

ConfScreenShotBtn::~ConfScreenShotBtn() {
  // The animation follows the controller; it goes first.
  delete animation_;
  animation_ = nullptr;
}

QString ConfScreenShotBtn::assetFor(ConfShotBtnAnimationType type, bool english) {
  const QString dir = QStringLiteral("images/meeting/aigc/aigc_screenshot_");
  const QString tail = english ? QStringLiteral("1") : QString();
  switch (type) {
    case A::normal: return dir + "btn_n" + tail + ".png";
    case A::hover: return dir + "btn_h" + tail + ".png";
    case A::show:
    case A::showAndClick: return dir + "show" + tail + ".json";
    case A::click: return dir + "c" + tail + ".json";
    case A::shortcut: return dir + "s" + tail + ".json";
    case A::hidden: break;
  }
  return {};
}

bool ConfScreenShotBtn::playing(ConfShotBtnAnimationType type) {
  return type == A::show || type == A::click || type == A::showAndClick || type == A::shortcut;
}

// Only a change of the type rebuilds; the tip and guide flags notify too.
void ConfScreenShotBtn::onWindowChanged() {
  if (window_->animationType() != built_) rebuild();
}

void ConfScreenShotBtn::rebuild() {
  passes_.run([this] { build(); });
}

void ConfScreenShotBtn::build() {
  const A type = window_->animationType();
  if (everBuilt_ && type == built_) return;
  everBuilt_ = true;
  built_ = type;
  controller_->stop();
  controller_->setValue(0);
  delete animation_;
  animation_ = nullptr;
  shownAsset_ = assetFor(type, english());
  nameShownType();
  update();
  if (type == A::hidden) {
    window_->setShowScreenShotHoverTip(false);
    return;
  }
  if (!playing(type)) return;
  // The host draws it above the window, as the other meeting icons; the
  // button keeps its time. The button stands off the window's bottom right.
  animation_ = NativeLottie{shownAsset_, kWidth, kHeight, {QStringLiteral("right"), QStringLiteral("bottom")}}
                   .createState(this);
  animation_->show();
  // One that cannot be read counts as run through at once, so the button
  // does not rest on an empty place until the disappear timer.
  controller_->setDuration(NativeLottie::fileDurationMs(shownAsset_).value_or(0));
  controller_->forward();
}

// A script of the host tells which picture or animation the button shows
// (it waits for the rest after the shortcut's) by this name.
void ConfScreenShotBtn::nameShownType() {
  QVariantMap shown;
  if (built_ != A::hidden)
    shown.insert(QStringLiteral("ConfScreenShotBtn.") + QString::fromStdString(enumName(built_)),
                 QRectF(rect()));
  setProperty(engine::kTapTargetsProperty, shown);
}

void ConfScreenShotBtn::onStatus(AnimationStatus status) {
  if (status != AnimationStatus::completed || !playing(built_)) return;
  if (built_ == A::showAndClick) {
    window_->setAnimationType(A::shortcut);
    return;
  }
  window_->setAnimationType(isPointerInside_ ? A::hover : A::normal);
}

void ConfScreenShotBtn::paintEvent(QPaintEvent*) {
  if (animation_ || shownAsset_.isEmpty()) return;
  QPainter painter(this);
  paintAsset(painter, shownAsset_, QRectF(0, 0, kWidth, kHeight));
}

void ConfScreenShotBtn::enterEvent(QEnterEvent*) {
  isPointerInside_ = true;
  window_->setShowScreenShotGuide(false);
  window_->setShowScreenShotHoverTip(true);
  window_->screenShotBtnHoverReport();
  if (!playing(window_->animationType())) window_->setAnimationType(A::hover);
}

void ConfScreenShotBtn::leaveEvent(QEvent*) {
  isPointerInside_ = false;
  window_->setShowScreenShotHoverTip(false);
  if (!playing(window_->animationType())) window_->setAnimationType(A::normal);
}

void ConfScreenShotBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) tap_.press(event->globalPosition());
  event->accept();
}

void ConfScreenShotBtn::mouseMoveEvent(QMouseEvent* event) {
  tap_.move(event->globalPosition());
  // The views around see the pointer move too.
  QWidget::mouseMoveEvent(event);
}

void ConfScreenShotBtn::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  if (tap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  // The click animation plays whatever the checks of the capture say.
  window_->setAnimationType(A::click);
  engine::detach(window_->aigcScreenShotAciton(false));
}

ConfScreenShotHoverTipWidget::ConfScreenShotHoverTipWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The shortcut worded as the client always words it, on every desktop.
QString ConfScreenShotHoverTipWidget::title() {
  return QString::fromStdString(S().conf_aigc_screenShot_desc_title());
}

QFont ConfScreenShotHoverTipWidget::contentFont() const {
  QFont body = font();
  body.setPixelSize(12);
  const double room = width() - 2 * kTipMarginX;
  const QString text = tipContent();
  while (body.pixelSize() > kSmallestTipText && QFontMetricsF(body).horizontalAdvance(text) > room)
    body.setPixelSize(body.pixelSize() - 1);
  return body;
}

void ConfScreenShotHoverTipWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 4, 4);
  p.setClipPath(box);
  p.fillPath(box, QColor(0x1f, 0x23, 0x29, 0xeb));
  const QRectF inner = QRectF(rect()).adjusted(kTipMarginX, kTipMarginY, -kTipMarginX, -kTipMarginY);
  const QRectF top(inner.left(), inner.top(), inner.width(), inner.height() / 2);
  const QRectF bottom(inner.left(), inner.center().y(), inner.width(), inner.height() / 2);
  QFont title = font();
  title.setPixelSize(13);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, ConfScreenShotHoverTipWidget::title());
  QFont small = font();
  small.setPixelSize(11);
  p.setFont(small);
  p.setPen(QColor(255, 255, 255, 150));
  p.drawText(top, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(S().conf_aigc_screenShot_desc_subtitle()));
  p.setFont(contentFont());
  p.setPen(QColor(255, 255, 255, 210));
  p.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(tipContent(), Qt::ElideRight, static_cast<int>(bottom.width())));
}
