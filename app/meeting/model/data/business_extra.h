#pragma once
// The business context of a meeting: group or themed meeting, its chat, its
// AI switches and a document attached at booking time.
#include <cstdint>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

class BusinessExtra {
 public:
  BusinessExtraType businessType = BusinessExtraType::none;
  int64_t chatType = 0;
  int64_t chatId = 0;
  std::string confName;
  int64_t aiRecord = 0;
  int64_t aiSummary = 0;
  std::string docId;
  std::string url;
  std::string docName;

  // A type error for a value of the wrong kind.
  static BusinessExtra fromMap(const Json& map);
  Json toMap() const;
  // The create request's part: group meetings only.
  Json forCreate() const;
  void updateLumShareData(const Json* map);
};

const std::string& businessTypeWire(BusinessExtraType type);
