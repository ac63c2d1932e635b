#include "app/meeting/model/data/zelk_meeting_share_data.h"

#include "app/meeting/model/data/model_text.h"

namespace {
// The integer under key when the map holds one there.
std::optional<int64_t> intIfPresent(const Json& map, const char* key) {
  const Json* v = model_json::setValue(map, key);
  if (!v || !v->is_number_integer()) return std::nullopt;
  return model_json::asInt(*v, key);
}

const Json* mapIfPresent(const Json& map, const char* key) {
  const Json* v = model_json::setValue(map, key);
  return v && v->is_object() ? v : nullptr;
}
}  // namespace

Json ZelkScreenShareData::toJson() const {
  Json j = Json::object();
  j["shareState"] = enumPosition(shareState);
  return j;
}

void ZelkScreenShareData::updateWithJson(const Json* map) {
  if (!map) return;
  if (auto v = intIfPresent(*map, "shareState")) shareState = enumFromPosition<ZelkShareState>(*v);
}

Json ZelkLumShareData::toJson() const {
  Json j = Json::object();
  j["docId"] = docId;
  j["token"] = token;
  j["url"] = url;
  j["shareState"] = enumPosition(shareState);
  return j;
}

void ZelkLumShareData::updateWithJson(const Json* map) {
  if (!map) return;
  auto text = [&](const char* key, std::string& field) {
    const Json* v = model_json::setValue(*map, key);
    if (v && v->is_string()) field = v->get<std::string>();
  };
  text("docId", docId);
  text("token", token);
  text("url", url);
  if (auto v = intIfPresent(*map, "shareState")) shareState = enumFromPosition<ZelkShareState>(*v);
}

void ZelkLumShareData::clearData() {
  docId.clear();
  token.clear();
  url.clear();
  whiteBase64.clear();
}

void ZelkLumShareData::updateWhiteBase64(const std::string& descriptor) {
  whiteBase64 = descriptor;
  std::string decoded = model_text::base64Decode(descriptor);
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t bar = decoded.find('|', start);
    parts.push_back(decoded.substr(start, bar == std::string::npos ? bar : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (parts.size() < 3) return;
  token = parts[0];
  docId = parts[1];
  url = parts[2];
}

Json ZelkMeetingShareData::toJson() const {
  Json j = Json::object();
  j["shareType"] = enumPosition(shareType);
  j["shareMember"] = shareMember ? shareMember->toJson() : Json(nullptr);
  j["rezizOdiviData"] = rezizOdiviData->toJson();
  j["lumShareData"] = lumShareData->toJson();
  j["screenShareData"] = screenShareData->toJson();
  return j;
}

void ZelkMeetingShareData::updateWithJson(const Json& map) {
  if (auto v = intIfPresent(map, "shareType")) {
    shareType = enumFromPosition<ZelkMeetingShareType>(*v);
  }
  if (const Json* v = mapIfPresent(map, "shareMember")) shareMember = ConferenceMember::fromMap(*v);
  if (const Json* v = mapIfPresent(map, "rezizOdiviData")) rezizOdiviData->updateWithJson(v);
  if (const Json* v = mapIfPresent(map, "screenShareData")) screenShareData->updateWithJson(v);
  if (const Json* v = mapIfPresent(map, "lumShareData")) lumShareData->updateWithJson(v);
}
