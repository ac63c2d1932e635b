/*
 * Turns a menu's JSON arguments into an anchor, works out the width its texts need and puts the
 * built menu into the page. The constructor of DeviceMenuPage fixes the placement from the anchor;
 * a later showMenu() measures the data, builds the menu and hands it to setBody(), which leads to
 * the placing. Taps come back through the page's virtual handlers.
 */
#include "app/meeting/bars/device_menu_window.h"

#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>

#include "app/meeting/ai/conf_sub_title_menu_widget.h"
#include "app/meeting/bars/conf_stand_menu_widget.h"
#include "app/meeting/bars/float_menu_args.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

double textWidth(const std::string& text, double size) {
  return QFontMetricsF(baseTextStyle(size).font).horizontalAdvance(QString::fromStdString(text));
}

QCoro::Task<> closePage() { co_await DesktopChannelManager::instance().closeGlobalFloatPage(); }

}  // namespace

void closeFloatMenu() { engine::detach(closePage()); }

FloatMenuAnchor FloatMenuAnchor::fromArgs(const nlohmann::ordered_json& args) {
  namespace a = float_menu_args;
  FloatMenuAnchor anchor;
  anchor.origin = QPointF(a::requiredNumber(args, "originX", a::EmptyText::fails),
                          a::requiredNumber(args, "originY", a::EmptyText::fails));
  anchor.arrowEdge = a::arrowEdge(args);
  return anchor;
}

double deviceMenuWidth(ConfMenuData& data) {
  double w = textWidth(data.title, 13) + 56 + (data.tag.empty() ? 0 : 30);
  w = std::max(w, 60.0);
  for (auto& group : data.groups) {
    w = std::max(w, textWidth(group.title, 12) + 24);
    for (auto& item : group.items) {
      // A text 300 wide asks for 356, so the row is cut to 280 and marked; one of exactly 224
      // gives 280 and stays unmarked.
      double rw = textWidth(item.desc, 13) + 56;
      if (rw > 280) {
        item.showToolTip = true;
        rw = 280;
      }
      w = std::max(w, rw);
    }
  }
  return w;
}

DeviceMenuPage::DeviceMenuPage(const nlohmann::ordered_json& args, const char* logTag,
                               QWidget* parent)
    : FloatMenuPage(nullptr, parent),
      logTag_(logTag),
      anchor_(FloatMenuAnchor::fromArgs(args)) {
  setPlacement(centredOn(anchor_.origin, anchor_.arrowEdge));
  params_ = float_menu_args::object(args, "params");
}

void DeviceMenuPage::showMenu(std::optional<ConfMenuData> data) {
  menuData_ = std::move(data);
  if (!menuData_) {
    // Without data the menu is an empty box that asks for no frame.
    setBody(nullptr);
    return;
  }
  ConfSubTitleMenuWidget menu;
  // Has to come before the copy on the next line: deviceMenuWidth() sets showToolTip in menuData_,
  // and a copy taken earlier would lack the marks.
  menu.width = deviceMenuWidth(*menuData_);
  menu.menuData = *menuData_;
  menu.hoverColor = kMenuHover;
  menu.backgroundColor = kMenuBackground;
  menu.arrowEdge = anchor_.arrowEdge;
  // The callbacks hold the page weakly, so a tap that arrives after its destruction does nothing.
  QPointer<DeviceMenuPage> self(this);
  menu.onItemTap = [self](const ConfMenuItem& item) {
    if (self) self->onItemTap(item);
  };
  menu.onTitleTap = [self] {
    if (self) self->onTitleTap();
  };
  setBody(menu.build());
}
