#include "app/meeting/model/config/reject_config.h"

namespace {

std::string orNull(const std::optional<std::string>& v) { return v ? *v : "null"; }
std::string orNull(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }

}  // namespace

CommonReplys CommonReplys::fromJson(const Json& json) {
  if (!json.is_object()) throw MeetingTypeError("common_replys: an object was expected");
  return CommonReplys{model_json::optString(json, "common_reply_ch"),
                      model_json::optString(json, "common_reply_en")};
}

Json CommonReplys::toJson() const {
  return Json{{"common_reply_ch", model_json::stringOrNull(commonReplyCh)},
              {"common_reply_en", model_json::stringOrNull(commonReplyEn)}};
}

std::string CommonReplys::toString() const {
  return "CommonReplys{commonReplyCh: " + orNull(commonReplyCh) +
         ", commonReplyEn: " + orNull(commonReplyEn) + "}";
}

void RejectConfig::init() {
  commonReplys = std::vector<CommonReplys>{
      {"我暂时不方便接听。", "Not available at the moment."},
      {"正在开会，稍后联系你。", "In a meeting. I will get back to you soon."},
      {"稍等，马上到。", "Hold on, be right there."}};
  replyWndInterval = 5;
  messageSendToastCh = "消息已发送给 %s";
  messageSendToastEn = "Successfully send to %s";
  messageSpecialReplyCh = "已拒绝通话";
  messageSpecialReplyEn = "Call rejected";
  toastInterval = 3;
  replyWndIntervalMobile = 3;
}

RejectConfig RejectConfig::defaultConfig() {
  RejectConfig config;
  config.init();
  return config;
}

void RejectConfig::fromJson(const Json& json) {
  if (!json.is_object()) throw MeetingTypeError("reject configuration is not an object");
  // A null list, like a null value under every other key, is no list.
  if (const Json* value = model_json::setValue(json, "common_replys")) {
    const Json& list = model_json::asList(*value, "common_replys");
    std::vector<CommonReplys> replies;
    for (const Json& item : list) replies.push_back(CommonReplys::fromJson(item));
    commonReplys = std::move(replies);
  }
  replyWndInterval = model_json::optInt(json, "reply_wnd_interval");
  messageSendToastCh = model_json::optString(json, "message_send_toast_ch");
  messageSendToastEn = model_json::optString(json, "message_send_toast_en");
  messageSpecialReplyCh = model_json::optString(json, "message_special_reply_ch");
  messageSpecialReplyEn = model_json::optString(json, "message_special_reply_en");
  toastInterval = model_json::optInt(json, "toast_interval");
  replyWndIntervalMobile = model_json::optInt(json, "reply_wnd_interval_mobile");
}

Json RejectConfig::toJson() const {
  Json out = Json::object();
  if (commonReplys) {
    Json list = Json::array();
    for (const auto& reply : *commonReplys) list.push_back(reply.toJson());
    out["common_replys"] = std::move(list);
  }
  out["reply_wnd_interval"] = model_json::intOrNull(replyWndInterval);
  out["message_send_toast_ch"] = model_json::stringOrNull(messageSendToastCh);
  out["message_send_toast_en"] = model_json::stringOrNull(messageSendToastEn);
  out["message_special_reply_ch"] = model_json::stringOrNull(messageSpecialReplyCh);
  out["message_special_reply_en"] = model_json::stringOrNull(messageSpecialReplyEn);
  out["toast_interval"] = model_json::intOrNull(toastInterval);
  out["reply_wnd_interval_mobile"] = model_json::intOrNull(replyWndIntervalMobile);
  return out;
}

std::string RejectConfig::toString() const {
  std::string replies = "null";
  if (commonReplys) {
    replies = "[";
    for (size_t i = 0; i < commonReplys->size(); ++i) {
      if (i) replies += ", ";
      replies += (*commonReplys)[i].toString();
    }
    replies += "]";
  }
  return "RejectConfig{commonReplys: " + replies +
         ", replyWndInterval: " + orNull(replyWndInterval) +
         ", messageSendToastCh: " + orNull(messageSendToastCh) +
         ", messageSendToastEn: " + orNull(messageSendToastEn) +
         ", messageSpecialReplyCh: " + orNull(messageSpecialReplyCh) +
         ", messageSpecialReplyEn: " + orNull(messageSpecialReplyEn) +
         ", toastInterval: " + orNull(toastInterval) +
         ", replyWndIntervalMobile: " + orNull(replyWndIntervalMobile) + "}";
}

std::vector<CommonReplys> RejectConfig::shownReplies() const {
  return commonReplys ? *commonReplys : *defaultConfig().commonReplys;
}

int64_t RejectConfig::shownReplyWndInterval() const {
  return replyWndInterval ? *replyWndInterval : *defaultConfig().replyWndInterval;
}

int64_t RejectConfig::shownToastInterval() const {
  return toastInterval ? *toastInterval : *defaultConfig().toastInterval;
}

std::string RejectConfig::shownSendToast(bool english) const {
  const auto& mine = english ? messageSendToastEn : messageSendToastCh;
  if (mine) return *mine;
  const RejectConfig d = defaultConfig();
  return english ? *d.messageSendToastEn : *d.messageSendToastCh;
}
