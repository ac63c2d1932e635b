#include "platform/host/called_window_events.h"

#include <QObject>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/host/called_reply_events.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kPage = "CalledMainWindow";
constexpr WindowFrame kFrame{1500, 120, 360, 240};
// The dev host's own user is the one being called.
constexpr int64_t kSelf = 10001;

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

void ringWith(ScenarioContext& c, int others, bool meeting) {
  playSideWindow(c, kPage, kFrame);
  HostApiService* api = &c.hostApi;
  auto sent = std::make_shared<bool>(false);
  QObject::connect(&c.windows, &WindowEvents::pageReady, &c.windows,
                   [=](qint64 engine, const QString& ready) {
    if (*sent || !ready.startsWith(QString::fromLatin1(kPage))) return;
    *sent = true;
    api->toFrontMessage(engine, NA2FrontMessage{"conf_called_change",
                                                conferenceMessage(others, meeting).dump()});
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
}

}  // namespace devhost
