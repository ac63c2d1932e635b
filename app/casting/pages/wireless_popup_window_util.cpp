#include "app/casting/pages/wireless_popup_window_util.h"

#include "app/shell/controls/layer_link.h"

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
  content->move(anchor.offsetIn(window).toPoint());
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
