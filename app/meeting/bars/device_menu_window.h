#pragma once
// What the float menus of the devices, the share settings and the meeting's
// management share: the anchor they were opened at, and the width of a
// grouped menu from its texts.
#include <QPointF>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/meeting/bars/float_menu_args.h"
#include "app/meeting/bars/float_menu_page.h"
#include "app/meeting/extras/menu/conf_menu_data.h"

// "originX", "originY" (required, numbers or their texts) and "arrowEdge"
// (bottom when absent); anything else fails with FloatMenuArgsError.
struct FloatMenuAnchor {
  QPointF origin;
  ArrowEdge arrowEdge = ArrowEdge::bottom;
  static FloatMenuAnchor fromArgs(const nlohmann::ordered_json& args);
};

// Title + 56 (and 30 for a tag), each group title + 24, each row + 56 cut at
// 280 (the row then shows its text as a tooltip); at least 60. Marks the
// rows it cuts.
double deviceMenuWidth(ConfMenuData& data);

// A base of the device menus: loads its data once, shows it in the grouped
// panel, places itself centred on its anchor and closes after a choice.
class DeviceMenuPage : public FloatMenuPage {
 public:
  DeviceMenuPage(const nlohmann::ordered_json& args, const char* logTag, QWidget* parent);
  const FloatMenuAnchor& anchor() const { return anchor_; }
  const std::optional<ConfMenuData>& menuData() const { return menuData_; }

 protected:
  // Shows the data; none (it failed to load) leaves an invisible empty box
  // that asks for no frame.
  void showMenu(std::optional<ConfMenuData> data);
  virtual void onItemTap(const ConfMenuItem& item) = 0;
  virtual void onTitleTap() {}
  // The conference map for the settings window.
  std::optional<nlohmann::ordered_json> params_;
  const char* logTag_;

 private:
  FloatMenuAnchor anchor_;
  std::optional<ConfMenuData> menuData_;
};

// Closes the float page the menu runs in.
void closeFloatMenu();
