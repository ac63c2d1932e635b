#pragma once
// What the dev host answers the work-status window beyond the window
// requests (which the multi-window service applies): "show_time_selector"
// (there is no native selector here: the end time offered, or an hour from
// now rounded to the half hour when it lies in the past) and
// "did_set_work_status"; the "work_status/…" configuration; and the status
// data of "/WorkStatusPage" opened without any, taken from the scripted
// service's state with the emoji catalogue of the app's own pictures.
#include <nlohmann/json.hpp>
#include <string>

#include "app/services/host_api/host_api_records.h"
#include "platform/host/engine_id.h"

namespace service {
class DynamicConfig;
class ScenarioWorld;
}  // namespace service

namespace devhost {

class DevHost;
class HostApiService;

class WorkStatusEvents {
 public:
  static constexpr char kPagePath[] = "/WorkStatusPage";

  WorkStatusEvents(DevHost& host, HostApiService& api, service::DynamicConfig& config);
  ~WorkStatusEvents();

  // `page` with the status data added when it is "/WorkStatusPage" without "data".
  std::string pageWithData(const std::string& page) const;
  // The status data object: the service's statuses (none without a scripted
  // world) and the emoji catalogue.
  static nlohmann::ordered_json statusData(const service::ScenarioWorld* world);
  // The host message that hands a window the current status data.
  static NA2FrontMessage updateMessage(const service::ScenarioWorld* world);

  static nlohmann::ordered_json emojiCatalogue();
  static void addConfiguration(service::DynamicConfig& config);

 private:
  DevHost& host_;
  HostApiService& api_;
  service::ScenarioWorld* world_;
};

}  // namespace devhost
