/*
 * Registers two scenarios that differ only in one flag, folded or expanded. Running either one
 * connects to the page-ready signal. Each time one of the two pinned-list pages reports ready, the
 * list is built again and sent to the engine that reported it. Nothing is sent at registration or
 * when the scenario starts, so the connection must exist before the page becomes ready.
 */
#include "platform/host/im_scenarios.h"

#include <QObject>
#include <nlohmann/json.hpp>

#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/im_events.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// Thirteen pinned conversations: the host's list and five more, the last
// ones holding unread messages that the expand tile sums up. The groups are
// named in the world's language, the two people (by their uids) as the
// world names them.
Json longList(const service::ScenarioWorld* world, bool expanded) {
  Json list = ImHostEvents::pinnedConversations(world);
  const struct {
    int64_t chatId;
    const char* name;
    const char* englishName;
  } more[] = {{21000, "市场部", "Marketing"},
              {10007, nullptr, nullptr},
              {21002, "设计组", "UX team"},
              {10011, nullptr, nullptr},
              {21004, "运维值班", "Ops on duty"}};
  for (int i = 0; i < 5; ++i) {
    const auto& m = more[i];
    // Rows alternate between group (even index, chat_type 2) and person (odd index, chat_type 1,
    // null name looked up by id), so a new row must keep that pattern. Orders run from 9 to 13,
    // following the host's eight; unread counts are 1, 2, 3, 4 and 0, ten in all.
    list.push_back({{"chat_id", m.chatId},
                    {"chat_type", i % 2 ? 1 : 2},
                    {"name", m.name ? ImHostEvents::textIn(world, m.name, m.englishName)
                                    : personName(world, m.chatId)},
                    {"order", 9 + i}, {"unread_count", i == 4 ? 0 : i + 1},
                    {"msg_scheme", i == 1 ? 1 : 0}, {"is_at_me", i == 2 ? 1 : 0},
                    {"robot_version", 0}});
  }
  return Json{{"is_expand", expanded ? 1 : 0}, {"list", list}};
}

void pinnedList(ScenarioContext& context, bool expanded) {
  HostApiService* api = &context.hostApi;
  const service::ScenarioWorld* world = context.world;
  // The lambda copies the two pointers and the flag instead of holding the context, since it runs
  // later, on each signal. The windows object is also the receiver, so the connection ends with
  // it; the api and world must live as long.
  QObject::connect(&context.windows, &WindowEvents::pageReady, &context.windows,
                   [api, world, expanded](qint64 engine, const QString& page) {
                     if (page != QStringLiteral("/IMMainWindow") &&
                         page != QStringLiteral("/ConversationTopAvatar"))
                       return;
                     api->toFrontMessage(engine, NA2FrontMessage{"send_top_conversation_list",
                                                                 longList(world, expanded).dump()});
                   });
}

}  // namespace

void addImScenarios(HostScenarios& scenarios) {
  scenarios.add({"im-pinned-folded",
                 "IM main window (--page /IMMainWindow) or pinned strip (--page "
                 "/ConversationTopAvatar): thirteen pinned conversations, nine shown and the "
                 "expand tile",
                 [](ScenarioContext& c) { pinnedList(c, false); },
                 {{"TopConversationExpand"}, "the pinned list folded behind its expand tile"}});
  scenarios.add({"im-pinned-expanded",
                 "IM main window (--page /IMMainWindow) or pinned strip (--page "
                 "/ConversationTopAvatar): thirteen pinned conversations, all shown with the "
                 "collapse tile",
                 [](ScenarioContext& c) { pinnedList(c, true); },
                 {{"TopConversationCollapse"}, "the pinned list expanded, with its collapse tile"}});
}

}  // namespace devhost
