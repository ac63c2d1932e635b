#pragma once
// NXCastNetworkTool: where the casting firm's services live, two small ids,
// and the monitoring report of pushed media addresses. Every role has a
// default base address (a deployment setting, see CastServiceSettings); a
// stored service list overrides it. The stored records live in the standard
// user defaults: the service list under "MVTolmKit_serviceList" (a dictionary
// with "url_list", entries {"name", "url"}) and the account under
// "MVTolmKit_account" ("tid", "token"); both are read afresh at every use.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "casting/session/cast_error.h"
#include "platform/dispatch/queue.h"

namespace casting {

// Deployment settings of the casting service.
struct CastServiceSettings {
  std::optional<std::string> appId;  // the application's identifier with the service
  std::map<std::string, std::string> defaults;  // role key -> base address
  std::string imHost;                           // push_interface's default
  std::string reportColumnOrder = "73625140";   // shared with the report service
  std::string reachabilityHost;  // the host the network monitor probes; none: not reachable
};

struct MVMonitorAction {
  uint64_t type = 0;
  std::string monitorURLString;
  static MVMonitorAction monitorActionWithType(uint64_t type, std::string url) {
    return {type, std::move(url)};
  }
};

class NXCastNetworkTool {
 public:
  static void setSettings(CastServiceSettings settings);
  static CastServiceSettings settings();
  static std::optional<std::string> appId();

  static std::optional<std::string> getUrlStringWithKey(const std::string& key);
  static std::optional<std::string> userapi_interface();
  static std::optional<std::string> switch_interface();
  static std::optional<std::string> videoparse_interface();
  static std::optional<std::string> report_interface();
  static std::optional<std::string> gslb_interface();
  static std::optional<std::string> ad_interface();
  static std::optional<std::string> adengine_interface();
  static std::optional<std::string> devicemgr_interface();
  static std::optional<std::string> imdns_interface();
  static std::optional<std::string> push_interface();

  static int64_t getTid();
  static std::optional<std::string> getToken();
  static void setUserId(const std::optional<std::string>& userId);
  static std::optional<std::string> getUserId();
  // Medium date and short time in Beijing time, e.g. "Mar 5, 2024, 2:07 PM".
  static std::string timestampSwitchTime(int64_t secondsSince1970);

  // Posts the monitoring report to gslb_interface + "/Monitor3rd" with a
  // 20 s time-out. `done` runs with nullopt on success (status 200), or the
  // error; it does not run when the report could not be serialised, or when
  // a JSON answer carries no "status".
  static void setMonitorActionWithU(const std::optional<std::string>& u, int64_t protocol,
                                    const std::optional<std::string>& url,
                                    const std::optional<std::string>& sessionId,
                                    const std::optional<std::string>& urlId,
                                    const std::vector<MVMonitorAction>& monitors,
                                    std::function<void(std::optional<LinkError>)> done,
                                    dispatch::Queue* queue = nullptr);
  // The JSON body of that report.
  static std::optional<std::string> monitorReportBody(const std::optional<std::string>& u,
                                                      int64_t protocol,
                                                      const std::optional<std::string>& url,
                                                      const std::optional<std::string>& sessionId,
                                                      const std::optional<std::string>& urlId,
                                                      const std::vector<MVMonitorAction>& monitors);
};

}  // namespace casting
