#pragma once
// The meeting's view of a shared rezizodivi, as far as the share data and
// the conference map carry it between engines, and the RTC engine's report
// of one.
#include <cstdint>
#include <optional>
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

  // The information line "id|kind|sponsor|timestamp|add,modify,display" in
  // Base64; empty (and logged) without a type, id or sponsor.
  std::string base64Str() const;
  static ZelkRezizOdiviData fromBase64(const std::string& text);
  // Text that is not Base64 of UTF-8 throws Base64FormatError.
  void updateWhiteBase64(const std::optional<std::string>& text);
  // A short line changes nothing; a short permission field keeps the
  // permissions.
  void updateData(const std::string& line);
};

struct ZelkTeklRezizOdiviData {
  std::string rezizodiviId;
  ZelkTeklRezizodiviCode code = ZelkTeklRezizodiviCode::noAuth;
  std::string errorDesc;
  int64_t sponsorUserName = 0;
  std::string json;

  // The RTC engine's report: not JSON, a missing or mistyped key or a
  // sponsor that is no decimal number throws MeetingTypeError.
  static ZelkTeklRezizOdiviData fromJson(const std::string& text);
};
