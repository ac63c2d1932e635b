#pragma once
// The page "common_conf_menu": the common meeting menu in its own float
// window, placed beside the anchor its opener named, acting on the rows it
// knows and sending every other choice back to the opener.
#include <QPointF>
#include <QRectF>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/bars/conf_menu_item.h"
#include "app/meeting/bars/float_menu_page.h"

class CommonConfMenuWindow : public FloatMenuPage {
 public:
  static constexpr const char* kLogTag = "ConfIndependentMenu";

  // Raises ConfMenuItemFormatError for a row of the wrong kinds.
  explicit CommonConfMenuWindow(nlohmann::ordered_json params, QWidget* parent = nullptr);

  const QPointF& origin() const { return origin_; }
  ArrowEdge arrowEdge() const { return arrowEdge_; }
  double menuWidth() const { return menuWidth_; }
  double maxHeight() const { return maxHeight_; }
  int arrowOffset() const { return arrowOffset_; }
  const std::string& tag() const { return tag_; }
  const std::vector<ConfMenuEntry>& entries() const { return entries_; }

  // The width of -1: the widest row text at 13, at least 50, and 34 more.
  static double measuredWidth(const nlohmann::ordered_json& menuItems);
  // The arrow's shift for a menu wanted at `left` on a screen starting at
  // `visibleLeft`: what it lies left of that, in whole pixels.
  void calibrateArrowOffset(double left, double visibleLeft);
  // Whether the window acted on the row itself.
  bool _clickMenuItem(const ConfMenuItem& item);

 private:
  void _initData();
  void build();
  void onItemTap(const ConfMenuItem& item);
  static QCoro::Task<QRectF> placeMenu(QPointer<CommonConfMenuWindow> page, QSize size);

  nlohmann::ordered_json params_;
  QPointF origin_;
  std::vector<ConfMenuEntry> entries_;
  ArrowEdge arrowEdge_ = ArrowEdge::bottom;
  std::optional<nlohmann::ordered_json> parentRect_;
  double menuWidth_ = 100;
  double maxHeight_;
  std::string tag_;
  int arrowOffset_ = 0;
  std::optional<nlohmann::ordered_json> callerParams_;
};
