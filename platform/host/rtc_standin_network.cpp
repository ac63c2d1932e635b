// The RTC stand-in's connections to the servers it is given, as the real
// engine reports them: to its signalling server once the client has
// registered, to its media server once a call connects. The engine reports
// each connection to the app ("onNetworkStatus"), and the host hands the
// app the engine's addresses and their statuses
// ("zelk_tekl_sdk_network_status_update").
#include "platform/host/rtc_standin.h"

namespace devhost {

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// The engine's kinds of server and the status of a working connection.
constexpr int64_t kSignalServer = 0;
constexpr int64_t kAudioServer = 1;
constexpr int64_t kVideoServer = 2;
constexpr int64_t kConnected = 0;

EncodableList texts(const std::vector<std::string>& values) {
  EncodableList out;
  for (const auto& v : values) out.push_back(EncodableValue(v));
  return out;
}

}  // namespace

void RtcStandin::connectSignal(EngineId id) {
  const std::vector<std::string>& signal =
      servers_.quicUrls.empty() ? servers_.wssUrls : servers_.quicUrls;
  if (signal.empty()) return;
  serverConnected(id, kSignalServer, signal.front());
}

void RtcStandin::connectMedia(EngineId id) {
  if (servers_.mediaUrl.empty()) return;
  serverConnected(id, kAudioServer, servers_.mediaUrl);
  serverConnected(id, kVideoServer, servers_.mediaUrl);
}

void RtcStandin::serverConnected(EngineId id, int64_t serverType, const std::string& url) {
  Engine* e = find(id);
  if (!e) return;
  // Only a change is reported: a connection that stands is not made again.
  const std::pair<std::string, int64_t> link{url, kConnected};
  if (auto known = e->network.find(serverType); known != e->network.end() && known->second == link)
    return;
  e->network[serverType] = link;
  later(id, kRtcEngineChannel, "onNetworkStatus",
        EncodableMap{{"status", kConnected}, {"serverType", serverType}, {"serverUrl", url}});
  networkUpdate(id);
}

void RtcStandin::networkUpdate(EngineId id) {
  Engine* e = find(id);
  if (!e) return;
  EncodableList status;
  for (const auto& [type, link] : e->network) {
    status.push_back(EncodableMap{
        {"serverType", type}, {"status", link.second}, {"serverUrl", link.first}});
  }
  const EncodableMap update{{"wss_url", texts(servers_.wssUrls)},
                            {"quic_url", texts(servers_.quicUrls)},
                            {"status", std::move(status)}};
  toFront(id, EncodableList{EncodableValue("zelk_tekl_sdk_network_status_update"),
                            EncodableValue(update)});
}

}  // namespace devhost
