#include "platform/host/called_window_events.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/host/called_reply_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/held_windows.h"
#include "platform/host/meeting_scenarios.h"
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
// The world's weekly meeting, which the user is invited to.
constexpr int64_t kWorldMeeting = 880001;
// An encrypted meeting that 李华 opens for the scenario: his client holds
// its key and gives it to the user's when asked.
constexpr int64_t kWorldSecretMeeting = 880002;
constexpr const char* kWorldSecretScript =
    "meeting 880002 安全评审 en=Security_review creator=10003 id=600123457 "
    "members=10001,10002,10003 video encrypt\n"
    "join 880002 10003 plat=win\n";

// The world's colleague who rings a made-up call, and the first of those
// called with the user.
constexpr int64_t kMadeUpInviter = 10005;
constexpr int64_t kFirstMadeUpCallee = 10006;

// A member as the ringing message names them: by the name the world gives
// them in the window's language.
Json memberOf(const service::ScenarioWorld* world, int64_t uid, const std::string& lang) {
  const service::WorldUser* user = world ? world->user(uid) : nullptr;
  return Json{{"uid", uid},
              {"display_name", personName(world, uid, lang)},
              {"plat", user ? user->plat : std::string("mac")}};
}

// The title of the world's weekly meeting in `lang`.
std::string weeklyMeetingName(const service::ScenarioWorld* world, const std::string& lang) {
  const service::WorldConference* meeting = world ? world->conference(kWorldMeeting) : nullptr;
  return meeting ? meeting->nameIn(lang) : std::string();
}

// The world's colleague kMadeUpInviter hosts; the user and `others` more of
// the world's colleagues are called.
Json conferenceMessage(const service::ScenarioWorld* world, int others, bool meeting,
                       const std::string& lang) {
  Json members = Json::array();
  Json inviter = memberOf(world, kMadeUpInviter, lang);
  inviter["is_host"] = true;
  members.push_back(inviter);
  members.push_back(memberOf(world, kSelf, lang));
  for (int i = 0; i < others; ++i) members.push_back(memberOf(world, kFirstMadeUpCallee + i, lang));
  return Json{{"conf_info",
               {{"cid", 880001},
                {"conf_name", meeting ? weeklyMeetingName(world, lang) : ""},
                {"is_meeting", meeting},
                {"encrypt", true},
                {"inviter",
                 {{"uid", kMadeUpInviter}, {"display_name", inviter.at("display_name")}}}}},
              {"members", members}};
}

// What the host does once the window has been rung: tap its accept button,
// ask it to decline as the window's close button would, or tell it that it
// was closed.
enum class Then { nothing, accept, hostDecline, closed };

// Long enough for the window to take the call before the next step.
constexpr int kSettleMs = 800;
// How long the decline may take to reach the reject-reply window.
constexpr int kDeclineCeilingMs = 15000;
constexpr const char* kReplyPage = "ConfCalledReplyWindow";

// The scenario's context lives only while it sets up: the steps keep the
// host's parts it names.
struct Parts {
  DevHost* host;
  HostApiService* api;
  WindowEvents* windows;
  MultiWindowService* multiWindows;
  service::ScenarioWorld* world;
};

Parts partsOf(ScenarioContext& c) {
  return Parts{&c.host, &c.hostApi, &c.windows, c.multiWindows, c.world};
}

void later(const Parts& parts, int ms, std::function<void()> step) {
  QTimer::singleShot(ms, parts.windows, std::move(step));
}

// The picture is the one of the window the scenario ends in: the others it
// opened are held, and whatever is still open of them when it ends is
// closed without a picture. The main meeting engine closes the incoming-call
// window itself once it has taken the answer; an incoming-call window still
// open then is reported.
struct Windows {
  EngineId called = 0;
  EngineId main = 0;
  EngineId reply = 0;
};

// Ends in the main meeting window once it is in `cid`.
void endInMainWindow(Parts parts, std::shared_ptr<Windows> seen, int64_t cid) {
  whenJoined(parts.windows, parts.world, cid, [parts, seen] {
    later(parts, kJoinedSettleMs, [parts, seen] {
      closeHeld(*parts.host, seen->called, "incoming-call window");
      release(*parts.host, seen->main);
    });
  });
}

void afterRing(Parts parts, std::shared_ptr<Windows> seen, Then then) {
  later(parts, kSettleMs, [parts, seen, then] {
    const EngineId engine = seen->called;
    if (then == Then::accept) {
      auto input = std::make_shared<WindowInput>(*parts.host);
      input->tap(engine, "CalledAccept", [input](bool tapped) {
        if (!tapped) std::fprintf(stderr, "velacord-host: no accept button to tap\n");
      });
      return;
    }
    if (then == Then::hostDecline) {
      parts.api->toFrontMessage(engine, NA2FrontMessage{"conf_called_reject", std::nullopt});
      later(parts, kDeclineCeilingMs, [parts, seen] {
        if (seen->reply) return;
        std::fprintf(stderr, "velacord-host: the decline opened no reject-reply window\n");
        closeHeld(*parts.host, seen->main);
        release(*parts.host, seen->called);
      });
      return;
    }
    // Closed: the window only stops the main engine's ring and its own ring
    // time-out; it stays as it was until the host takes it away.
    auto stopped = std::make_shared<bool>(false);
    QObject::connect(parts.windows, &WindowEvents::relayRequested, parts.windows,
                     [engine, stopped](qint64 from, const QString& command) {
                       if (from == engine && command == QLatin1String("stop_ring")) *stopped = true;
                     });
    parts.api->toFrontMessage(engine, NA2FrontMessage{"window_closed", std::nullopt});
    later(parts, kSettleMs, [parts, seen, stopped] {
      std::fprintf(stderr, "velacord-host: the incoming-call window %s the ring\n",
                   *stopped ? "stopped" : "did not stop");
      closeHeld(*parts.host, seen->main);
      release(*parts.host, seen->called);
    });
  });
}

// The incoming-call window's scenarios: the call it rings with (the
// inviter, the user and `others` colleagues, a meeting or a call) and what
// the host does then.
struct CalledScenario {
  const char* name;
  const char* description;
  int others;
  bool meeting;
  Then then;
  // The world's conference an answer goes to, and the script that opens it
  // when the world lacks it.
  int64_t worldCid = kWorldMeeting;
  const char* worldScript = nullptr;
};

const CalledScenario kCalledScenarios[] = {
    {"called-window-2", "incoming-call window (--page CalledMainWindow): a two-party call", 0,
     false, Then::nothing},
    {"called-window-3", "incoming-call window (--page CalledMainWindow): a call of three", 1, false,
     Then::nothing},
    {"called-window-13", "incoming-call window (--page CalledMainWindow): a call of thirteen", 11,
     false, Then::nothing},
    {"called-window-meeting",
     "incoming-call window (--page CalledMainWindow): a meeting invitation", 2, true,
     Then::nothing},
    {"called-window-accept",
     "incoming-call window (--page CalledMainWindow): the world's weekly meeting rings and is "
     "accepted, so the host starts the main meeting window, which joins: the picture is of that "
     "window in the meeting",
     2, true, Then::accept},
    {"called-window-accept-encrypted",
     "incoming-call window (--page CalledMainWindow): as called-window-accept, with an encrypted "
     "meeting 李华 opened: the main meeting window asks the members for the meeting's key, his "
     "client seals it for the user's certificate, and the window joins with it: the picture is "
     "of that window in the meeting",
     2, true, Then::accept, kWorldSecretMeeting, kWorldSecretScript},
    {"called-window-host-decline",
     "incoming-call window (--page CalledMainWindow): the world's weekly meeting rings and the "
     "host's close button declines it (\"conf_called_reject\"); the main meeting window declines "
     "it with the service and opens the reject-reply window where the incoming-call window "
     "stood: the picture is of that window",
     2, true, Then::hostDecline},
    {"called-window-closed",
     "incoming-call window (--page CalledMainWindow): a meeting invitation whose window the host "
     "reports closed (\"window_closed\"): the window asks the main meeting engine to stop the "
     "ring and cancels its ring time-out, declining nothing, so it shows the invitation as "
     "before (the log says whether the ring stop was sent)",
     2, true, Then::closed},
};

// An answer reaches the world, so the window then rings with the world's
// meeting as the service announces it; without a world, or only shown,
// with a call of the scenario's size.
std::string ringingMessage(const CalledScenario& scenario, const service::ScenarioWorld* world,
                           const std::string& lang) {
  if (scenario.then == Then::accept || scenario.then == Then::hostDecline) {
    if (world) {
      if (auto message = worldCallMessage(*world, scenario.worldCid, lang)) return *message;
    }
    std::fprintf(stderr, "velacord-host: %s needs the scenario world\n", scenario.name);
  }
  return conferenceMessage(world, scenario.others, scenario.meeting, lang).dump();
}

void ringWith(ScenarioContext& c, const CalledScenario& scenario) {
  const Then then = scenario.then;
  if (c.world && scenario.worldScript && !c.world->conference(scenario.worldCid)) {
    try {
      c.world->run(scenario.worldScript);
    } catch (const service::ScenarioError& e) {
      std::fprintf(stderr, "velacord-host: the world cannot open the meeting: %s\n", e.what());
    }
  }
  const int64_t cid = scenario.worldCid;
  if (then == Then::nothing) playSideWindow(c, kPage, kFrame);
  const Parts parts = partsOf(c);
  auto seen = std::make_shared<Windows>();
  QObject::connect(&c.windows, &WindowEvents::pageReady, &c.windows,
                   [parts, seen, scenario = &scenario, then, cid](qint64 engine,
                                                                  const QString& ready) {
    if (then != Then::nothing && ready == QString::fromLatin1(kMainMeetingPage) && !seen->main) {
      seen->main = engine;
      hold(*parts.host, engine);
      if (then == Then::accept) endInMainWindow(parts, seen, cid);
      if (then == Then::hostDecline) afterRing(parts, seen, then);
      return;
    }
    if (then == Then::hostDecline && ready.startsWith(QString::fromLatin1(kReplyPage)) &&
        !seen->reply) {
      seen->reply = engine;
      hold(*parts.host, engine);
      // The reply window closes with the main meeting window that opened
      // it, so that one goes once the picture is there. The incoming-call
      // window was rung by the host, not by the main engine, which
      // therefore does not close it.
      QObject::connect(parts.host, &DevHost::engineGone, parts.windows,
                       [parts, seen](qint64 gone) {
                         if (gone == seen->reply) closeHeld(*parts.host, seen->main);
                       });
      later(parts, kSettleMs, [parts, seen] {
        closeHeld(*parts.host, seen->called);
        release(*parts.host, seen->reply);
      });
      return;
    }
    if (seen->called || !ready.startsWith(QString::fromLatin1(kPage))) return;
    seen->called = engine;
    if (then != Then::nothing) {
      hold(*parts.host, engine);
      if (parts.multiWindows && parts.multiWindows->window(engine))
        parts.multiWindows->placeHostWindow(engine, kFrame, true);
    }
    const EngineLink* rung = parts.host->engine(engine);
    const std::string message =
        ringingMessage(*scenario, parts.world, rung ? rung->info().lang : std::string("zh"));
    parts.api->toFrontMessage(engine, NA2FrontMessage{"conf_called_change", message});
    if (then == Then::nothing) return;
    // A decline goes to the main meeting engine, which rings the user on a
    // real client: it runs before the window declines.
    if (then == Then::hostDecline) {
      const EngineLink* link = parts.host->engine(engine);
      parts.host->openWindow(kMainMeetingPage, link ? link->info().lang : std::string("zh"));
      return;
    }
    afterRing(parts, seen, then);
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
  const Parts parts = partsOf(c);
  auto seen = std::make_shared<Windows>();
  auto answered = std::make_shared<bool>(false);
  QObject::connect(&c.windows, &WindowEvents::pageReady, &c.windows,
                   [=](qint64 engine, const QString& ready) {
    if (ready == QString::fromLatin1(kMainMeetingPage) && !seen->main) {
      seen->main = engine;
      // Accepted, the call ends in this window.
      if (then == Then::accept) hold(*parts.host, engine);
      try {
        world->run("call " + std::to_string(kWorldCall) + " 10002 " + std::to_string(kSelf) +
                   " video");
      } catch (const service::ScenarioError& e) {
        std::fprintf(stderr, "velacord-host: the world cannot ring the user: %s\n", e.what());
      }
    } else if (ready.startsWith(QString::fromLatin1(kPage)) && seen->main && !*answered) {
      *answered = true;
      seen->called = engine;
      if (then != Then::accept) return;
      hold(*parts.host, engine);
      afterRing(parts, seen, then);
      endInMainWindow(parts, seen, kWorldCall);
    }
  });
}

}  // namespace

std::optional<std::string> worldCallMessage(const service::ScenarioWorld& world, int64_t cid,
                                            const std::string& lang) {
  const service::WorldConference* conf = world.conference(cid);
  if (!conf) return std::nullopt;
  auto nameOf = [&world, &lang](int64_t uid) {
    const service::WorldUser* user = world.user(uid);
    return user ? user->nameIn(lang) : std::string();
  };
  Json members = Json::array();
  for (const auto& m : conf->members) {
    const service::WorldUser* user = world.user(m.uid);
    members.push_back(Json{{"uid", m.uid},
                           {"display_name", nameOf(m.uid)},
                           {"is_host", m.uid == conf->creator},
                           {"plat", user ? user->plat : std::string("mac")}});
  }
  const Json message{{"conf_info",
                      {{"cid", conf->cid},
                       {"opposite_id", conf->id},
                       {"conf_name", conf->nameIn(lang)},
                       {"is_meeting", conf->meeting},
                       {"encrypt", conf->encrypt},
                       {"media_type", std::to_string(conf->mediaType)},
                       {"inviter",
                        {{"uid", conf->creator}, {"display_name", nameOf(conf->creator)}}}}},
                     {"members", members}};
  return message.dump();
}

std::optional<std::string> calledWindowMessage(const std::string& scenario,
                                               const service::ScenarioWorld* world,
                                               const std::string& lang) {
  for (const auto& called : kCalledScenarios)
    if (scenario == called.name) return ringingMessage(called, world, lang);
  return std::nullopt;
}

void addCalledWindowScenarios(HostScenarios& scenarios) {
  const ScenarioState kRinging{{"CalledAccept"}, "the incoming-call window ringing"};
  for (const auto& called : kCalledScenarios) {
    scenarios.add({called.name, called.description,
                   [&called](ScenarioContext& c) { ringWith(c, called); },
                   called.then == Then::accept ? inTheMeeting()
                   : called.then == Then::hostDecline
                       ? ScenarioState{{"ZelkReplyItem.0"}, "the reject-reply window"}
                       : kRinging});
  }
  scenarios.add({"incoming-call",
                 "main meeting window (--page /ConfMainWindow): 王小明 calls the user, the host "
                 "opens the incoming-call window and rings it with the call",
                 [](ScenarioContext& c) { ringFromWorld(c, Then::nothing); },
                 kRinging});
  scenarios.add({"incoming-call-accept",
                 "main meeting window (--page /ConfMainWindow): as incoming-call, and the call "
                 "is accepted in the incoming-call window: the picture is of the main meeting "
                 "window in the call",
                 [](ScenarioContext& c) { ringFromWorld(c, Then::accept); },
                 inTheMeeting("the main meeting window in the call")});
}

}  // namespace devhost
