/*
 * Takes in host messages and TCP responses and spreads them over the app. toFrontMessage counts a
 * message and gives it to deskEventReceiver; toFrontMessageProc is the table that matches the
 * event name and either fires a typed event on the shared bus or passes the message on to a
 * module's receiver or handler. Branches that read parameters do so before they fire, so an
 * exception from the parsing leaves the bus untouched. onTCPResponse sends notifies to the same
 * bus and uses the sequence number to complete the command that waits for a reply.
 */
#include "app/services/api2_front_impl.h"

#include <stdexcept>

#include "app/l10n/current_locale.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/base_wrapper_response.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/dns_server_data.h"
#include "app/services/dynamics_manager.h"
#include "app/services/front_events.h"
#include "app/services/group_member.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/services/qe_open_ability_manager.h"
#include "app/services/tcp_channel.h"
#include "app/services/tcp_retry_manager.h"
#include "app/services/velacord_state_change_util.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

bool among(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}

// Numbers without a case, 5 among them, become noChanged: 6 gives logging, while 5 and 7 both give
// noChanged.
ZelkUserState userStateOf(int64_t state) {
  switch (state) {
    case 0:
      return ZelkUserState::unlogin;
    case 1:
      return ZelkUserState::loggedin;
    case 2:
      return ZelkUserState::retrying;
    case 3:
      return ZelkUserState::retryCounting;
    case 4:
      return ZelkUserState::offline;
    case 6:
      return ZelkUserState::logging;
    default:
      return ZelkUserState::noChanged;
  }
}

// A field that counts only when it is a text; anything else gives the fallback.
std::string textOnly(const Json& object, const char* key, const char* fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

// jssdkReceiver gets the bus while this object is still being built. That works because
// getEventBus is static and creates the bus on demand; every instance shares that one bus.
Api2FrontImpl::Api2FrontImpl() : jssdkReceiver(getEventBus()) {}

EventBus& Api2FrontImpl::getEventBus() {
  static EventBus bus;
  return bus;
}

channels::EncodableValue Api2FrontImpl::toFrontMessage(const NA2FrontMessage& message) {
  // Recorded before the receiver runs, so a message whose handling throws is still counted. The
  // size is in UTF-16 units, and 0 without params.
  ChannelHostApiMonitor::instance().recordNACallFront(
      message.event.value_or("Unknown1"), message.params ? utf16Length(*message.params) : 0);
  if (!deskEventReceiver) return {};
  return deskEventReceiver(message);
}

void Api2FrontImpl::onTCPResponse(const BaseResponse& response) {
  ChannelHostApiMonitor::instance().recordNACallFront(response.command.value_or("Unknown2"),
                                                      response.contentLength.value_or(0));
  // A notify leaves here even when it carries a seq, so it cannot complete a pending command that
  // has the same number.
  if (response.type && *response.type == "N") {
    LogUtil::info("TcpChannel",
                  "receive notify seq=" +
                      (response.seq ? std::to_string(*response.seq) : std::string("null")));
    getEventBus().fire(BaseWrapperNotifyResponse(response));
    return;
  }
  std::optional<engine::Completer<BaseResponse>> pending;
  // A response without a seq completes nothing but is still given to the retry manager. The
  // completer is used last, so whatever it resumes runs after the retry report.
  if (response.seq) pending = TcpChannel::takePending(*response.seq);
  TCPRetryManager::reportRetrySuccess(response);
  if (pending) pending->complete(response);
}

void Api2FrontImpl::toReceiver(const std::unique_ptr<HostMessageReceiver>& receiver,
                               const NA2FrontMessage& message) {
  // Every engine installs each module's receiver as it starts: a message that finds none is
  // the start's fault, and goes to the engine's report.
  if (!receiver) throw std::logic_error("no receiver for " + message.event.value_or(""));
  receiver->onReceiveMsg(message);
}

void Api2FrontImpl::toConferenceService(const NA2FrontMessage& message) {
  if (conferenceService) conferenceService->onReceiveMsg(message);
}

// An empty target is treated in three ways: toReceiver throws, toConferenceService drops the
// message silently, and this one logs a warning and carries on. The template is defined in this
// source file, so it can be used from here alone.
template <typename Handler>
void Api2FrontImpl::toHandler(const Handler& handler, const NA2FrontMessage& message) {
  if (handler) {
    handler(message);
  } else {
    LogUtil::waring("Api2FrontImpl", "no handler for " + message.event.value_or(""));
  }
}

// Names are compared exactly, including case, and the first matching branch wins. A message
// without an event name is answered with null before its parameters are looked at.
channels::EncodableValue Api2FrontImpl::toFrontMessageProc(const NA2FrontMessage& message) {
  if (!message.event) return {};
  const std::string& name = *message.event;
  const auto& params = message.params;
  EventBus& bus = getEventBus();

  if (name == "meeting_end_meeting_info") {
    // Read first: text that is no report fails here and the end is not announced.
    const nlohmann::ordered_json info = parseParams(params);
    if (meetingEndInfoReader) {
      meetingEndInfoReader(info);
    } else {
      // A missing reader loses just the report: the end is still announced below. A reader that
      // throws skips the announcement.
      LogUtil::waring("Api2FrontImpl", "no reader for meeting_end_meeting_info");
    }
    LogUtil::waring("Api2FrontImpl", "confInfo " + params.value_or("null"));
    bus.fire(MeetingEndEvent{});
  } else if (name == "change_locale_event") {
    bus.fire(ChangeLocaleEvent{});
  } else if (name == "language") {
    // The parameter text is the language itself, not JSON, so it goes on unparsed.
    if (!params) throw HostMessageFormatError("\"language\" without a language");
    CurrentLocale::instance().setLanguage(*params);
  } else if (among(name, {"start_connect_success", "start_connect_error_code",
                          "start_connect_error_invalid_net"})) {
    // All three names fire the same event type and the name is not passed on; listeners get the
    // raw parameter text, empty when there is none.
    bus.fire(ConnectEvent{params.value_or("")});
  } else if (name == "reset") {
    bus.fire(ResetEvent{});
  } else if (name == "display_name_feedback") {
    bus.fire(DisplayEvent{});
  } else if (among(name, {"send_top_conversation_list", "cancel_top_conversation",
                          "top_conversation_change", "move_top_conversation"})) {
    toReceiver(topConversationReceiver, message);
  } else if (name == "identify_words_by_url") {
    IdentifyWordsByUrlEvent event;
    // The entries are collected first and fired as one event. One entry without a url therefore
    // discards the whole batch, while a missing name or icon is accepted.
    for (const auto& item : objectList(parseParams(params), "identify_words_by_url")) {
      auto url = optText(item, "url");
      if (!url) throw HostMessageFormatError("identify_words_by_url entry without \"url\"");
      event.entries.push_back({*url, optText(item, "name"), optText(item, "icon")});
    }
    bus.fire(std::move(event));
  } else if (name == "dynamic_card_select_all") {
    bus.fire(DynamicCardSelcectAllEvent{});
  } else if (among(name, {"chat_tab_order", "chat_tab_update", "chat_tab_fetch"})) {
    toReceiver(chatTabReceiver, message);
  } else if (among(name, {"open_profile_page", "msg_view_in_chat", "remove_top_msg",
                          "top_messages_update"})) {
    toReceiver(topMessageReceiver, message);
  } else if (name == "head_update") {
    const auto p = parseObjectParams(params);
    bus.fire(HeadUpdateEvent{intOr(p, "chat_id", 0), intOr(p, "chat_type", 0),
                             textOr(p, "head_file_path", ""), optText(p, "honor_photo_frame_path"),
                             optText(p, "golden_flower_path")});
  } else if (name == "update_ai_summary") {
    const auto p = parseObjectParams(params);
    // The values read here are not used, and the event carries none of them. The reads still
    // matter: if one throws, the event is not fired.
    optInt(p, "is_ai_summary_enable");
    optText(p, "ai_summary_name");
    optText(p, "ai_summary_name_en");
    bus.fire(AiSummaryIsOpenEvent{});
  } else if (name == "robot_bubble_content") {
    handleGroupAppButtonEvent(params);
  } else if (name == "download_image") {
    const auto p = parseObjectParams(params);
    bus.fire(ImageLoaderEvent{textOr(p, "type", ""), intOr(p, "chat_id", 0),
                              intOr(p, "chat_type", 0), textOr(p, "md5", ""),
                              textOr(p, "file_path", "")});
  } else if (name == "front_call_native_jssdk") {
    jssdkReceiver.onReceiveMsg(message);
  } else if (name == "event_call_open_ability") {
    // A new manager is made for each message, so nothing kept in the object itself carries over to
    // the next one.
    QEOpenAbilityManager manager;
    return toEncodable(manager.onReceiveMsg(message));
  } else if (name == "front_engine_check_active") {
    // Echoes the event name and parameters back to the host. The task is detached because this
    // function is no coroutine and does not wait for the answer. It goes straight to api2Host,
    // past the proxy, so the proxy's counting does not see it.
    engine::detach(AppRuntime::instance().api2Host.toHostMessage(
        Front2NAMessage{"front_msg_type_normal", "front_engine_check_active", params}));
  } else if (among(name, {"meeting_im", "Meeting", "event_send_tcp_report",
                          "system_sleep_state_changed"})) {
    toConferenceService(message);
  } else if (name == "audio_session_manager_event") {
    toHandler(audioSessionHandler, message);
  } else if (among(name,
                   {"current_user_info_update", "user_info_update", "user_info_batch_update"})) {
    toHandler(userInfoHandler, message);
  } else if (name == "user_state_changed") {
    const auto p = parseObjectParams(params);
    // Without a state nothing is broadcast, but an unknown number is: 5 goes out as noChanged.
    if (auto state = optInt(p, "user_state")) {
      VelacordStateChangeUtil::broadCastVelacordStateChange(userStateOf(*state));
    }
  } else if (name == "event_dynamics_config_changed") {
    dynamics_manager::cleanCache();
  } else if (among(name, {"live_cast", "meeting_prepare"})) {
    // Nothing to do in this engine.
  } else if (name == "get_group_app") {
    for (const auto& app : objectList(parseParams(params), "get_group_app")) {
      for (const char* key : {"agent_id", "app_agent_id", "group_id"}) {
        // Tests that the id is there, not its value, so an id of 0 passes. One entry lacking any
        // of the three ids stops the event for the whole list, even though the event itself
        // carries no data.
        if (!optInt(app, key))
          throw HostMessageFormatError(std::string("get_group_app without ") + key);
      }
      optText(app, "group_frame_url");
      optInt(app, "unread_count");
    }
    bus.fire(GetGroupAppEvent{});
  } else if (name == "get_group_member") {
    const auto p = parseObjectParams(params);
    optInt(p, "type");
    // The list is handed over before the event fires, since the event holds no data of its own.
    // Without a "data" field the list is replaced from a JSON null.
    GroupMember::changeDataList(p.contains("data") ? p.at("data") : Json());
    bus.fire(GetGroupMemberEvent{});
  } else if (name == "get_group_member_from_server") {
    const auto p = parseObjectParams(params);
    optInt(p, "group_id");
    optInt(p, "member_timestamp");
    bus.fire(GetGroupMemberFromServerEvent{});
  } else if (among(name, {"follow_switch", "is_shortcut_show", "update_pin_msg",
                          "transfer_group_owner", "get_group_member_card_from_server"})) {
    toReceiver(groupInfoReceiver, message);
  } else if (among(name, {"dc_textfield_request_focus", "dc_card_destroy"})) {
    toReceiver(dynamicCardReceiver, message);
  } else if (among(name, {"global_search_get_local_data", "global_search_error",
                          "global_search_group_update", "global_search_friend_update",
                          "global_search_public_account_update", "global_search_eapp_update",
                          "global_search_get_search_recent", "global_search_open_selector",
                          "open_voice_input", "global_search_query_change"})) {
    toReceiver(globalSearchTabReceiver, message);
  } else if (name == "notify_bot_commands") {
    const auto p = parseObjectParams(params);
    NotifyBotCommandsEvent event;
    // A missing "list" is passed on as a JSON null; the other three fields stay empty when absent,
    // and the event is fired all the same.
    event.list = BotCommandEntity::changeDataList(p.contains("list") ? p.at("list") : Json());
    event.source = optInt(p, "source");
    event.aiBotIconPath = optText(p, "ai_bot_icon_path");
    event.aiBotName = optText(p, "ai_bot_name");
    bus.fire(std::move(event));
  } else if (name == "fetch_dns_service_hosts") {
    const auto p = parseObjectParams(params);
    // "data" is a text that DNSServerData decodes itself; when that yields no value, no event is
    // fired.
    if (auto data = DNSServerData::fromJson(optText(p, "data"))) bus.fire(std::move(*data));
  } else if (name == "tab_bar_close") {
    toReceiver(tabBarReceiver, message);
  } else if (name == "update_work_status") {
    toReceiver(workStatusSyncReceiver, message);
  } else if (name == "account_kicked_out") {
    // The bus comes first here and the conference service second; "listening_screenshot" below
    // uses the opposite order. An exception from the first step would skip the second.
    bus.fire(AccoutKickOutEvent{});
    toConferenceService(message);
  } else if (name == "listening_screenshot") {
    toConferenceService(message);
    bus.fire(ScreenShotListener{""});
  } else if (name == "chat_ceiling_panel_update") {
    const auto p = parseObjectParams(params);
    // Without a url list there is nothing to update and no event is fired; a list that is present
    // but empty still fires one.
    if (auto urls = optTextList(p, "url")) bus.fire(GroupRobotPanelFoldUpdateEvent{*urls});
  } else if (name == "chat_ceiling_panel_fold_notify") {
    const auto p = parseObjectParams(params);
    bus.fire(GroupRobotPanelFoldNotifyEvent{textOr(p, "fold", "0"), textOr(p, "gid", "0")});
  } else if (name == "chat_ceiling_reload") {
    const auto p = parseObjectParams(params);
    // Unlike the textOr reads of the fold notify above, these ignore a value of another type: a
    // numeric chat_id of 42 becomes "defaultChatId". A missing url_list becomes an empty list.
    bus.fire(GroupRobotPanelReloadNotifyEvent{
        textOnly(p, "chat_id", "defaultChatId"), textOnly(p, "chat_type", "defaultChatType"),
        textOnly(p, "fold", "0"), optTextList(p, "url_list").value_or(std::vector<std::string>{})});
  } else if (name == "wireless_event") {
    toReceiver(wirelessMessageReceiver, message);
  } else if (name == "share_meeting_config_info_to_chat") {
    LogUtil::info("", "[MeetingShare]:front日程信息卡片分享>会议>接收到Action事件点击");
    toReceiver(meetingShareReceiver, message);
  } else if (name == "share_live_config_info_to_chat") {
    LogUtil::info("", "[LiveShare]:front日程信息卡片分享>直播>接收到Action事件点击");
    toReceiver(liveBroadCastShareReceiver, message);
  }
  // Names that match no branch also end here, so the host gets the same null for an unknown event
  // as for a handled one.
  return {};
}

void Api2FrontImpl::handleMessageFilterEvent(const std::optional<std::string>& params) {
  const auto p = parseObjectParams(params);
  MessageFilterEvent event;
  event.result = optInt(p, "result");
  // An explicit null counts as a missing "data": the event keeps its default data and is still
  // fired. Any other value must pass objectList first.
  if (auto it = p.find("data"); it != p.end() && !it->is_null()) {
    event.data = objectList(*it, "data");
  }
  getEventBus().fire(std::move(event));
}

void Api2FrontImpl::handleGroupAppButtonEvent(const std::optional<std::string>& params) {
  // The raw text goes to loadData without parseParams, so absent parameters have to be refused
  // here. The buttons are loaded before fire is called, so a failure there announces nothing.
  if (!params) throw HostMessageFormatError("robot_bubble_content without parameters");
  getEventBus().fire(RobotButtonListEvent{GroupButtonEntity::loadData(*params)});
}
