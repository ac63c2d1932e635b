/*
 * Carries a meeting's business context between JSON and a record without optional fields: absent
 * texts become empty and absent numbers 0, and toMap writes them out that way. Document details
 * can also arrive later through updateLumShareData.
 */
#include "app/meeting/model/data/business_extra.h"

using namespace model_json;

const std::string& businessTypeWire(BusinessExtraType type) {
  // Indexed by enum position, so the order must stay none, group, theme. The array is static
  // because a reference into it is returned.
  static const std::string texts[] = {"", "group", "theme"};
  return texts[enumPosition(type)];
}

BusinessExtra BusinessExtra::fromMap(const Json& map) {
  asMap(map, "business_extra");
  BusinessExtra b;
  std::string type = optString(map, "business_type").value_or("");
  // An unlisted type is read as none, so toMap writes it back as an empty text.
  b.businessType = type == "group"   ? BusinessExtraType::group
                   : type == "theme" ? BusinessExtraType::theme
                                     : BusinessExtraType::none;
  b.chatId = optInt(map, "chat_id").value_or(0);
  b.chatType = optInt(map, "chat_type").value_or(0);
  b.aiRecord = optInt(map, "ai_record").value_or(0);
  b.aiSummary = optInt(map, "ai_summary").value_or(0);
  b.confName = optString(map, "conf_name").value_or("");
  b.docId = optString(map, "doc_id").value_or("");
  b.url = optString(map, "url").value_or("");
  b.docName = optString(map, "doc_name").value_or("");
  return b;
}

Json BusinessExtra::toMap() const {
  Json j = Json::object();
  j["business_type"] = businessTypeWire(businessType);
  j["chat_id"] = chatId;
  j["chat_type"] = chatType;
  j["conf_name"] = confName;
  j["ai_record"] = aiRecord;
  j["ai_summary"] = aiSummary;
  j["doc_id"] = docId;
  j["url"] = url;
  j["doc_name"] = docName;
  return j;
}

Json BusinessExtra::forCreate() const {
  Json j = Json::object();
  // The other types give an empty map, not null.
  if (businessType != BusinessExtraType::group) return j;
  j["business_type"] = "group";
  j["chat_type"] = chatType;
  j["chat_id"] = chatId;
  return j;
}

void BusinessExtra::updateLumShareData(const Json* map) {
  if (!map || !map->is_object()) return;
  // A document is taken only as a whole: if one of the three values is missing, the one already
  // held stays.
  if (!setValue(*map, "docId") || !setValue(*map, "url") || !setValue(*map, "docName")) return;
  // All three are checked before any is taken, so a wrong kind changes nothing.
  std::string newDocId = asString((*map)["docId"], "docId");
  std::string newUrl = asString((*map)["url"], "url");
  std::string newDocName = asString((*map)["docName"], "docName");
  docId = std::move(newDocId);
  url = std::move(newUrl);
  docName = std::move(newDocName);
}
