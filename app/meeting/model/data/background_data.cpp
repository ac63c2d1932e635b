#include "app/meeting/model/data/background_data.h"

using namespace model_json;

BackgroundData::BackgroundData(BackgroundStatus s, int64_t begin, std::optional<int64_t> end)
    : status(s), beginTime(begin), endTime(end) {}

Json BackgroundData::toMap() const {
  Json j = Json::object();
  j["status"] = enumPosition(status);
  j["begin_time"] = beginTime;
  if (endTime) j["end_time"] = *endTime;
  return j;
}

BackgroundData BackgroundData::fromMap(const Json& map) {
  asMap(map, "background_data");
  int64_t code = optInt(map, "status").value_or(0);
  BackgroundStatus s = code == 1   ? BackgroundStatus::background
                       : code == 2 ? BackgroundStatus::foreground
                                   : BackgroundStatus::none;
  int64_t begin = optInt(map, "begin_time").value_or(0);
  int64_t end = optInt(map, "end_time").value_or(0);
  return BackgroundData(s, begin, end);
}

std::string BackgroundData::toString() const {
  return "status: " + std::to_string(enumPosition(status)) +
         ", beginTime: " + std::to_string(beginTime) +
         ", endTime: " + (endTime ? std::to_string(*endTime) : "null");
}
