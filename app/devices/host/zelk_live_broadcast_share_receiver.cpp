/*
 * Turns one kind of host message into a request that shares a live broadcast's link to chats. The
 * message is filtered by its event name, its parameters are read in full, and only then does the
 * share start, detached, with its outcome going to the log alone.
 */
#include "app/devices/host/zelk_live_broadcast_share_receiver.h"

#include <stdexcept>

#include "app/services/json_params.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

LiveBroadCastShareEvent ZelkLiveBroadCastShareReceiver::readEvent(const std::string& params) {
  const Json map = bounded_json::parseOrThrow<Json>(params);
  if (!map.is_object()) throw std::invalid_argument("live share parameters are no object");
  LiveBroadCastShareEvent event;
  // A null text reads as a missing one, as the meeting window reads this message.
  event.liveId = textOr(map, "liveId", "");
  event.liveUrl = textOr(map, "liveUrl", "");
  event.subject = textOr(map, "subject", "");
  event.isAutoShare = textOr(map, "isAutoShare", "");
  // A chat list that is present must be a list, null included.
  if (auto users = map.find("sharedUser"); users != map.end()) {
    if (!users->is_array()) throw std::invalid_argument("\"sharedUser\" is no list");
    for (const Json& user : *users) event.sharedUser.push_back(SharedUser::fromJson(user));
  }
  return event;
}

void ZelkLiveBroadCastShareReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  if (message.event != "share_live_config_info_to_chat") return;
  // readEvent runs before anything is detached, so parameters it refuses raise out of onReceiveMsg
  // with no request made and no log line written.
  engine::detach(startLiveShare(readEvent(message.params.value_or(""))));
  LogUtils::i(kTag, "[LiveShare]:front日程信息卡片分享>直播>发起接口请求");
}

// The event is taken by value because the coroutine outlives the call to onReceiveMsg; a reference
// to the caller's temporary would dangle after the first suspension.
QCoro::Task<void> ZelkLiveBroadCastShareReceiver::startLiveShare(LiveBroadCastShareEvent event) {
  auto share = service_->p_liveBroadCastLinkShareToChat(std::move(event));
  const auto result = co_await std::move(share);
  if (!result) {
    LogUtils::i(kTag, "直播分享失败");
  } else {
    LogUtils::i(kTag, "直播分享成功: " + bounded_json::dump(result->toJson()));
  }
}
