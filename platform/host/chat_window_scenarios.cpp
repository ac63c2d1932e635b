// The in-meeting chat window opened straight from the command line: the host
// stands in for the meeting engine that would have opened it, answering its
// "window_ready" with a few messages of a meeting, and for the separate
// window ("?independent=true") with the centring the meeting engine sends.
#include "platform/host/chat_window_scenarios.h"

#include <nlohmann/json.hpp>

#include "platform/host/called_reply_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/scenario_values.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
constexpr char kPage[] = "ConfChatWindow";
// Worked out once at start-up from the zh opening frame. The window and the centring command below
// share it, so both give the same place and size.
const WindowFrame kPopupFrame = *MultiWindowService::openingFrame(kPage, "zh");

// Type 0 is a plain text part; the link part further down uses type 2 with its own keys.
Json text(const std::string& value) { return Json{{"type", 0}, {"text", value}}; }

// The id also sets the time: each step adds 60000 ms, so id 1 is sent at 1766916060000 and id 2 a
// minute later. Rising ids thus keep the messages in time order. Callers pass parts as a JSON
// array even for a single part, so msgContents is a list in each message.
Json message(int64_t id, int64_t uid, const std::string& name, Json parts, bool self = false) {
  return Json{{"fromUid", uid},   {"fromName", name},   {"fromLid", nullptr},
              {"corpId", 1},      {"referFrom", "user"}, {"msgId", id},
              {"baseMsgId", 0},   {"sendTime", 1766916000000 + id * 60000},
              {"isSelfMsg", self}, {"headPath", nullptr}, {"msgContents", std::move(parts)}};
}

// The colleagues of the world's weekly meeting talk, named as the world names
// them in the window's language (by their uids without a world).
Json sampleMessages(const service::ScenarioWorld* world, bool en) {
  constexpr int64_t kHost = 10002, kSecond = 10003, kThird = 10004;
  auto nameOf = [world, en](int64_t uid) { return personName(world, uid, en ? "en" : "zh"); };
  const std::string second = nameOf(kSecond);
  // Without a world the window's own user falls back to 10001, a uid apart from the three
  // colleagues.
  const int64_t self = world ? world->hostUid() : 10001;
  Json list = Json::array();
  list.push_back(message(1, kHost, nameOf(kHost),
                         Json::array({text(en ? "Good morning, the slides are up [微笑]"
                                              : "早上好，材料已经共享了 [微笑]")})));
  list.push_back(message(2, kSecond, second,
                         Json::array({text(en ? "Notes: " : "纪要："),
                                      Json{{"type", 2}, {"urlStr", "https://docs.example.com/q3"},
                                           {"ref", "r"}}})));
  // English uses the first name: "Anna Lee" is cut at the space to "Anna", and a name without a
  // space stays whole, since find then gives npos. Chinese keeps the full name. The final true
  // marks the message as the user's own.
  list.push_back(message(3, self, en ? "Me" : "我",
                         Json::array({text(en ? "Thanks, I will go through the budget part after " +
                                                    second.substr(0, second.find(' ')) + "."
                                              : "谢谢，" + second + "之后我来讲预算部分。")}),
                         true));
  list.push_back(message(4, kThird, nameOf(kThird),
                         Json::array({text(en ? "Can everyone hear me?" : "大家能听到我吗？")})));
  return list;
}

}  // namespace

void addChatWindowScenarios(HostScenarios& scenarios) {
  scenarios.add(
      {"chat-messages",
       "chat window (--page 'ConfChatWindow?independent=false' or '=true') with a meeting's "
       "messages",
       [](ScenarioContext& c) {
         MultiWindowService* windows = c.multiWindows;
         if (!windows) return;
         DevHost* host = &c.host;
         const service::ScenarioWorld* world = c.world;
         windows->setParentStandIn([windows, host, world](EngineId caller,
                                                          const std::string& method,
                                                          const channels::EncodableValue&) {
           if (method != "window_ready") return;
           EngineLink* link = host->engine(caller);
           // Only the exact tag en gives English; another tag, or an engine without a link, gets
           // Chinese.
           const bool en = link && link->info().lang == "en";
           windows->callFromParent(
               caller, "sync_message",
               encodableOf(Json{{"type", "fetch"}, {"list", sampleMessages(world, en)}}));
           // The query in the window's page tells the two kinds apart: with independent=false the
           // window gets the messages but no centring.
           const HostWindow* window = windows->window(caller);
           if (window && window->page.find("independent=true") != std::string::npos) {
             windows->callFromParent(
                 caller, "window_independt",
                 encodableOf(Json{{"center", true},
                                       {"isNeedForceCenter", true},
                                       {"absolute", false},
                                       {"hostScreenFrame",
                                        {{"left", kPopupFrame.left},
                                         {"top", kPopupFrame.top},
                                         {"width", kPopupFrame.width},
                                         {"height", kPopupFrame.height}}}}));
           }
         });
         playSideWindow(c, kPage, kPopupFrame);
       },
       {{"ChatItem"}, "the meeting's messages"}});
}

}  // namespace devhost
