/*
 * Reads a room record from JSON, merges later updates into it and writes it back. Creation is an
 * update applied to a default room, so both follow the same key rules.
 */
#include "app/meeting/model/data/conference_room.h"

using namespace model_json;

ConferenceRoom ConferenceRoom::fromMap(const Json& map) {
  ConferenceRoom room;
  room.updateWithInfo(map);
  return room;
}

// A field can be replaced but not cleared, since an absent or null key leaves the former value
// standing.
void ConferenceRoom::updateWithInfo(const Json& map) {
  if (auto v = optString(map, "name")) name = *v;
  if (auto v = optString(map, "room_id")) roomId = *v;
  if (auto v = optString(map, "location")) location = v;
  if (auto v = optBool(map, "is_video")) isVideo = *v;
  if (auto v = optInt(map, "osk_uid")) oskUid = v;
  if (auto v = optInt(map, "quorb_uid")) quorbUid = v;
  if (auto v = optString(map, "cisco_num")) ciscoNum = v;
  if (auto v = optString(map, "lync_num")) lyncNum = v;
  if (auto v = optString(map, "tv_Phone")) tvPhone = v;
}

// Every key is written, unset ones as null, which updateWithInfo skips when reading the map back.
Json ConferenceRoom::toJson() const {
  Json j = Json::object();
  j["room_id"] = roomId;
  j["name"] = name;
  j["location"] = stringOrNull(location);
  j["is_video"] = isVideo;
  j["osk_uid"] = intOrNull(oskUid);
  j["quorb_uid"] = intOrNull(quorbUid);
  j["cisco_num"] = stringOrNull(ciscoNum);
  j["lync_num"] = stringOrNull(lyncNum);
  j["tv_Phone"] = stringOrNull(tvPhone);
  return j;
}

// One number that is not empty is enough.
bool ConferenceRoom::canPhone() const {
  auto filled = [](const std::optional<std::string>& s) { return s && !s->empty(); };
  return filled(tvPhone) || filled(lyncNum) || filled(ciscoNum);
}
