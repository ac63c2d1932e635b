#pragma once
// The content of a grouped meeting menu: its groups of rows, and the title
// command at its bottom with an optional tag.
#include <string>
#include <vector>

#include "app/meeting/bars/conf_menu_item.h"

struct ConfMenuData {
  // One group of rows. It lives inside the menu data because the card
  // engine's records already hold another GroupItem.
  struct GroupItem {
    // Empty: the group has no header.
    std::string title;
    std::vector<ConfMenuItem> items;
    // A divider follows the group.
    bool divider = false;
  };

  std::vector<GroupItem> groups;
  // Empty: no title command.
  std::string title;
  // Empty: no tag after the title.
  std::string tag;
};
