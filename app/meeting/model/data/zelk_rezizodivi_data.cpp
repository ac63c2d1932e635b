#include "app/meeting/model/data/zelk_rezizodivi_data.h"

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
