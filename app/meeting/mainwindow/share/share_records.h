#pragma once
// The small records the share bars pass between the main meeting engine, the
// host and the more-share menu: the knowledge-share web view's button
// states, its page actions and the zoom state of a shown screen share.
#include <nlohmann/json.hpp>
#include <optional>

#include "app/meeting/model/data/enum_traits.h"

MEETING_ENUM(LUMShareButton, lumShareButtonBack, lUMShareButtonFollow);
MEETING_ENUM(LumShareAction, followAction, backActon, refreshPage);

struct LUMShareButtonState {
  LUMShareButton button = LUMShareButton::lumShareButtonBack;
  bool enable = false;

  // Starts from back, not enabled; takes "button" when it is an integer and
  // "enable" when it is a bool. An integer naming no button is a
  // MeetingRangeError.
  static LUMShareButtonState fromJson(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
  bool operator==(const LUMShareButtonState&) const = default;
};

struct ShareScreenScaleState {
  bool canZoomIn = true;
  bool canZoomOut = true;
  bool canResetScale = false;

  // The three bools; a key that is missing or not a bool keeps its default.
  static ShareScreenScaleState fromJson(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
  bool operator==(const ShareScreenScaleState&) const = default;
};

// {"lum_share_action": position}.
nlohmann::ordered_json lumShareActionJson(LumShareAction action);
