#pragma once
// The video layout computed for the RTC engine and the one it last accepted.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_enums.h"


class ZelkVideoLayoutData {
 public:
  MemberPtr memberInfo;
  std::vector<MemberPtr> visibleMembers;
  std::optional<ZKRtcVideoLayoutParam> bigParam;
  std::optional<ZKRtcVideoLayoutParam> contentParam;
  std::vector<ZKRtcVideoLayoutParam> smallParams;
  std::map<int64_t, MemberPtr> textureMembers;
  std::optional<ZelkVideoDisplayMode> appliedMode;
  std::optional<std::vector<ZKRtcVideoLayoutParam>> appliedParams;

  // Big, then content, then the small views: a new list.
  std::vector<ZKRtcVideoLayoutParam> allLayoutParams() const;
};
