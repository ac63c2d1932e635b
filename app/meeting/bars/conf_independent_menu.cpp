/*
 * Works out where a menu goes on the screen and asks the host to open it as a float page.
 * showCommonMenu() awaits the window's frame, the mouse position if there is no anchor, and the
 * screen's frame, then sends everything in one JSON object. showRightMenu() makes the same request
 * without arrow or anchor, and mouseInMenuWindow() reports back to the page's parent.
 */
#include "app/meeting/bars/conf_independent_menu.h"

#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Nobody waits for it: a host that refuses it fails it as the engine's uncaught error.
QCoro::Task<> tellOpener(bool inside) {
  std::string method = "float_page_mouse_inout";
  Json param{{"inside", inside}};
  co_await DesktopChannelManager::instance().callFloatPageParentMethod(std::move(method),
                                                                       std::move(param));
}

}  // namespace

QCoro::Task<void> ConfIndependentMenu::showCommonMenu(Json menuItems, std::string tag,
                                                      CommonMenuOptions options) {
  auto& channel = DesktopChannelManager::instance();
  QRectF view = co_await channel.getViewFrameOnScreen();
  const QRectF& anchor = options.widgetRect;
  QPointF point = anchor.topLeft();
  if (anchor.width() == 0 && anchor.height() == 0) {
    // The mouse is already on the screen's coordinates.
    point = co_await channel.getMouseLocation();
    // An empty frame makes the additions below add zero.
    view = QRectF();
  }
  // With the frame at (100, 50) and an anchor at (20, 30) sized 40 by 22, x is 120 plus hOffset. y
  // is 80, the anchor's top, for ArrowEdge::bottom and 102, its lower edge, for the others.
  const double originX = view.left() + point.x() + options.hOffset;
  const double originY = view.top() + point.y() +
                         (options.arrowEdge == ArrowEdge::bottom ? 0 : anchor.height());
  const QRectF screen = co_await channel.getFrameOfScreen();
  const double maxHeight =
      options.arrowEdge == ArrowEdge::bottom ? originY - 40 : screen.height();
  Json param = Json::object();
  param["arrowEdge"] = static_cast<int>(options.arrowEdge);
  param["origin"] = Json{{"x", originX}, {"y", originY}};
  param["maxHeight"] = maxHeight;
  param["menuWidth"] = -1.0;
  param["tag"] = tag;
  param["menuItems"] = std::move(menuItems);
  // Unlike origin, this stays in the opener's window coordinates, except that a point taken from
  // the mouse is in screen coordinates and has no size.
  param["parentRect"] = rectToMap(QRectF(point, anchor.size()));
  param["isAdjustArrow"] = options.isAdjustArrow;
  param["screenRect"] = rectToMap(screen);
  // Without params the key is sent as null rather than left out.
  param["params"] = options.params ? *options.params : Json();
  FloatPageOptions show;
  show.show = false;
  co_await channel.showGlobalFloatPage(
      kPage, std::move(param),
      QRectF(view.left() + point.x(), view.top() + point.y(), 1, 1), std::move(show));
}

QCoro::Task<void> ConfIndependentMenu::showRightMenu(Json menuItems, std::string tag) {
  CommonMenuOptions options;
  options.arrowEdge = ArrowEdge::none;
  co_await showCommonMenu(std::move(menuItems), std::move(tag), std::move(options));
}

void ConfIndependentMenu::mouseInMenuWindow(bool inside) { engine::detach(tellOpener(inside)); }
