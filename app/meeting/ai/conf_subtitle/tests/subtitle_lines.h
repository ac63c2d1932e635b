#pragma once
// A final caption line of a speaker, in the form the main engine sends the
// subtitle window.
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/zelk_smart_record_desk_json.h"

namespace subtitle_testing {

inline Json deskLine(int64_t textId, int64_t uid, const std::string& text) {
  ZelkSmartRecordMessage m;
  m.textId = textId;
  m.speakerUid = uid;
  m.asrText = text;
  m.endFlag = true;
  m.member = ConferenceMember::create(uid, std::nullopt, "Speaker");
  return smart_record_desk_json::toDeskJson(&m);
}

}  // namespace subtitle_testing
