#include "app/meeting/channels/light_im_commands.h"

#include <algorithm>

#include "app/devices/utils.h"
#include "app/meeting/channels/base_response_util.h"
#include "app/meeting/channels/multimedia_command.h"
#include "app/meeting/channels/signalling_reader.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/api2_host_proxy.h"

namespace {

std::string dec(int64_t value) { return std::to_string(value); }

// ` name="value"`, as the chat server's own texts are joined.
std::string attr(const std::string& name, const std::string& value) {
  return " " + name + "=\"" + value + "\"";
}

}  // namespace

LightIMCommand::LightIMCommand(std::string command, std::string roomId_)
    : BaseWrapperCommand(std::move(command), kLightImSuperCommand, kLightImVersion),
      roomId(std::move(roomId_)) {
  addCommandHead("uid", dec(signallingUid()));
  addCommandHead("app_info", appInfo);
  addCommandHead("room_id", roomId);
}

QCoro::Task<BaseWrapperResponse> LightIMCommand::sendLightIMCommand(
    std::shared_ptr<LightIMCommand> command) {
  co_return BaseWrapperResponse(co_await Api2HostProxy::getInstance().sendCommand(command));
}

LightMsgRequestCommand::LightMsgRequestCommand(std::string roomId, int64_t time_,
                                               int64_t baseMsgId_, std::string body_)
    : LightIMCommand("msg_request", std::move(roomId)),
      time(time_),
      baseMsgId(baseMsgId_),
      body(std::move(body_)) {
  const User user = MeetingUserDirectory::current().currentUser();
  const int64_t uid = user.imid.value_or(0);
  const std::string fromName = user.displayName.value_or("");
  addCommandHead("from_platform", "4");
  addCommandHead("refer_from", "user");
  addCommandHead("corp_id", dec(user.corpId.value_or(0)));
  addCommandHead("from_name", fromName);
  addCommandHead("from_lid", user.account.value_or(""));
  addCommandHead("from", dec(uid));
  addCommandHead("time", dec(time));
  addCommandHead("basemsgid", dec(baseMsgId));
}

LightMsgGetDiffCommand::LightMsgGetDiffCommand(std::string roomId, int64_t stopBaseMsgId_,
                                               int64_t stopMsgId2_)
    : LightIMCommand("get_diff_msgs", std::move(roomId)),
      stopBaseMsgId(stopBaseMsgId_),
      stopMsgId2(stopMsgId2_) {
  addCommandHead("is_forward", "1");
  addCommandHead("unread_flag", "1");
}

std::optional<std::string> LightMsgGetDiffCommand::createCommandBody() {
  std::string out = "<room" + attr("room_id", roomId) + attr("limit_count", dec(limitCount)) +
                    attr("start_s_basemsgid", dec(startBaseMsgId)) +
                    attr("start_s_msgid2", dec(startMsgId2));
  if (stopBaseMsgId != 0)
    out += attr("stop_s_basemsgid", dec(std::min(stopBaseMsgId, kMaxStopBaseMsgId)));
  if (stopMsgId2 != 0) out += attr("stop_s_msgid2", dec(std::min(stopMsgId2, kMaxStopMsgId2)));
  return out + " />";
}

LightMsgACKCommand::LightMsgACKCommand(std::string roomId, int64_t msgId_, int64_t baseMsgId_)
    : LightIMCommand("msg_read_ack", std::move(roomId)), msgId(msgId_), baseMsgId(baseMsgId_) {
  addCommandHead("from_platform", "4");
}

std::optional<std::string> LightMsgACKCommand::createCommandBody() {
  return "<msg_read_ack><ack" + attr("room_id", roomId) + attr("s_msgid2", dec(msgId)) +
         attr("s_basemsgid", dec(baseMsgId)) + " /></msg_read_ack>";
}

LightMsgRequestResponse::LightMsgRequestResponse(const BaseResponse& reply)
    : BaseWrapperNotifyResponse(reply) {
  const HeadReader h(responseHead);
  h.text("app_info");
  h.text("room_id");
  msgId = h.integer("s_msgid2");
  baseMsgId = h.integer("s_basemsgid");
}

LightMsgGetDiffResponse::LightMsgGetDiffResponse(const BaseResponse& reply)
    : BaseWrapperNotifyResponse(reply) {
  const HeadReader h(responseHead);
  h.text("app_info");
  h.integer("is_forward");
  const auto root = bodyElement(commandBody);
  if (!root || root->name != "room") return;
  attributeInteger(*root, "result", -1);
  unreadCount = attributeInteger(*root, "unread_count");
  attributeInteger(*root, "next_s_basemsgid");
  attributeInteger(*root, "next_s_msgid2");
  for (const auto& e : root->children) {
    if (e.name != "msgs") continue;
    const std::string encoded = e.attribute("body").value_or("");
    if (encoded.empty()) continue;
    std::string text;
    try {
      text = Utils::safeBase64Decode(encoded);
    } catch (const RouteDataFormatError& err) {
      throw SignallingFormatError(std::string("msgs body: ") + err.what());
    }
    const auto inner = BaseResponseUtil::createResponse(text);
    if (!inner) continue;
    if (inner->command != "msg_notify" && inner->command != "msg_sync") continue;
    messages.push_back(std::make_shared<LightMessageNotifyEntity>(*inner));
  }
}
