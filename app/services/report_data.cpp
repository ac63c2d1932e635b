#include "app/services/report_data.h"

namespace {

std::optional<std::string> textAt(const nlohmann::ordered_json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

nlohmann::ordered_json ReportData::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["rep_id"] = repId ? nlohmann::ordered_json(*repId) : nlohmann::ordered_json();
  json["rep_type"] = repType ? nlohmann::ordered_json(*repType) : nlohmann::ordered_json();
  json["rep_params"] = repParams;
  return json;
}

ReportData ReportData::fromJson(const nlohmann::ordered_json& json) {
  ReportData data;
  if (!json.is_object()) return data;
  data.repId = textAt(json, "rep_id");
  data.repType = textAt(json, "rep_type");
  if (auto it = json.find("rep_params"); it != json.end() && it->is_object()) {
    data.repParams = *it;
  }
  return data;
}

Body Body::fromJson(const nlohmann::ordered_json& json) {
  Body body;
  if (json.is_object()) {
    if (auto it = json.find("data"); it != json.end() && it->is_object()) {
      body.data = ReportData::fromJson(*it);
    }
  }
  return body;
}
