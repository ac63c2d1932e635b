#pragma once
// The user's status data as the host sends it, with the window's route and
// with every "update_work_status": the online state, the statuses, the
// current one and the emoji catalogue.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/workstatus/work_status_info_item.h"

struct WorkStatusData {
  std::optional<int64_t> source;
  std::string onlineStatus = "1";
  // Sorted.
  WorkStatusItemList items;
  // Marked isChoiced; none for a missing or empty "choicedItem".
  WorkStatusItemPtr choicedItem;
  nlohmann::ordered_json statusIcons = nlohmann::ordered_json::object();

  // A value of the wrong type is a WorkStatusDataError.
  static WorkStatusData fromJson(const nlohmann::ordered_json& object);
};
