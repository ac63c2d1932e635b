#include "app/casting/pages/wireless_popup_window_util.h"

#include <QEvent>

#include "app/casting/pages/cast_mode_widgets.h"
#include "app/shell/controls/layer_link.h"

namespace {
// The tip's height and the margin it keeps from the window's edge.
constexpr int kTipHeight = 200;
constexpr int kTipMargin = 20;
constexpr int kTipGap = 5;
// How far the search results rise over the anchor's point.
constexpr int kSearchResultRise = 6;

// Keeps the search results on the anchor's point while the anchor or any of
// its parents below the window moves or resizes (a scrolled room list).
class AnchorFollower : public QObject {
 public:
  AnchorFollower(QWidget* popup, const LayerLink& anchor) : QObject(popup), popup_(popup), anchor_(anchor) {
    QWidget* window = popup->parentWidget();
    for (QWidget* w = anchor_.leader(); w && w != window; w = w->parentWidget()) w->installEventFilter(this);
    place();
  }

  void place() {
    // The pop-up's top centre on the anchor's point, 6 px higher.
    const QPointF point = anchor_.offsetIn(popup_->parentWidget());
    popup_->move(qRound(point.x() - popup_->width() / 2.0), qRound(point.y()) - kSearchResultRise);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) place();
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* popup_;
  LayerLink anchor_;
};

}  // namespace

void WirelessPopupWindowUtil::clear(QPointer<QWidget>& slot) {
  // Hidden at once, so a new pop-up never stands over the old one; freed
  // later, since the tap that closes it may come from inside it.
  if (QWidget* shown = slot.data()) {
    shown->hide();
    shown->deleteLater();
  }
  slot = nullptr;
}

void WirelessPopupWindowUtil::showSearchResultOverlay(QWidget* context, QWidget* content, const LayerLink& anchor) {
  clear(searchResult_);
  if (!context || !content) {
    delete content;
    return;
  }
  QWidget* window = context->window();
  content->setParent(window);
  content->adjustSize();
  new AnchorFollower(content, anchor);
  content->show();
  content->raise();
  searchResult_ = content;
}

void WirelessPopupWindowUtil::clearSearchResultOverlay() { clear(searchResult_); }

void WirelessPopupWindowUtil::clearOverlay() {
  clear(searchResult_);
  clear(mirrorTip_);
  clear(extendTip_);
}

bool WirelessPopupWindowUtil::_castModeTipShowFromBottom(QWidget* option, QWidget* context) {
  if (!option || !context) return true;
  QWidget* window = context->window();
  const int top = option->mapTo(window, QPoint(0, 0)).y();
  return top + option->height() + kTipHeight + kTipMargin < window->height();
}

void WirelessPopupWindowUtil::showTip(QPointer<QWidget>& slot, QWidget* context, QWidget* option,
                                      const LayerLink& link, const std::string& tip, const std::string& title,
                                      const char* image) {
  clear(slot);
  if (!context || !link.hasLeader()) return;
  QWidget* window = context->window();
  const bool below = _castModeTipShowFromBottom(option, context);
  auto* popup = new CastModeTipWidget(title, image, tip, below, window);
  QWidget* icon = link.leader();
  const QPoint iconTop = icon->mapTo(window, QPoint(icon->width() / 2, 0));
  const int x = iconTop.x() - popup->width() / 2;
  popup->move(x, below ? iconTop.y() + icon->height() + kTipGap : iconTop.y() - kTipGap - popup->height());
  popup->show();
  popup->raise();
  slot = popup;
}

void WirelessPopupWindowUtil::showMirrorCastModeTipOverlay(QWidget* context, QWidget* option, const LayerLink& link,
                                                           const std::string& tip, const std::string& title) {
  showTip(mirrorTip_, context, option, link, tip, title, "images/wireless/wireless_mirror_tip.svg");
}

void WirelessPopupWindowUtil::showExtendCastModeTipOverlay(QWidget* context, QWidget* option, const LayerLink& link,
                                                           const std::string& tip, const std::string& title) {
  showTip(extendTip_, context, option, link, tip, title, "images/wireless/wireless_extend_tip.svg");
}
