#pragma once
// The meeting's view of a shared rezizodivi, as far as the share data and
// the conference map carry it between engines, and the RTC engine's report
// of one.
#include <cstdint>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

MEETING_ENUM(ZelkRezizOdiviType, none, rezizOdivi, annotate);
MEETING_ENUM(ZelkRezizOdiviState, none, normal, drawing, end);
MEETING_ENUM(ZelkTeklRezizodiviCode, ok, genErr, innerErr, malformed, noAuth, dupStart);

class ZelkRezizOdiviData {
 public:
  ZelkRezizOdiviData();

  ZelkRezizOdiviState state = ZelkRezizOdiviState::none;
  ZelkRezizOdiviType type = ZelkRezizOdiviType::none;
  std::string rezizOdiviId;
  std::string sponsorId;
  std::string timestamp;
  bool allowAdd = true;
  bool allowModify = false;
  bool allowDisplay = true;
  bool recognize = false;
  int64_t undoSize = 0;
  int64_t redoSize = 0;
  bool sharerEnable = false;

  Json toJson() const;
  // Takes each key that holds a value; a wrong kind is a type error, a
  // "type" outside the members a range error.
  void updateWithJson(const Json* map);
};

struct ZelkTeklRezizOdiviData {
  std::string rezizodiviId;
  ZelkTeklRezizodiviCode code = ZelkTeklRezizodiviCode::noAuth;
  std::string errorDesc;
  int64_t sponsorUserName = 0;
  std::string json;
};
