#pragma once
// The video layout computed for the RTC engine and the one it last accepted.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_enums.h"

// The layout of one video view for the RTC engine.
struct ZKRtcVideoLayoutParam {
  int64_t textureId = 0;
  std::string userName;
  int64_t type = 0;
  int64_t global = 0;
  bool isPlatformView = false;
  bool isSecondEngine = false;
  bool operator==(const ZKRtcVideoLayoutParam&) const = default;
};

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
