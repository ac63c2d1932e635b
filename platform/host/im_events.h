#pragma once
// What the dev host does for the messaging window's engines: when the IM
// main window ("/IMMainWindow") or the independent pinned strip
// ("/ConversationTopAvatar") is ready it sends the layout of its own views
// ("im_main_window_state_sync") and the pinned conversations
// ("send_top_conversation_list"), as the client's host does; it takes the
// strip's requests (open, split, context menu, reorder, height) into its log
// and keeps them, and it can push any messaging event to an engine.
// For the chat ceiling panel ("QeChatCeilingPanel") it gives the page a
// group chat with two links when it is opened without data, knows no card of
// its own (the service recognises the links), keeps the cards the panel
// hands it and answers a load with their content ("dc_content_changed"),
// from the cards of platform/host/data/chat_ceiling.
// The quick-filter reorder page ("MessageFilterSortPage") gets the host's
// four quick filters; a new order sent ("message_filter_change") is taken
// and answered with, as the host's own list.
#include <QMetaObject>
#include <nlohmann/json.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"
#include "platform/host/kept_events.h"

namespace service {
class ScenarioWorld;
}

namespace devhost {

class HostApiService;
class WindowEvents;

class ImHostEvents {
 public:
  static constexpr size_t kMaxKept = 256;

  // `world` names the people of the lists in its language; null without one.
  ImHostEvents(HostApiService& api, WindowEvents& windows,
               const service::ScenarioWorld* world = nullptr);
  ~ImHostEvents();
  ImHostEvents(const ImHostEvents&) = delete;
  ImHostEvents& operator=(const ImHostEvents&) = delete;

  // The host's layout of the messaging window: the recent chats with the
  // pinned strip shown.
  static nlohmann::ordered_json layoutState();
  // The pinned conversations the host keeps, in its order (the strip's form):
  // the world's people and groups, named in the world's language (people by
  // their uids and groups in Chinese without a world).
  static nlohmann::ordered_json pinnedConversations(const service::ScenarioWorld* world);
  // The text of the world's language; the Chinese one without a world.
  static std::string textIn(const service::ScenarioWorld* world, const char* chinese,
                            const char* english);

  // The quick filters the host keeps, in its order.
  static nlohmann::ordered_json quickFilters();
  // `page` with its data added when it is "QeChatCeilingPanel" (a group
  // chat with two links), "MessageFilterSortPage" (the quick filters),
  // "/VideoListPage" (videoList of `world`), "RobotMenusSortPage" (its
  // buttons named in the world's language) or "QeOpenWebContextView" (a link
  // without a name) without "data"; any other page unchanged.
  static std::string pageWithData(const std::string& page,
                                  const service::ScenarioWorld* world = nullptr);
  // The route data of the video list: four videos, one over the group's
  // limit, sent in a group named in the world's language.
  static nlohmann::ordered_json videoList(const service::ScenarioWorld* world);
  // The answer to "identify_words_by_url": the name of the page the user
  // looked at, in the world's language.
  static nlohmann::ordered_json linkWords(const service::ScenarioWorld* world);
  // A reload of the mention popup: everyone, the world's people and two
  // robots, in the world's language.
  static nlohmann::ordered_json mentionCandidates(const service::ScenarioWorld* world);
  // A group's two robots with three buttons each, three of them displayed,
  // named in the world's language (in Chinese without a world).
  static nlohmann::ordered_json robotMenus(const service::ScenarioWorld* world);
  // The card map shown for a card id: the n-th card id met gets the n-th
  // fixture card (in turn), its "business_data" naming the card id, with
  // the App's card resource folder where the fixture names none.
  nlohmann::ordered_json cardContent(const std::string& cardId);

  // Sends `event` with `params` (JSON text as the client's host writes it).
  void push(EngineId engine, const std::string& event, const nlohmann::ordered_json& params);

  // The strip's requests, oldest first.
  const std::vector<KeptEvent>& requests() const { return requests_; }

 private:
  HostApiService& api_;
  WindowEvents& windows_;
  const service::ScenarioWorld* world_;
  std::vector<KeptEvent> requests_;
  QMetaObject::Connection ready_;
  // Scene id to card id, as the panel set them.
  std::map<std::string, std::string> sceneCards_;
  std::set<EngineId> served_;
  std::vector<std::string> cardOrder_;
  std::vector<nlohmann::ordered_json> fixtures_;
};

}  // namespace devhost
