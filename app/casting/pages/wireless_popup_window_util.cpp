#include "app/casting/pages/wireless_popup_window_util.h"

#include <QEvent>
#include <functional>

#include "app/casting/pages/cast_mode_widgets.h"
#include "app/shell/controls/layer_link.h"

namespace {
// The tip's height and the margin it keeps from the window's edge.
constexpr int kTipHeight = 200;
constexpr int kTipMargin = 20;
constexpr int kTipGap = 5;
// How far the search results rise over the anchor's point.
constexpr int kSearchResultRise = 6;

// Keeps a pop-up at its place by the anchor while the anchor or any of its
// parents below the window moves or resizes (a scrolled room list, a scene
// that grows as rooms are found).
class AnchorFollower : public QObject {
 public:
  using Place = std::function<void(QWidget* popup, const LayerLink& anchor)>;
  AnchorFollower(QWidget* popup, const LayerLink& anchor, Place place)
      : QObject(popup), popup_(popup), anchor_(anchor), place_(std::move(place)) {
    QWidget* window = popup->parentWidget();
    for (QWidget* w = anchor_.leader(); w && w != window; w = w->parentWidget()) w->installEventFilter(this);
    place_(popup_, anchor_);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && anchor_.hasLeader())
      place_(popup_, anchor_);
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* popup_;
  LayerLink anchor_;
  Place place_;
};

// The search results' top centre on the anchor's point, 6 px higher.
void placeSearchResult(QWidget* popup, const LayerLink& anchor) {
  const QPointF point = anchor.offsetIn(popup->parentWidget());
  popup->move(qRound(point.x() - popup->width() / 2.0), qRound(point.y()) - kSearchResultRise);
}

// A tip opening below: its top centre 5 px under the icon's bottom centre;
// opening above: its bottom centre 5 px over the icon's top centre.
AnchorFollower::Place placeTip(bool below) {
  return [below](QWidget* popup, const LayerLink& anchor) {
    QWidget* icon = anchor.leader();
    const QPoint iconTop = icon->mapTo(popup->parentWidget(), QPoint(icon->width() / 2, 0));
    const int x = iconTop.x() - popup->width() / 2;
    popup->move(x, below ? iconTop.y() + icon->height() + kTipGap : iconTop.y() - kTipGap - popup->height());
  };
}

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
  new AnchorFollower(content, anchor, placeSearchResult);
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
  LayerLink icon;
  icon.setLeader(link.leader());
  new AnchorFollower(popup, icon, placeTip(below));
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
