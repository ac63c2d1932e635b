/*
 * Swaps child widgets, with one controller whose value drives both opacities of a cross-fade.
 * setChild either replaces the shown child in place or moves it to the leaving slot and restarts
 * the controller from 0. Each tick then calls applyOpacity, and completion calls finishFade, which
 * deletes the leaving child. The switcher becomes the parent of the children it is given and
 * deletes them once they are replaced.
 */
#include "app/shell/controls/fade_switcher.h"

#include <QGraphicsOpacityEffect>
#include <typeinfo>

FadeSwitcher::FadeSwitcher(QWidget* parent, bool fill)
    : QWidget(parent), fill_(fill), controller_(kDurationMs, 1) {
  controller_.addListener([this] { applyOpacity(); });
  controller_.addStatusListener([this](AnimationStatus status) {
    if (status == AnimationStatus::completed) finishFade();
  });
}

bool FadeSwitcher::sameKind(const QWidget* a, const QWidget* b) {
  if (!a || !b) return a == b;
  return typeid(*a) == typeid(*b) && a->objectName() == b->objectName();
}

void FadeSwitcher::setChild(QWidget* child) {
  if (child == current_) return;
  if (child) {
    child->setParent(this);
    child->move(0, 0);
  }
  if (!started_) {
    // The first child shows at once.
    started_ = true;
    current_ = child;
  } else if (current_ && child && sameKind(current_, child)) {
    // The old child's effect dies with it, so a swap during a running fade gives the new child an
    // effect of its own to carry on with.
    delete current_;
    current_ = child;
    currentEffect_ = nullptr;
    if (controller_.isAnimating()) {
      currentEffect_ = new QGraphicsOpacityEffect(current_);
      current_->setGraphicsEffect(currentEffect_);
    }
  } else {
    // A new kind: the shown child leaves; one already leaving goes at once.
    delete leaving_;
    leaving_ = current_;
    leavingEffect_ = nullptr;
    if (leaving_) {
      leavingEffect_ = new QGraphicsOpacityEffect(leaving_);
      leaving_->setGraphicsEffect(leavingEffect_);
    }
    current_ = child;
    currentEffect_ = nullptr;
    if (current_) {
      currentEffect_ = new QGraphicsOpacityEffect(current_);
      current_->setGraphicsEffect(currentEffect_);
    }
    if (leaving_ || current_) {
      controller_.setValue(0);
      applyOpacity();
      controller_.forward();
    }
  }
  if (current_) {
    if (!fill_) resize(current_->size());
    current_->show();
    current_->raise();
  }
  // Called directly because a resize to the same size sends no event, yet the new child still
  // needs its place.
  resizeEvent(nullptr);
}

void FadeSwitcher::applyOpacity() {
  const double t = controller_.value();
  if (currentEffect_) currentEffect_->setOpacity(t);
  if (leavingEffect_) leavingEffect_->setOpacity(1 - t);
  update();
}

void FadeSwitcher::finishFade() {
  delete leaving_;
  leaving_ = nullptr;
  leavingEffect_ = nullptr;
  // Removing the effect deletes it, so the pointer has to be cleared as well.
  if (current_) current_->setGraphicsEffect(nullptr);
  currentEffect_ = nullptr;
}

void FadeSwitcher::resizeEvent(QResizeEvent*) {
  for (QWidget* w : {current_, leaving_}) {
    if (!w) continue;
    if (fill_) {
      w->setGeometry(rect());
    } else {
      w->move((width() - w->width()) / 2, (height() - w->height()) / 2);
    }
  }
}
