#pragma once
// The network-check window as the dev host plays it: the host's answer to
// "network_reachability_status" is scriptable (VELACORD_NETWORK_REACHABILITY,
// an integer: 0 offline, 1 to 4 online; 1 when unset), and the scenarios
// stand in for the meeting engine that feeds the window
// (--page 'ConfNetworkEnvCheckMainPage?isSimpleMode=true' or '=false').
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels/encodable_value.h"

namespace devhost {

class HostApiService;
class HostScenarios;

// The status a text gives; none for a text that is no integer.
std::optional<int64_t> reachabilityStatusOf(const std::string& text);
// The status the host answers now; starts from the setting.
int64_t& scriptedNetworkReachability();
// Answers "network_reachability_status" with the scripted status.
void installNetworkReachability(HostApiService& api);

// What the meeting engine sends the window a second after opening it, in
// order: method and arguments.
std::vector<std::pair<std::string, channels::EncodableMap>> networkCheckFeed(bool qualityGood,
                                                                            bool online);

// netcheck-checking, netcheck-stable and netcheck-abnormal.
void addNetworkCheckScenarios(HostScenarios& scenarios);

}  // namespace devhost
