#pragma once
// Opening the common meeting menu as a float page beside a control of the
// opening window, and the float menus' report of the pointer to the opener.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/shell/controls/arrow_edge.h"

struct CommonMenuOptions {
  ArrowEdge arrowEdge = ArrowEdge::bottom;
  double hOffset = 0;
  bool isAdjustArrow = false;
  std::optional<nlohmann::ordered_json> params;
  // The anchor in the opener's window; empty: at the mouse.
  QRectF widgetRect;
};

class ConfIndependentMenu {
 public:
  static constexpr const char* kPage = "common_conf_menu";

  // Asks the host for the page with the origin the arrow points at, the
  // largest height and the entries; returns once the request is sent (or
  // dropped by the re-open rule).
  static QCoro::Task<void> showCommonMenu(nlohmann::ordered_json menuItems, std::string tag,
                                          CommonMenuOptions options = {});
  // A context menu at the mouse.
  static QCoro::Task<void> showRightMenu(nlohmann::ordered_json menuItems, std::string tag);
  // Tells the opener whether the pointer is in its menu.
  static void mouseInMenuWindow(bool inside);
};
