#pragma once
// The rezizodivi tool bar's menus: float pages under the one name
// "conf_white_board_menu", opened next to the tool bar, whose choices go
// back to the tool-bar window as its state-sync message.
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_state_change_notifier.h"

class GlobalFloatingPanelRoutes;

class RezizOdiviToolBarMenu {
 public:
  static constexpr char kPage[] = "conf_white_board_menu";
  // The menu's size for the item, the view type and the language.
  static QSizeF menuSize(RezizOdiviItemType item, RezizOdiviViewType view, bool isEnglish);
  // Centred under the pointer, above the tool bar, or below it when above
  // would not clear the screen's top.
  static QRectF menuFrame(QSizeF size, QRectF toolBar, QPointF mouse, QRectF screen);
};

// Three or one clear entries, two or one save entries, by the view type.
std::vector<std::pair<std::string, RezizOdiviToolBarAction>> rezizodiviClearEntries(RezizOdiviViewType view);
std::vector<std::pair<std::string, RezizOdiviToolBarAction>> rezizodiviSaveEntries(RezizOdiviViewType view);

// The permission menu's four switches, sent whole with each flip.
class RezizOdiviMenuPermission : public QWidget {
 public:
  explicit RezizOdiviMenuPermission(const nlohmann::ordered_json& arguments, QWidget* parent = nullptr);
  bool allowAdd = false;
  bool allowModify = false;
  bool allowDisplay = false;
  bool recognize = false;
  // Flips entry 0 to 3 (add, modify, names, recognition), sends and redraws.
  void toggle(int entry);
};

void addRezizOdiviMenuFloatPage(GlobalFloatingPanelRoutes& routes);
