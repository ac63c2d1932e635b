#pragma once
// One local report, and the report request body that the casting module's
// web page hands to the app.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct ReportData {
  std::optional<std::string> repId;
  nlohmann::ordered_json repParams;  // a map, or null
  std::optional<std::string> repType;
  // "rep_id", "rep_type", "rep_params", nulls kept.
  nlohmann::ordered_json toJson() const;
  // Values of another type than stated are read as absent.
  static ReportData fromJson(const nlohmann::ordered_json& json);
};

struct Body {
  ReportData data;
  // "data" that is missing or not an object reads as an empty one.
  static Body fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const { return {{"data", data.toJson()}}; }
};
