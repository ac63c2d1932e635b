#include "app/meeting/model/data/zelk_smart_record_desk_json.h"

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

std::optional<std::vector<ZelkTagMemberInfo>> readTagMembers(const Json& map, const char* key) {
  const Json* list = setValue(map, key);
  if (!list) return std::nullopt;
  std::vector<ZelkTagMemberInfo> out;
  for (const Json& entry : asList(*list, key)) {
    if (entry.is_null()) continue;
    out.push_back(ZelkTagMemberInfo::fromMap(asMap(entry, key)));
  }
  return out;
}

}  // namespace

Json toDeskJson(const ZelkSmartRecordMessage* m) {
  if (!m) return nullptr;
  return Json{{"startTime", intOrNull(m->startTime)},
              {"endTime", intOrNull(m->endTime)},
              {"confBeginTime", intOrNull(m->confBeginTime)},
              {"speakerUid", intOrNull(m->speakerUid)},
              {"textFlag", stringOrNull(m->textFlag)},
              {"textId", intOrNull(m->textId)},
              {"asrText", stringOrNull(m->asrText)},
              {"refinedText", stringOrNull(m->refinedText)},
              {"endFlag", boolOrNull(m->endFlag)},
              {"thumbsupTagsCount", intOrNull(m->thumbsupTagsCount)},
              {"manualMarkTagsCount", intOrNull(m->manualMarkTagsCount)},
              {"selfThumbsupTag", boolOrNull(m->selfThumbsupTag)},
              {"selfMarkTag", boolOrNull(m->selfMarkTag)},
              {"recordOpened", boolOrNull(m->recordOpened)},
              {"likeMembers", tagMembers(m->likeMembers)},
              {"flagMembers", tagMembers(m->flagMembers)},
              {"member", m->member ? m->member->toJson() : Json(nullptr)}};
}

SmartRecordMessagePtr fromDeskJson(const Json& map) {
  if (map.is_null()) return nullptr;
  asMap(map, "subtitle");
  auto m = std::make_shared<ZelkSmartRecordMessage>();
  m->startTime = optInt(map, "startTime");
  m->endTime = optInt(map, "endTime");
  m->confBeginTime = optInt(map, "confBeginTime");
  m->speakerUid = optInt(map, "speakerUid");
  m->textFlag = optString(map, "textFlag");
  m->textId = optInt(map, "textId");
  m->asrText = optString(map, "asrText");
  m->refinedText = optString(map, "refinedText");
  m->endFlag = optBool(map, "endFlag");
  m->thumbsupTagsCount = optInt(map, "thumbsupTagsCount");
  m->manualMarkTagsCount = optInt(map, "manualMarkTagsCount");
  m->selfThumbsupTag = optBool(map, "selfThumbsupTag");
  m->selfMarkTag = optBool(map, "selfMarkTag");
  m->recordOpened = optBool(map, "recordOpened");
  m->likeMembers = readTagMembers(map, "likeMembers");
  m->flagMembers = readTagMembers(map, "flagMembers");
  if (const Json* member = setValue(map, "member"))
    m->member = ConferenceMember::fromMap(asMap(*member, "member"));
  return m;
}

}  // namespace smart_record_desk_json
