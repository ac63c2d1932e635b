/*
 * Shows the user's own network quality as an icon that follows the toolbar notifier. Construction
 * builds the icon from the current quality and subscribes; each later notification reads the
 * quality again and rebuilds the same icon state in place.
 */
#include "app/meeting/content/zelk_conf_net_status_widget.h"

#include <QPointer>

#include "app/meeting/bars/meeting_icons.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/shell/controls/hover_tip_widget.h"

namespace {

// Turns a quality into the full icon description, so the first build and each refresh cannot drift
// apart.
HoverTipImage look(const MemberNetworkQuality& quality, double margin,
                   std::function<void(QRectF)> onClick) {
  const NetworkLook l = networkLook(quality);
  const QString base = QStringLiteral("images/meeting/basic/") + l.name;
  HoverTipImage image;
  image.normalImage = base + ".svg";
  // Only pressing changes the picture; hovering shows the tooltip alone.
  image.downImage = base + "_h.svg";
  image.tips = QString::fromStdString(l.tip);
  image.hasPadding = margin > 0;
  image.padding = margin;
  image.width = image.height = ZelkConfNetStatusWidget::kIconSize;
  image.onTap = std::move(onClick);
  return image;
}

}  // namespace

ZelkConfNetStatusWidget::ZelkConfNetStatusWidget(
    std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar, std::function<void(QRectF)> onClick,
    bool hasMargin, double margin, QWidget* parent)
    : QWidget(parent),
      toolBar_(std::move(toolBar)),
      onClick_(std::move(onClick)),
      margin_(hasMargin ? margin : 0) {
  // The margin counts on both sides: 16 with a margin of 4 gives a 24 pixel square.
  const int side = static_cast<int>(kIconSize + 2 * margin_);
  setFixedSize(side, side);
  icon_ = look(toolBar_->selfNetworkQuality(), margin_, onClick_).createState(this);
  icon_->setGeometry(0, 0, side, side);
  // The listener is not removed on destruction, so it checks first. The token expires with this
  // class's members, before the QWidget base clears the QPointer.
  toolBar_->addListener([alive = std::weak_ptr<bool>(alive_), self = QPointer(this)] {
    if (!alive.expired() && self) self->refresh();
  });
}

ZelkConfNetStatusWidget::~ZelkConfNetStatusWidget() = default;

void ZelkConfNetStatusWidget::refresh() {
  // The callback is passed as a copy, so onClick_ stays usable for the next refresh.
  icon_->rebuild(look(toolBar_->selfNetworkQuality(), margin_, onClick_));
}
