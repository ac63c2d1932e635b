#include "app/meeting/ai/conf_aigc/conf_tool_bar_aigc_btn.h"

#include <QMouseEvent>

#include "app/meeting/ai/conf_aigc/conf_aigc_normal_view.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/lottie_asset_view.h"
#include "app/shell/controls/native_lottie.h"

_ConfToolBarAIGCBtnState* ConfToolBarAIGCBtn::createState(QWidget* parent) const {
  return new _ConfToolBarAIGCBtnState(*this, parent);
}

_ConfToolBarAIGCBtnState::_ConfToolBarAIGCBtnState(ConfToolBarAIGCBtn widget, QWidget* parent)
    : QWidget(parent),
      widget_(std::move(widget)),
      controller_(std::make_unique<AnimationController>(0)) {
  setObjectName(QStringLiteral("ConfToolBarAIGCBtn"));
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_Hover);
  controller_->addStatusListener([this](AnimationStatus status) { onStatus(status); });
  rebuild();
}

_ConfToolBarAIGCBtnState::~_ConfToolBarAIGCBtnState() {
  // The shown animation follows the controller; it goes first.
  delete content_;
  content_ = nullptr;
}

void _ConfToolBarAIGCBtnState::didUpdateWidget(ConfToolBarAIGCBtn widget) {
  if (widget.triggerAsset != widget_.triggerAsset) brokenTrigger_.reset();
  widget_ = std::move(widget);
  rebuild();
}

QRectF _ConfToolBarAIGCBtnState::pictureRect() const {
  return QRectF((kWidth - kPictureWidth) / 2.0, 0, kPictureWidth, kHeight);
}

QRectF _ConfToolBarAIGCBtnState::windowRect() const {
  return QRectF(QPointF(mapTo(window(), QPoint(0, 0))), QSizeF(size()));
}

void _ConfToolBarAIGCBtnState::rebuild() {
  passes_.run([this] { build(); });
}

void _ConfToolBarAIGCBtnState::build() {
  controller_->setValue(0);
  delete content_;
  content_ = nullptr;
  shownAsset_.clear();
  if (widget_.triggerAsset && widget_.triggerAsset != brokenTrigger_) {
    playOnce(*widget_.triggerAsset, AnimationState::tigger);
  } else if (isTapped_) {
    playOnce(widget_.tapAsset, AnimationState::tap);
  } else if (isHovered_) {
    playOnce(widget_.hoverAsset, AnimationState::hover);
  } else if (widget_.normalAsset.endsWith(QLatin1String(".svg"))) {
    // Clearing the flag needs no new pass: the icon already spins.
    content_ = new ConfAigcNormalView([this] { isFirstShow_ = false; }, isFirstShow_, kPictureWidth,
                                      kHeight, this);
    shownAsset_ = ConfAigcNormalView::kImage;
  } else if (widget_.useNativePlayer) {
    content_ =
        NativeLottie{widget_.normalAsset, kPictureWidth, kHeight, widget_.nativeAnchor}.createState(
            this);
    shownAsset_ = widget_.normalAsset;
  } else {
    playOnce(widget_.normalAsset, AnimationState::normal);
  }
  if (!content_) return;
  content_->move(pictureRect().topLeft().toPoint());
  content_->show();
}

void _ConfToolBarAIGCBtnState::playOnce(const QString& asset, AnimationState state) {
  auto* view = new LottieAssetView(asset, kPictureWidth, kHeight, *controller_, this);
  content_ = view;
  shownAsset_ = asset;
  if (view->loaded()) {
    animationState_ = state;
    controller_->setDuration(view->durationMs());
    controller_->forward();
    return;
  }
  // Nothing to play: a one-off animation counts as run through at once, so
  // the button does not stay stuck on an empty picture; a resting one just
  // leaves the place empty.
  if (state == AnimationState::normal) return;
  if (state == AnimationState::tigger) brokenTrigger_ = asset;
  animationState_ = state;
  controller_->setDuration(0);
  controller_->forward();
}

void _ConfToolBarAIGCBtnState::onStatus(AnimationStatus status) {
  if (looping_) return;
  if (status != AnimationStatus::completed && status != AnimationStatus::dismissed) return;
  switch (animationState_) {
    case AnimationState::tap:
      animationState_ = AnimationState::none;
      isHovered_ = false;
      isTapped_ = false;
      rebuild();
      break;
    case AnimationState::tigger:
      // Only a build's reset dismisses it, and that build plays the trigger
      // again while its creator still gives it: answering with another
      // build would never end.
      if (status != AnimationStatus::completed) break;
      if (widget_.onTriggerEnd) widget_.onTriggerEnd();
      looping_ = true;
      controller_->setValue(0);
      looping_ = false;
      animationState_ = AnimationState::none;
      rebuild();
      break;
    case AnimationState::hover:
      isHovered_ = false;
      if (!isTapped_) {
        animationState_ = AnimationState::none;
        rebuild();
      }
      break;
    case AnimationState::normal:
      // The reset of a new pass also dismisses it; only a finished run loops.
      if (isHovered_ || isTapped_ || status != AnimationStatus::completed) break;
      looping_ = true;
      controller_->setValue(0);
      looping_ = false;
      controller_->forward();
      break;
    case AnimationState::none:
      break;
  }
}

void _ConfToolBarAIGCBtnState::mousePressEvent(QMouseEvent* event) {
  if (widget_.onMouseDown) widget_.onMouseDown();
  if (event->button() == Qt::LeftButton && pictureRect().contains(event->position()))
    tap_.press(event->globalPosition());
  event->accept();
}

void _ConfToolBarAIGCBtnState::mouseMoveEvent(QMouseEvent* event) {
  tap_.move(event->globalPosition());
  // The views around see the pointer move too.
  QWidget::mouseMoveEvent(event);
}

void _ConfToolBarAIGCBtnState::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  if (tap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  // The rectangle is taken first: the creator may move or remove the button.
  const QRectF rect = windowRect();
  const auto onTap = widget_.onTap;
  if (!widget_.triggerAsset && !isTapped_) {
    isTapped_ = true;
    rebuild();
  }
  if (onTap) onTap(rect);
}

void _ConfToolBarAIGCBtnState::enterEvent(QEnterEvent*) {
  if (widget_.onHover) widget_.onHover(windowRect());
  if (widget_.triggerAsset || isHovered_) return;
  isHovered_ = true;
  rebuild();
}

void _ConfToolBarAIGCBtnState::leaveEvent(QEvent*) {
  if (widget_.onExit) widget_.onExit();
}
