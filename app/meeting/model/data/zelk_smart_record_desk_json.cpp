#include "app/meeting/model/data/zelk_smart_record_desk_json.h"

#include <charconv>

#include "app/meeting/model/data/conference_member.h"

namespace smart_record_desk_json {
namespace {

using namespace model_json;

Json tagMembers(const std::optional<std::vector<ZelkTagMemberInfo>>& members) {
  if (!members) return nullptr;
  Json list = Json::array();
  for (const auto& m : *members)
    list.push_back({{"uid", std::to_string(m.uid)}, {"timestamp", std::to_string(m.timestamp)}});
  return list;
}

Json count(const std::optional<std::vector<ZelkTagMemberInfo>>& members) {
  if (!members) return nullptr;
  return members->size();
}

// Decimal text or a number; 0 for anything else, as the senders' maps vary.
int64_t lenientDecimal(const Json* value) {
  if (!value) return 0;
  if (value->is_number_integer()) return value->get<int64_t>();
  if (!value->is_string()) return 0;
  const std::string& text = value->get_ref<const std::string&>();
  int64_t out = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() ? out : 0;
}

std::optional<std::vector<ZelkTagMemberInfo>> readTagMembers(const Json& map, const char* key) {
  const Json* list = setValue(map, key);
  if (!list) return std::nullopt;
  std::vector<ZelkTagMemberInfo> out;
  for (const Json& entry : asList(*list, key)) {
    if (entry.is_null()) continue;
    const Json& info = asMap(entry, key);
    out.push_back(
        {lenientDecimal(setValue(info, "uid")), lenientDecimal(setValue(info, "timestamp"))});
  }
  return out;
}

}  // namespace

Json toDeskJson(const ZelkSmartRecordMessage* m) {
  if (!m) return nullptr;
  return Json{{"startTime", m->startTime},
              {"endTime", m->endTime ? Json(*m->endTime) : Json(nullptr)},
              {"confBeginTime", m->confBeginTime},
              {"speakerUid", m->speakerUid},
              {"textFlag", m->textFlag},
              {"textId", m->textId},
              {"asrText", m->asrText},
              {"refinedText", m->refinedText ? Json(*m->refinedText) : Json(nullptr)},
              {"endFlag", m->endFlag},
              {"thumbsupTagsCount", count(m->likeMembers)},
              {"manualMarkTagsCount", count(m->flagMembers)},
              {"selfThumbsupTag", m->selfThumbsupTag},
              {"selfMarkTag", m->selfMarkTag},
              {"recordOpened", m->recordOpened},
              {"likeMembers", tagMembers(m->likeMembers)},
              {"flagMembers", tagMembers(m->flagMembers)},
              {"member", m->member ? m->member->toJson() : Json(nullptr)}};
}

SmartRecordMessagePtr fromDeskJson(const Json& map) {
  if (map.is_null()) return nullptr;
  asMap(map, "subtitle");
  auto m = std::make_shared<ZelkSmartRecordMessage>();
  m->startTime = optInt(map, "startTime").value_or(0);
  m->endTime = optInt(map, "endTime");
  m->confBeginTime = optInt(map, "confBeginTime").value_or(0);
  m->speakerUid = optInt(map, "speakerUid").value_or(0);
  m->textFlag = optString(map, "textFlag").value_or("");
  m->textId = optInt(map, "textId").value_or(0);
  m->asrText = optString(map, "asrText").value_or("");
  m->refinedText = optString(map, "refinedText");
  m->endFlag = optBool(map, "endFlag").value_or(false);
  optInt(map, "thumbsupTagsCount");
  optInt(map, "manualMarkTagsCount");
  m->selfThumbsupTag = optBool(map, "selfThumbsupTag").value_or(false);
  m->selfMarkTag = optBool(map, "selfMarkTag").value_or(false);
  m->recordOpened = optBool(map, "recordOpened").value_or(false);
  m->likeMembers = readTagMembers(map, "likeMembers");
  m->flagMembers = readTagMembers(map, "flagMembers");
  if (const Json* member = setValue(map, "member"))
    m->member = ConferenceMember::fromMap(asMap(*member, "member"));
  return m;
}

}  // namespace smart_record_desk_json
