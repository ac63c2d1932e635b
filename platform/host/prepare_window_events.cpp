/*
 * Plays the host's side of the prepare window: it builds the route the window starts with, answers
 * its buttons and supplies scenarios that show it or press enter. launchRoute() turns a short page
 * with a mode into a full route carrying the meeting and user as JSON, and conferenceToJoin()
 * reads the conference id back out of such a route. The enter scenario uses that id to decide
 * whether to wait for the main meeting window or to keep the prepare window's picture. Device
 * states are kept per engine, and changes reach the window as "conf_prepare_change".
 */
#include "platform/host/prepare_window_events.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/host/called_reply_events.h"
#include "platform/host/dev_host.h"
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
// Must equal the part of a route before '?' for launchRoute() and conferenceToJoin() to act on it;
// pressEnter() matches it as a prefix of the ready page.
constexpr const char* kPage = "ConfPreparePage";
constexpr WindowFrame kFrame{720, 360, 480, 360};
// Long enough for the window to draw what a step changed.
constexpr int kSettleMs = 800;
// How long the host may take to start the main meeting window after the
// enter button.
constexpr int kMainWindowCeilingMs = 20000;

// The world's weekly meeting, which two colleagues have joined.
constexpr int64_t kWeeklyMeeting = 880001;

// The world's people `uids` as the window lists them ("members" and
// "memberListText"), by their names in the world's language; by their uids
// without a world.
Json invitees(const service::ScenarioWorld* world, std::initializer_list<int64_t> uids) {
  // Selects the separator between names: a comma and a space in English, otherwise "、", which is
  // also used without a world.
  const bool en = world && world->language() == "en";
  Json members = Json::array();
  std::string text;
  for (int64_t uid : uids) {
    const std::string name = personName(world, uid);
    members.push_back({{"uid", uid}, {"name", name}});
    text += (text.empty() ? "" : en ? ", " : "、") + name;
  }
  return Json{{"members", members}, {"memberListText", text}};
}

// What the host knows of the meeting the window is for, by mode.
Json meetingInfoFor(int mode, const service::ScenarioWorld* world) {
  // Mode 1 gets these three values and nothing more; modes 0 and 2 add theirs below.
  Json info{{"mode", mode}, {"micState", true}, {"cameraState", false}};
  if (mode == 0) {
    info["encrypt"] = true;
    const Json invited = invitees(world, {10002, 10003});
    info["members"] = invited["members"];
    info["memberListText"] = invited["memberListText"];
  } else if (mode == 2) {
    const service::WorldConference* meeting = world ? world->conference(kWeeklyMeeting) : nullptr;
    // The id is set even when the world lacks this meeting, so a mode 2 route always has a
    // conference for conferenceToJoin() to find.
    info["cid"] = kWeeklyMeeting;
    info["opposite_id"] = meeting ? meeting->id : 600123456;
    info["conf_name"] = meeting ? meeting->nameIn(world->language()) : "";
    info["is_meeting"] = true;
    info["cameraState"] = true;
  }
  return info;
}

// Unset fields become 0, an empty string or false, so every key is present with its own type.
Json currentUserJson() {
  const User user = developmentUser();
  return Json{{"imid", user.imid.value_or(0)},
              {"account", user.account.value_or("")},
              {"displayName", user.displayName.value_or("")},
              {"nickName", user.nickName.value_or("")},
              {"staffName", user.staffName.value_or("")},
              {"corpId", user.corpId.value_or(0)},
              {"isAnonymous", user.isAnonymous.value_or(false)}};
}

// Percent-encoding keeps any '&', '=' or '%' inside the JSON from being read as part of the query.
// The result is plain ASCII, so fromLatin1 loses nothing.
QString encoded(const Json& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value.dump())));
}

// The change holds only the keys its caller updates: the two device states after a button, or the
// member list and its text after a pick.
void answerChange(HostApiService& api, EngineId engine, const Json& change) {
  api.toFrontMessage(engine, NA2FrontMessage{"conf_prepare_change", change.dump()});
}

}  // namespace

// Every pick yields the same two people, in the shape the mode 0 route uses for its first
// invitees.
Json PrepareWindowEvents::pickedMembers(const service::ScenarioWorld* world) {
  return invitees(world, {10005, 10006});
}

PrepareWindowEvents::PrepareWindowEvents(HostApiService& api, const service::ScenarioWorld* world) {
  HostApiService* service = &api;
  api.setEventHandler("conf_button_click", [this, service](EngineId engine,
                                                           const Front2NAMessage& message,
                                                           HostApiService::Completion done) {
    done(channels::EncodableValue(), std::nullopt);
    const Json params = Json::parse(message.params.value_or(""), nullptr, false);
    if (!params.is_object() || !params.contains("button") || !params["button"].is_number_integer())
      return;
    // The first click from an engine creates its entry with the default states, so each window
    // toggles its own devices.
    Devices& d = devices_[engine];
    const int button = params["button"].get<int>();
    if (button == 0) {
      d.mic = !d.mic;
    } else if (button == 2) {
      d.camera = !d.camera;
    } else {
      return;
    }
    // Both states are sent although only one was toggled. A button other than 0 or 2 has already
    // returned without a message.
    answerChange(*service, engine, Json{{"micState", d.mic}, {"cameraState", d.camera}});
  });
  api.setEventHandler("conf_prepare_select_member", [service, world](
                                                         EngineId engine, const Front2NAMessage&,
                                                         HostApiService::Completion done) {
    done(channels::EncodableValue(), std::nullopt);
    answerChange(*service, engine, pickedMembers(world));
  });
}

// Gives back other pages, routes that already carry meetingInfo and unusable modes unchanged.
// "ConfPreparePage?mode=2" becomes a route whose meetingInfo has cid 880001, while a bare
// "ConfPreparePage" counts as mode 0.
std::string PrepareWindowEvents::launchRoute(const std::string& page,
                                             const service::ScenarioWorld* world) {
  const size_t question = page.find('?');
  if (page.substr(0, question) != kPage) return page;
  const QUrlQuery query(
      QString::fromStdString(question == std::string::npos ? "" : page.substr(question + 1)));
  if (query.hasQueryItem(QStringLiteral("meetingInfo"))) return page;
  const QString modeText = query.queryItemValue(QStringLiteral("mode"));
  // Starts true only for an absent or empty mode, where toInt() is not called to set it; for "1x"
  // toInt() sets it false and the page is refused.
  bool isNumber = modeText.isEmpty();
  const int mode = modeText.isEmpty() ? 0 : modeText.toInt(&isNumber);
  if (!isNumber || mode < 0 || mode > 2) {
    std::fprintf(stderr, "velacord-host: %s: the prepare window's mode is 0, 1 or 2\n",
                 page.c_str());
    return page;
  }
  return std::string(kPage) + "?meetingInfo=" + encoded(meetingInfoFor(mode, world)).toStdString() +
         "&currentUser=" + encoded(currentUserJson()).toStdString();
}

// Gives the positive integer cid inside the route's meetingInfo. A mode 0 or 1 route from
// launchRoute() has none, so it yields nothing, as does JSON that does not parse.
std::optional<int64_t> PrepareWindowEvents::conferenceToJoin(const std::string& route) {
  const size_t question = route.find('?');
  if (route.substr(0, question) != kPage || question == std::string::npos) return std::nullopt;
  const QUrlQuery query(QString::fromStdString(route.substr(question + 1)));
  // Full decoding undoes encoded(), without which the text would not parse as JSON.
  const QString text = query.queryItemValue(QStringLiteral("meetingInfo"), QUrl::FullyDecoded);
  const Json info = Json::parse(text.toStdString(), nullptr, false);
  if (!info.is_object() || !info.contains("cid") || !info["cid"].is_number_integer())
    return std::nullopt;
  const int64_t cid = info["cid"].get<int64_t>();
  if (cid <= 0) return std::nullopt;
  return cid;
}

namespace {

// The enter button pressed. Joining a known meeting, the scenario ends in the
// main meeting window once it is in: that window and the prepare window are
// held, and the prepare window is closed without a picture. A new meeting
// closes the prepare window itself, so its picture is the main window's.
void pressEnter(ScenarioContext& c) {
  struct Seen {
    EngineId prepare = 0;
    EngineId main = 0;
    std::optional<int64_t> cid;
  };
  // The callbacks run after this function has returned, so they copy these pointers instead of
  // using c, and share a single Seen through its shared pointer.
  DevHost* host = &c.host;
  WindowEvents* windows = &c.windows;
  MultiWindowService* multiWindows = c.multiWindows;
  const service::ScenarioWorld* world = c.world;
  auto seen = std::make_shared<Seen>();
  auto input = std::make_shared<WindowInput>(*host);
  QObject::connect(windows, &WindowEvents::pageReady, windows,
                   [=](qint64 engine, const QString& ready) {
    // The main window counts only after a prepare window with a conference to join, and only once,
    // since seen->main is then set.
    if (seen->prepare && seen->cid && !seen->main &&
        ready == QString::fromLatin1(kMainMeetingPage)) {
      seen->main = engine;
      hold(*host, engine);
      whenJoined(windows, world, *seen->cid, [=] {
        QTimer::singleShot(kJoinedSettleMs, windows, [=] {
          closeHeld(*host, seen->prepare);
          release(*host, seen->main);
        });
      });
      return;
    }
    // Only the first prepare window is played; later pages fall through here without effect.
    if (seen->prepare || !ready.startsWith(QString::fromLatin1(kPage))) return;
    seen->prepare = engine;
    const EngineLink* link = host->engine(engine);
    // The id comes from the route the engine was started with, so it is known before the button is
    // pressed.
    seen->cid = link ? PrepareWindowEvents::conferenceToJoin(link->info().page) : std::nullopt;
    hold(*host, engine);
    if (multiWindows && multiWindows->window(engine))
      multiWindows->placeHostWindow(engine, kFrame, true);
    // The tap waits 800 ms so that the window can draw at its new frame first.
    QTimer::singleShot(kSettleMs, windows, [=] {
      input->tap(engine, "ConfPrepareEnter", [=](bool tapped) {
        if (!tapped) std::fprintf(stderr, "velacord-host: no ConfPrepareEnter to tap\n");
        // Nothing to join, or the button did not start it: the prepare
        // window keeps the picture.
        if (!seen->cid || !tapped) {
          QTimer::singleShot(kSettleMs, windows, [=] { release(*host, engine); });
          return;
        }
        // If the main window has not come within 20 seconds, the prepare window is released so
        // that the scenario can still end. Once seen->main is set this timer does nothing, and the
        // join path above closes the prepare window.
        QTimer::singleShot(kMainWindowCeilingMs, windows, [=] {
          if (seen->main) return;
          reportStateNeverCame("the main meeting window the enter button opens");
          release(*host, engine);
        });
      });
    });
  });
}

}  // namespace

// The first scenario only shows the window at its frame; the second presses enter and expects the
// main meeting window as its picture.
void addPrepareWindowScenarios(HostScenarios& scenarios) {
  scenarios.add({"prepare-window",
                 "prepare window (--page ConfPreparePage?meetingInfo=…): at its 480 x 360, the "
                 "host's devices and invitees answered",
                 [](ScenarioContext& c) { playSideWindow(c, kPage, kFrame); },
                 {{"ConfPrepareEnter", "ConfPrepareVolume", "ConfPrepareInvitees"},
                  "the prepare window with the host's volume and the invitees"}});
  scenarios.add({"prepare-window-enter",
                 "prepare window (--page ConfPreparePage?mode=0|2): the enter button pressed, so "
                 "the host has the main meeting engine start or join the meeting: the picture is "
                 "of the main meeting window in it",
                 [](ScenarioContext& c) { pressEnter(c); },
                 inTheMeeting("the main meeting window the enter button opens")});
}

}  // namespace devhost
