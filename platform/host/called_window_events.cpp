#include "platform/host/called_window_events.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/host/called_reply_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/meeting_window_commands.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kPage = "CalledMainWindow";
constexpr WindowFrame kFrame{1500, 120, 360, 240};
// The dev host's own user is the one being called.
constexpr int64_t kSelf = 10001;
// The call the world's 王小明 makes to the user.
constexpr int64_t kWorldCall = 700900;

const char* const kNames[] = {"林乔", "Anna Schmidt", "王小明", "Ben Carter", "李雪",
                              "Chloé Martin", "赵一鸣", "David Kim", "孙悦", "Eva Novak",
                              "周杰", "Farid Haddad", "吴桐"};

// The inviter 2001 hosts; the user and `others` more colleagues are called.
Json conferenceMessage(int others, bool meeting) {
  Json members = Json::array();
  members.push_back(Json{{"uid", 2001}, {"display_name", kNames[0]}, {"is_host", true}, {"plat", "mac"}});
  members.push_back(Json{{"uid", kSelf}, {"display_name", "Velacord Developer"}, {"plat", "mac"}});
  for (int i = 0; i < others; ++i) {
    members.push_back(Json{{"uid", 2002 + i}, {"display_name", kNames[1 + i % 12]}, {"plat", "mac"}});
  }
  return Json{{"conf_info",
               {{"cid", 880001},
                {"conf_name", meeting ? "项目周会 Weekly sync" : ""},
                {"is_meeting", meeting},
                {"encrypt", true},
                {"inviter", {{"uid", 2001}, {"display_name", kNames[0]}}}}},
              {"members", members}};
}

// What the host does once the window has been rung: tap its accept button,
// ask it to decline as the window's close button would, or tell it that it
// was closed.
enum class Then { nothing, accept, hostDecline, closed };

// Long enough for the window to take the call before the next step.
constexpr int kSettleMs = 800;

// The scenario's context lives only while it sets up: the steps keep the
// host's parts it names.
struct Parts {
  DevHost* host;
  HostApiService* api;
  WindowEvents* windows;
};

void afterRing(Parts parts, EngineId engine, Then then) {
  if (then == Then::nothing) return;
  QTimer::singleShot(kSettleMs, parts.windows, [parts, engine, then] {
    if (then == Then::accept) {
      auto input = std::make_shared<WindowInput>(*parts.host);
      input->tap(engine, "CalledAccept", [input](bool tapped) {
        if (!tapped) std::fprintf(stderr, "velacord-host: no accept button to tap\n");
      });
      return;
    }
    parts.api->toFrontMessage(
        engine, NA2FrontMessage{then == Then::closed ? "window_closed" : "conf_called_reject",
                                std::nullopt});
  });
}

void ringWith(ScenarioContext& c, int others, bool meeting, Then then = Then::nothing) {
  playSideWindow(c, kPage, kFrame);
  const Parts parts{&c.host, &c.hostApi, &c.windows};
  auto sent = std::make_shared<bool>(false);
  QObject::connect(&c.windows, &WindowEvents::pageReady, &c.windows,
                   [=](qint64 engine, const QString& ready) {
    if (*sent || !ready.startsWith(QString::fromLatin1(kPage))) return;
    *sent = true;
    parts.api->toFrontMessage(engine, NA2FrontMessage{"conf_called_change",
                                                      conferenceMessage(others, meeting).dump()});
    afterRing(parts, engine, then);
  });
}

// The world rings the user once the main meeting engine is up, as a
// colleague's call would: the engine announces it, and the host opens the
// incoming-call window and rings it with that call.
void ringFromWorld(ScenarioContext& c, Then then) {
  service::ScenarioWorld* world = c.world;
  if (!world) {
    std::fprintf(stderr, "velacord-host: incoming-call needs the scenario world\n");
    return;
  }
  const Parts parts{&c.host, &c.hostApi, &c.windows};
  auto rung = std::make_shared<bool>(false);
  auto answered = std::make_shared<bool>(false);
  QObject::connect(&c.windows, &WindowEvents::pageReady, &c.windows,
                   [=](qint64 engine, const QString& ready) {
    if (ready == QString::fromLatin1(kMainMeetingPage) && !*rung) {
      *rung = true;
      try {
        world->run("call " + std::to_string(kWorldCall) + " 10002 " + std::to_string(kSelf) +
                   " video");
      } catch (const service::ScenarioError& e) {
        std::fprintf(stderr, "velacord-host: the world cannot ring the user: %s\n", e.what());
      }
    } else if (ready.startsWith(QString::fromLatin1(kPage)) && *rung && !*answered) {
      *answered = true;
      afterRing(parts, engine, then);
    }
  });
}

}  // namespace

void addCalledWindowScenarios(HostScenarios& scenarios) {
  scenarios.add({"called-window-2", "incoming-call window (--page CalledMainWindow): a two-party call",
                 [](ScenarioContext& c) { ringWith(c, 0, false); }});
  scenarios.add({"called-window-3",
                 "incoming-call window (--page CalledMainWindow): a call of three",
                 [](ScenarioContext& c) { ringWith(c, 1, false); }});
  scenarios.add({"called-window-13",
                 "incoming-call window (--page CalledMainWindow): a call of thirteen",
                 [](ScenarioContext& c) { ringWith(c, 11, false); }});
  scenarios.add({"called-window-meeting",
                 "incoming-call window (--page CalledMainWindow): a meeting invitation",
                 [](ScenarioContext& c) { ringWith(c, 2, true); }});
  scenarios.add({"called-window-accept",
                 "incoming-call window (--page CalledMainWindow): the world's weekly meeting "
                 "rings and is accepted, so the host starts the main meeting engine, which joins",
                 [](ScenarioContext& c) { ringWith(c, 2, true, Then::accept); }});
  scenarios.add({"called-window-host-decline",
                 "incoming-call window (--page CalledMainWindow): a meeting invitation that the "
                 "host's close button declines (\"conf_called_reject\")",
                 [](ScenarioContext& c) { ringWith(c, 2, true, Then::hostDecline); }});
  scenarios.add({"called-window-closed",
                 "incoming-call window (--page CalledMainWindow): a meeting invitation whose "
                 "window the host reports closed (\"window_closed\"): the ring stops",
                 [](ScenarioContext& c) { ringWith(c, 2, true, Then::closed); }});
  scenarios.add({"incoming-call",
                 "main meeting window (--page /ConfMainWindow): 王小明 calls the user, the host "
                 "opens the incoming-call window and rings it with the call",
                 [](ScenarioContext& c) { ringFromWorld(c, Then::nothing); }});
  scenarios.add({"incoming-call-accept",
                 "main meeting window (--page /ConfMainWindow): as incoming-call, and the call "
                 "is accepted in the incoming-call window",
                 [](ScenarioContext& c) { ringFromWorld(c, Then::accept); }});
}

}  // namespace devhost
