#pragma once
// The join-mid-way guide over the AI-notes button: what was said before the
// user joined, as the AI minutes summed it up.
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/model_json.h"

struct ConfJoinMidWayGuide {
  // The AI-minutes join-mid-way item the guide belongs to; guides are the
  // same only for the same item, not for an equal copy.
  std::shared_ptr<const Json> item;
  std::optional<std::string> topic;
  // How many other topics came before.
  std::string recentText;
  // The names of the item's related users.
  std::optional<std::string> userNames;

  bool sameAs(const ConfJoinMidWayGuide& other) const {
    return item == other.item && topic == other.topic && recentText == other.recentText &&
           userNames == other.userNames;
  }
};
