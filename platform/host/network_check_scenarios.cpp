/*
 * Plays the meeting engine's part towards the network-check window. Each scenario runs play with a
 * Feed: play sets the scripted reachability, waits for the window to show, places it and sends it
 * the calls of networkCheckFeed as from its parent. The status is one static value behind
 * scriptedNetworkReachability, which play writes and the handler of installNetworkReachability
 * reads, so the answer the window asks for and the states it is fed agree.
 */
#include "platform/host/network_check_scenarios.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
constexpr char kPage[] = "ConfNetworkEnvCheckMainPage";
// One outcome to play. Reachability is answered as the number it is, but the feed takes it as
// online or not: 0 is offline, any other value online.
struct Feed {
  bool qualityGood;
  int64_t reachability;
};

// Where the meeting engine puts the window, at its mode's size.
WindowFrame placement(bool simple) {
  // Dereferenced unchecked, so openingFrame must know the page in both modes.
  return *MultiWindowService::openingFrame(
      simple ? "ConfNetworkEnvCheckMainPage?isSimpleMode=true" : "ConfNetworkEnvCheckMainPage",
      "zh");
}

void feed(MultiWindowService& windows, EngineId engine, const Feed& how) {
  for (const auto& [method, arguments] : networkCheckFeed(how.qualityGood, how.reachability != 0))
    windows.callFromParent(engine, method, arguments);
}

void play(ScenarioContext& c, Feed how) {
  // Set before the window shows, so that its first request already gets this scenario's status. It
  // replaces what the environment gave.
  scriptedNetworkReachability() = how.reachability;
  MultiWindowService* windows = c.multiWindows;
  if (!windows) return;
  auto input = std::make_shared<WindowInput>(c.host);
  // Shared because the slot captures by value: the flag must outlast play and keep its change
  // between signals. Only the first matching window is fed.
  auto seen = std::make_shared<bool>(false);
  WindowEvents* events = &c.windows;
  QObject::connect(events, &WindowEvents::windowShown, events,
                   [=](qint64 engine, const QString& page) {
                     if (*seen || !page.startsWith(QString::fromLatin1(kPage))) return;
                     *seen = true;
                     input->send(engine, "hold");
                     // The ready page is named without its query; the window keeps it.
                     if (const HostWindow* window = windows->window(engine)) {
                       // The mode comes from the kept page: "?isSimpleMode=true" gives the simple
                       // size, "=false" or no query the full one.
                       const bool simple =
                           window->page.find("isSimpleMode=true") != std::string::npos;
                       windows->placeHostWindow(engine, placement(simple), true);
                     }
                     feed(*windows, engine, how);
                     // Held until fed; the scenario's state holds the picture from then on.
                     QTimer::singleShot(0, events,
                                        [input, engine] { input->send(engine, "release"); });
                   });
}

}  // namespace

// Quality sets only "net_quality"; online sets the three state flags together. So (false, false)
// gives "bad" and three times false.
std::vector<std::pair<std::string, EncodableMap>> networkCheckFeed(bool qualityGood, bool online) {
  const auto flag = [](const char* key, bool value) {
    return EncodableMap{{EncodableValue(key), EncodableValue(value)}};
  };
  // Offline, the client is logged out of its core connection, and neither
  // the voice engine nor the media server is reached.
  return {{"conf_info", EncodableMap{{EncodableValue("cid"), EncodableValue("8800123")},
                                     {EncodableValue("meeting_source"), EncodableValue("-1")},
                                     {EncodableValue("front"), EncodableValue("1")},
                                     {EncodableValue("anonymous"), EncodableValue("0")},
                                     {EncodableValue("mediaStatus"), EncodableValue("")}}},
          {"net_quality", EncodableMap{{EncodableValue("netQuality"),
                                        EncodableValue(qualityGood ? "good" : "bad")}}},
          {"qecore_state", flag("qecoreState", online)},
          {"tekl_sdk_regist_state", flag("onRegistState", online)},
          {"media_server_state", flag("mediaServerState", online)}};
}

std::optional<int64_t> reachabilityStatusOf(const std::string& text) {
  // Needed because strtoll reads an empty text as 0 and stops at its end, which would pass the
  // check below as offline.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be the number: "3" gives 3, "3x" and "3 " give none.
  if (*end != '\0') return std::nullopt;
  return static_cast<int64_t>(value);
}

int64_t& scriptedNetworkReachability() {
  // The environment is read once, at the first call; later writes through the reference stay for
  // the rest of the process.
  static int64_t status = [] {
    const char* given = std::getenv("VELACORD_NETWORK_REACHABILITY");
    if (!given) return int64_t{1};
    if (const auto status = reachabilityStatusOf(given)) return *status;
    std::fprintf(stderr,
                 "velacord-host: VELACORD_NETWORK_REACHABILITY '%s' is no integer; answering 1\n",
                 given);
    return int64_t{1};
  }();
  return status;
}

void installNetworkReachability(HostApiService& api) {
  api.setEventHandler("network_reachability_status",
                      [](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        // Read at each request, so a scenario started after the install still
                        // takes effect.
                        done(EncodableValue(scriptedNetworkReachability()), std::nullopt);
                      });
}

void addNetworkCheckScenarios(HostScenarios& scenarios) {
  scenarios.add({"netcheck-checking",
                 "network-check window (--page 'ConfNetworkEnvCheckMainPage?isSimpleMode=…') "
                 "as its check starts",
                 [](ScenarioContext& c) { play(c, Feed{true, 1}); },
                 {{"NetCheckExitButton"}, "the check running"}});
  // Fed just as netcheck-checking is; the two differ in the state they name, before and after the
  // check has ended.
  scenarios.add({"netcheck-stable",
                 "network-check window (--page 'ConfNetworkEnvCheckMainPage?isSimpleMode=…') "
                 "after a check that found everything normal",
                 [](ScenarioContext& c) { play(c, Feed{true, 1}); },
                 {{"NetCheckPassedRetryButton"}, "the check ended, everything normal"}});
  // Quality is "bad", the three flags are false and the reachability request is answered with 0.
  scenarios.add({"netcheck-abnormal",
                 "network-check window (--page 'ConfNetworkEnvCheckMainPage?isSimpleMode=…') "
                 "after a check without a network and with a bad quality",
                 [](ScenarioContext& c) { play(c, Feed{false, 0}); },
                 {{"NetCheckUploadButton"}, "the check ended with faults found"}});
}

}  // namespace devhost
