#pragma once
// The host tooltip requests a test's views sent, in order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services/testing/host_api_script.h"

// "show_tooltip {json}" or "hide_tooltip"; every one must go without a message type.
inline std::vector<std::string> sentTooltipRequests(const app_testing::HostApiScript& host) {
  std::vector<std::string> out;
  for (const auto& m : host.sentMessages()) {
    if (m.event != "show_tooltip" && m.event != "hide_tooltip") continue;
    EXPECT_FALSE(m.msgType.has_value());
    out.push_back(*m.event +
                  (m.params ? " " + nlohmann::ordered_json::parse(*m.params).dump() : ""));
  }
  return out;
}
