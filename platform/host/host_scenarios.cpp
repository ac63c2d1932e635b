/*
 * Keeps the registry of named scenarios and the name lookups their set-ups share.
 * registerHostScenarios lets each area add its scenarios to one HostScenarios, which refuses
 * incomplete or repeated ones. After that the host looks them up by name or lists them, and a
 * scenario's pages are read out of its description.
 */
#include "platform/host/host_scenarios.h"

#include <algorithm>
#include <string_view>

#include "platform/host/aigc_main_window_scenarios.h"
#include "platform/host/aigc_scenarios.h"
#include "platform/host/called_reply_events.h"
#include "platform/host/called_window_events.h"
#include "platform/host/card_scenarios.h"
#include "platform/host/casting_scenarios.h"
#include "platform/host/chat_window_scenarios.h"
#include "platform/host/gallery_scenarios.h"
#include "platform/host/im_scenarios.h"
#include "platform/host/main_window_scenarios.h"
#include "platform/host/meeting_reminder_events.h"
#include "platform/host/meeting_scenarios.h"
#include "platform/host/network_check_scenarios.h"
#include "platform/host/prepare_window_events.h"
#include "platform/host/setting_window_events.h"
#include "platform/host/smart_device_scenarios.h"
#include "platform/host/tool_bar_scenarios.h"
#include "platform/host/work_status_scenarios.h"
#include "platform/service/scenario_world.h"

namespace devhost {

std::string colleagueNickname(const service::ScenarioWorld* world, int64_t uid) {
  // The world is asked for the user first, so an unknown uid ends in the fallback, as does a known
  // user with an empty name.
  const std::string name = world && world->user(uid) ? world->nameOf(uid) : std::string();
  return name.empty() ? "Colleague" : name;
}

std::string personName(const service::ScenarioWorld* world, int64_t uid, const std::string& lang) {
  const service::WorldUser* user = world ? world->user(uid) : nullptr;
  return user ? user->nameIn(lang) : std::to_string(uid);
}

std::string personName(const service::ScenarioWorld* world, int64_t uid) {
  return world ? world->nameOf(uid) : std::to_string(uid);
}

// Scans for each "--page " and cuts the path at the first query, fragment, quote, space or
// punctuation mark. "--page '/room?id=1', then --page /room" gives "/room" once: the opening quote
// is skipped, "?" ends the first path and the second is a duplicate.
std::vector<std::string> HostScenario::pages() const {
  static constexpr std::string_view kPage = "--page ";
  std::vector<std::string> paths;
  for (size_t at = description.find(kPage); at != std::string::npos;
       at = description.find(kPage, at)) {
    at += kPage.size();
    if (at < description.size() && description[at] == '\'') ++at;
    const size_t end = description.find_first_of("?#' ),;", at);
    std::string path = description.substr(at, end == std::string::npos ? end : end - at);
    if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end())
      paths.push_back(std::move(path));
  }
  return paths;
}

void HostScenarios::add(HostScenario scenario) {
  if (scenario.name.empty() || !scenario.setUp)
    throw ScenarioRegistrationError("a scenario needs a name and a set-up");
  // Copied before the move, since the map key and the error message below both need the name. On a
  // duplicate, emplace leaves the first scenario in place.
  const std::string name = scenario.name;
  if (!byName_.emplace(name, std::move(scenario)).second)
    throw ScenarioRegistrationError("scenario '" + name + "' is registered twice");
}

// The pointer leads into the map, whose nodes stay put when more scenarios are added, so it holds
// as long as the registry lives.
const HostScenario* HostScenarios::find(const std::string& name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &it->second;
}

std::vector<const HostScenario*> HostScenarios::all() const {
  std::vector<const HostScenario*> list;
  list.reserve(byName_.size());
  for (const auto& [name, scenario] : byName_) list.push_back(&scenario);
  return list;
}

// One line per area that has scenarios.
void registerHostScenarios(HostScenarios& scenarios) {
  addWorkStatusScenarios(scenarios);
  addCardScenarios(scenarios);
  addMeetingScenarios(scenarios);
  addGalleryScenarios(scenarios);
  addMainWindowScenarios(scenarios);
  addToolBarScenarios(scenarios);
  addSmartDeviceScenarios(scenarios);
  addCastingScenarios(scenarios);
  addImScenarios(scenarios);
  addCalledReplyScenarios(scenarios);
  addPrepareWindowScenarios(scenarios);
  addCalledWindowScenarios(scenarios);
  addSettingWindowScenarios(scenarios);
  addChatWindowScenarios(scenarios);
  addAigcScenarios(scenarios);
  addAigcMainWindowScenarios(scenarios);
  addMeetingReminderScenarios(scenarios);
  addNetworkCheckScenarios(scenarios);
}

}  // namespace devhost
