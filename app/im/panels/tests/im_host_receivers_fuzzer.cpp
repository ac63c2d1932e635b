// The messaging receivers with parameters as the host may send them: the
// first byte picks the event, the rest is its parameter text (JSON, or
// Base64 of JSON for the events the host encodes). Only the receivers' own
// refusals may come out. The same text also goes to the robots' command and
// button records, the quick filters, the video list's route data, the
// mention popup's messages and the robot buttons' configuration.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/devices/utils.h"
#include "app/im/panels/at_selector_view_model.h"
#include "app/im/panels/im_host_receivers.h"
#include "app/im/panels/message_filter_model.h"
#include "app/im/panels/robot_menus_sort_model.h"
#include "app/im/panels/video_view_model.h"
#include "app/services/json_params.h"
#include "app/services/robot_command_records.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const char* const kEvents[] = {
    "send_top_conversation_list", "cancel_top_conversation", "top_conversation_change",
    "move_top_conversation", "open_profile_page", "msg_view_in_chat", "remove_top_msg",
    "top_messages_update", "chat_tab_order", "chat_tab_update", "chat_tab_fetch", "follow_switch",
    "update_pin_msg", "transfer_group_owner", "get_group_member_card_from_server", "tab_bar_close",
    "global_search_get_local_data", "global_search_get_search_recent", "global_search_error",
    "global_search_group_update", "global_search_friend_update",
    "global_search_public_account_update", "global_search_eapp_update",
    "global_search_open_selector", "open_voice_input", "global_search_query_change"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  // Answers to the host cannot go anywhere here.
  static const auto quiet = engine::setUncaughtErrorHandler([](std::exception_ptr) {});
  static EventBus bus;
  static im_bridge::TopConversationReceiver top(bus);
  static im_bridge::TopMessageReceiver messages(bus);
  static im_bridge::ChatTabReceiver tabs(bus);
  static im_bridge::GroupInfoReceiver groups(bus);
  static im_bridge::TabBarReceiver tabBar(bus);
  static im_bridge::SearchGlobalTabReceiver search(bus);
  static HostMessageReceiver* const receivers[] = {&top, &messages, &tabs, &groups, &tabBar, &search};
  if (size < 1) return 0;
  const std::string event = kEvents[data[0] % std::size(kEvents)];
  std::string params(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Odd selectors send the text Base64-encoded, as the host does for some events.
  if (data[0] & 0x80) params = Utils::base64Encode(params);
  for (HostMessageReceiver* receiver : receivers) {
    try {
      receiver->onReceiveMsg(NA2FrontMessage{event, params});
    } catch (const HostMessageFormatError&) {
    } catch (const RouteDataFormatError&) {
    } catch (const nlohmann::ordered_json::exception&) {
    }
  }
  // The robots' records that the host bridge reads itself.
  try {
    GroupButtonEntity::loadData(params);
  } catch (const HostMessageFormatError&) {
  } catch (const nlohmann::ordered_json::exception&) {
  }
  try {
    BotCommandEntity::changeDataList(parseParams(params));
  } catch (const HostMessageFormatError&) {
  } catch (const nlohmann::ordered_json::exception&) {
  }
  try {
    MessageFilterEntity::fromList(parseParams(params));
  } catch (const MessageFilterFormatError&) {
  } catch (const nlohmann::ordered_json::exception&) {
  }
  try {
    VideoViewModel videos;
    videos.initData(parseParams(params));
    for (const VideoItem& item : videos.items()) {
      item.formatFileName();
      item.formatFileSize();
      item.formatDuration();
      shortFileSize(item.size);
    }
  } catch (const VideoListFormatError&) {
  } catch (const nlohmann::ordered_json::exception&) {
  }
  // The mention popup's host messages and the robot buttons' configuration:
  // a text they cannot read fails with their own error (a value of the wrong
  // kind with the parameters' one) and leaves them usable.
  static AtSelectorViewModel mentions;
  try {
    mentions.onNativeEvent(AtSelectorViewModel::kEvent, params);
  } catch (const AtSelectorFormatError&) {
  } catch (const HostMessageFormatError&) {
  }
  static RobotMenusSortViewModel robots;
  try {
    robots.receviceNativeNotify(RobotMenusSortViewModel::kContentEvent, params);
  } catch (const RobotMenusFormatError&) {
  }
  if (!robots.invisibleList().empty()) robots.addItem(robots.invisibleList().front(), {});
  robots._getSortParam();
  clock.runUntilIdle();
  return 0;
}
