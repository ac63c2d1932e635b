#include "app/meeting/model/data/zelk_rezizodivi_data.h"

#include <charconv>

#include "app/services/base64_text.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"

using namespace model_json;

ZelkRezizOdiviData::ZelkRezizOdiviData() : timestamp(std::to_string(engine::now())) {}

Json ZelkRezizOdiviData::toJson() const {
  Json j = Json::object();
  j["type"] = enumPosition(type);
  j["rezizOdiviId"] = rezizOdiviId;
  j["sponsorId"] = sponsorId;
  j["allowAdd"] = allowAdd;
  j["allowModify"] = allowModify;
  j["allowDisplay"] = allowDisplay;
  j["undoSize"] = undoSize;
  j["redoSize"] = redoSize;
  j["recognize"] = recognize;
  return j;
}

void ZelkRezizOdiviData::updateWithJson(const Json* map) {
  if (!map || map->is_null()) return;
  if (auto v = optInt(*map, "type")) type = enumFromPosition<ZelkRezizOdiviType>(*v);
  if (auto v = optString(*map, "rezizOdiviId")) rezizOdiviId = *v;
  if (auto v = optString(*map, "sponsorId")) sponsorId = *v;
  if (auto v = optBool(*map, "allowAdd")) allowAdd = *v;
  if (auto v = optBool(*map, "allowModify")) allowModify = *v;
  if (auto v = optBool(*map, "allowDisplay")) allowDisplay = *v;
  if (auto v = optInt(*map, "undoSize")) undoSize = *v;
  if (auto v = optInt(*map, "redoSize")) redoSize = *v;
  if (auto v = optBool(*map, "recognize")) recognize = *v;
}

namespace {

std::vector<std::string> splitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

const char* flag(bool b) { return b ? "1" : "0"; }

}  // namespace

std::string ZelkRezizOdiviData::base64Str() const {
  if (type == ZelkRezizOdiviType::none || rezizOdiviId.empty() || sponsorId.empty()) {
    LogUtil::error("rezizodivi", "rezizodiviInfo is null");
    return "";
  }
  const std::string kind = type == ZelkRezizOdiviType::annotate ? "annotation" : "rezizodivi";
  const std::string line = rezizOdiviId + "|" + kind + "|" + sponsorId + "|" + timestamp + "|" +
                           flag(allowAdd) + "," + flag(allowModify) + "," + flag(allowDisplay);
  return base64_text::encode(line);
}

ZelkRezizOdiviData ZelkRezizOdiviData::fromBase64(const std::string& text) {
  ZelkRezizOdiviData data;
  data.updateWhiteBase64(text);
  return data;
}

void ZelkRezizOdiviData::updateWhiteBase64(const std::optional<std::string>& text) {
  if (!text) return;
  updateData(base64_text::decodeQueryUtf8(*text));
}

void ZelkRezizOdiviData::updateData(const std::string& line) {
  const auto parts = splitOn(line, '|');
  if (parts.size() < 5) return;
  rezizOdiviId = parts[0];
  if (parts[1] == "annotation") type = ZelkRezizOdiviType::annotate;
  if (parts[1] == "rezizodivi") type = ZelkRezizOdiviType::rezizOdivi;
  sponsorId = parts[2];
  timestamp = parts[3];
  const auto permissions = splitOn(parts[4], ',');
  if (permissions.size() < 3) return;
  allowAdd = permissions[0] == "1";
  allowModify = permissions[1] == "1";
  allowDisplay = permissions[2] == "1";
}

ZelkTeklRezizOdiviData ZelkTeklRezizOdiviData::fromJson(const std::string& text) {
  const Json j = bounded_json::parse<Json>(text);
  if (j.is_discarded() || !j.is_object()) {
    throw MeetingTypeError("rezizodivi report is not a JSON object");
  }
  auto text_ = [&](const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
      throw MeetingTypeError(std::string("rezizodivi report: \"") + key + "\" is not a text");
    }
    return it->get<std::string>();
  };
  ZelkTeklRezizOdiviData data;
  data.rezizodiviId = text_("rezizodiviId");
  auto code = j.find("error_code");
  if (code == j.end() || !code->is_number_integer()) {
    throw MeetingTypeError("rezizodivi report: \"error_code\" is not an integer");
  }
  // An unsigned code past the signed range must not wrap onto a known one.
  const bool outOfRange = code->is_number_unsigned() &&
                          code->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
  switch (outOfRange ? int64_t{1} : code->get<int64_t>()) {
    case 0: data.code = ZelkTeklRezizodiviCode::ok; break;
    case -1: data.code = ZelkTeklRezizodiviCode::genErr; break;
    case -2: data.code = ZelkTeklRezizodiviCode::innerErr; break;
    case -3: data.code = ZelkTeklRezizodiviCode::malformed; break;
    case -4: data.code = ZelkTeklRezizodiviCode::dupStart; break;
    default: data.code = ZelkTeklRezizodiviCode::noAuth; break;
  }
  data.errorDesc = text_("error_desc");
  const std::string sponsor = text_("sponsorUserName");
  const char* end = sponsor.data() + sponsor.size();
  auto [ptr, ec] = std::from_chars(sponsor.data(), end, data.sponsorUserName);
  if (sponsor.empty() || ec != std::errc() || ptr != end) {
    throw MeetingTypeError("rezizodivi report: sponsor \"" + sponsor + "\" is not a number");
  }
  data.json = text;
  return data;
}
