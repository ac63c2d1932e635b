#pragma once
// The member context menu of the main meeting window: where it was opened
// and its entries as the menu window receives them.
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"

// Where a member menu was opened; the index travels in the menu's value map.
enum class MemberMenuSource { memberList = 0, videoList, masterView, memberListRight, searchList };
// What a menu on a member's video tile was opened on.
enum class VideoMenuTargetType { video, content };

struct TempMenuItem {
  std::string desc;
  std::string tag;
  bool isSeparator = false;
  bool enable = true;

  // A divider between entries: no text, no action, not enabled.
  static TempMenuItem getSeparatorItem() { return {"", "", true, false}; }
  bool operator==(const TempMenuItem&) const = default;
};

inline constexpr char kMemberMenuTag[] = "member_menu";

// A menu window's click: the menu's tag, the entry's tag and value map.
struct ConfMenuItemClickEvent {
  std::string tag;
  std::string menuTag;
  Json menuValue;
};
// The rename page's answer: {"newName": text}.
struct ConfMemberRenameEvent {
  Json value;
};

// The entries in order, a separator as {"type": 1}, every other entry with
// the one value map of the menu.
Json memberMenuData(const std::vector<TempMenuItem>& items, const Json& value);
