#include "app/meeting/model/data/conference_message.h"

#include <ctime>

#include "platform/engine/scheduler.h"

using namespace model_json;

namespace {

// A part of a stored message, read with the model's kind and range checks.
std::shared_ptr<MessageContent> contentFromJson(const Json& map) {
  asMap(map, "msgContents");
  const Json* type = setValue(map, "type");
  if (!type) throw MeetingTypeError("\"type\": expected integer, got null");
  switch (enumFromPosition<MessageContentType>(asInt(*type, "type"))) {
    case MessageContentType::text:
      return std::make_shared<MessageContentText>(optString(map, "text"));
    case MessageContentType::face:
      return std::make_shared<MessageContentFace>(optString(map, "faceId"),
                                                  optString(map, "faceName"));
    case MessageContentType::link:
      return std::make_shared<MessageContentLink>(optString(map, "urlStr"), optString(map, "ref"));
  }
  return nullptr;
}

}  // namespace

ConferenceMessage::ConferenceMessage(int64_t fromUid_, std::optional<std::string> fromName_,
                                     std::optional<std::string> fromLid_, int64_t corpId_,
                                     int64_t msgId_, int64_t baseMsgId_, std::string referFrom_,
                                     std::optional<std::vector<std::shared_ptr<MessageContent>>> msgContents_,
                                     std::optional<int64_t> sendTime_,
                                     std::optional<std::string> headPath_)
    : fromUid(fromUid_),
      fromName(std::move(fromName_)),
      fromLid(std::move(fromLid_)),
      corpId(corpId_),
      referFrom(std::move(referFrom_)),
      msgId(msgId_),
      baseMsgId(baseMsgId_),
      sendTime(sendTime_ ? *sendTime_ : engine::now()),
      headPath(std::move(headPath_)),
      msgContents(std::move(msgContents_)) {}

Json ConferenceMessage::toJson() const {
  Json j = Json::object();
  j["fromUid"] = fromUid;
  j["fromName"] = stringOrNull(fromName);
  j["fromLid"] = stringOrNull(fromLid);
  j["corpId"] = corpId;
  j["referFrom"] = referFrom;
  j["msgId"] = msgId;
  j["baseMsgId"] = baseMsgId;
  j["sendTime"] = sendTime;
  j["isSelfMsg"] = isSelfMsg;
  j["headPath"] = stringOrNull(headPath);
  if (msgContents) {
    Json list = Json::array();
    for (const auto& c : *msgContents) list.push_back(c ? c->toJson() : Json());
    j["msgContents"] = std::move(list);
  } else {
    j["msgContents"] = nullptr;
  }
  return j;
}

ConferenceMessage ConferenceMessage::fromJson(const Json& map) {
  asMap(map, "message");
  std::optional<std::vector<std::shared_ptr<MessageContent>>> contents;
  auto fromUid = optInt(map, "fromUid").value_or(0);
  auto fromName = optString(map, "fromName");
  auto fromLid = optString(map, "fromLid");
  auto corpId = optInt(map, "corpId").value_or(1);
  auto referFrom = optString(map, "referFrom").value_or("user");
  auto msgId = optInt(map, "msgId").value_or(0);
  auto baseMsgId = optInt(map, "baseMsgId").value_or(0);
  auto sendTime = optInt(map, "sendTime");
  auto headPath = optString(map, "headPath");
  if (const Json* list = setValue(map, "msgContents")) {
    contents.emplace();
    for (const auto& item : asList(*list, "msgContents")) {
      contents->push_back(contentFromJson(item));
    }
  }
  ConferenceMessage m(fromUid, fromName, fromLid, corpId, msgId, baseMsgId, referFrom,
                      std::move(contents), sendTime, headPath);
  if (!present(map, "isSelfMsg")) throw MeetingTypeError("\"isSelfMsg\": missing");
  m.isSelfMsg = asBool(map["isSelfMsg"], "isSelfMsg");
  return m;
}

std::string ConferenceMessage::getShowTime() const {
  std::time_t seconds = static_cast<std::time_t>(sendTime / 1000);
  if (sendTime < 0 && sendTime % 1000 != 0) --seconds;
  std::tm local{};
  localtime_r(&seconds, &local);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", local.tm_hour, local.tm_min);
  return buf;
}
