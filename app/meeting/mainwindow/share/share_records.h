#pragma once
// The small records the share bars pass between the main meeting engine, the
// host and the more-share menu: the knowledge-share web view's button
// states, its page actions, the zoom state of a shown screen share and the
// placement of the more-share menu.
#include <nlohmann/json.hpp>
#include <optional>

#include "app/meeting/model/data/enum_traits.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/shell/controls/arrow_edge.h"

MEETING_ENUM(LUMShareButton, lumShareButtonBack, lUMShareButtonFollow);
MEETING_ENUM(LumShareAction, followAction, backActon, refreshPage);

struct LUMShareButtonState {
  LUMShareButton button = LUMShareButton::lumShareButtonBack;
  bool enable = false;

  // Starts from back, not enabled, and reads each key that is given:
  // MeetingTypeError when "button" is no integer or "enable" no bool,
  // MeetingRangeError when the integer names no button.
  static LUMShareButtonState fromJson(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
  bool operator==(const LUMShareButtonState&) const = default;
};

struct ShareScreenScaleState {
  bool canZoomIn = true;
  bool canZoomOut = true;
  bool canResetScale = false;

  // The three bools, all required: MeetingTypeError when one is missing or
  // not a bool.
  static ShareScreenScaleState fromJson(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
  bool operator==(const ShareScreenScaleState&) const = default;
};

// {"lum_share_action": position}.
nlohmann::ordered_json lumShareActionJson(LumShareAction action);

// The parameters of the more-share menu's float page.
struct ConfMoreShareParams {
  double originX = 0;
  double originY = 0;
  ArrowEdge arrowEdge = ArrowEdge::bottom;
  std::optional<ZelkMeetingForceMasterType> forceMasterType;
  ShareScreenScaleState shareScreenScaleState;
  std::optional<LUMShareButtonState> lumShareButtonState;

  // The origin is a number or a decimal number's text; MeetingTypeError when
  // either is absent or neither. Absent keys give bottom, none, the default
  // zoom state and back, not enabled; a "forceMasterType" integer naming no
  // type reads as none. A value of another kind fails (MeetingTypeError), as
  // does an "arrowEdge" naming no edge (MeetingRangeError); a nested state
  // that is present is read by its fromJson.
  static ConfMoreShareParams fromJson(const nlohmann::ordered_json& map);
  // Keys in a fixed order; a missing type or button state is left out.
  nlohmann::ordered_json toJson() const;
  bool operator==(const ConfMoreShareParams&) const = default;
};
