#pragma once
// The meeting room behind a member that is a room device.
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/model_json.h"

class ConferenceRoom {
 public:
  std::string roomId;
  std::string name;
  std::optional<std::string> location;
  bool isVideo = false;
  std::optional<int64_t> oskUid;
  std::optional<int64_t> quorbUid;
  std::optional<std::string> ciscoNum;
  std::optional<std::string> lyncNum;
  std::optional<std::string> tvPhone;

  static ConferenceRoom fromMap(const Json& map);
  // Applies the keys whose value is not null; a value of the wrong kind is a
  // type error at that key, the keys before it staying applied.
  void updateWithInfo(const Json& map);
  Json toJson() const;
  bool canPhone() const;
};
