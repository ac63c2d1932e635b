#pragma once
// What a conference shares right now: the kind, the sharer and one record
// per kind of share.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/data/zelk_rezizodivi_data.h"

class ZelkScreenShareData {
 public:
  ZelkShareState shareState = ZelkShareState::none;

  Json toJson() const;
  void updateWithJson(const Json* map);
};

class ZelkLumShareData {
 public:
  std::string docId;
  std::string token;
  std::string url;
  // The share descriptor as signalling carries it: Base64 of
  // "token|docId|url".
  std::string whiteBase64;
  ZelkShareState shareState = ZelkShareState::none;

  Json toJson() const;
  void updateWithJson(const Json* map);
  void clearData();
  // Keeps the text, then takes token, docId and url from it; a format error
  // when it is not Base64 of UTF-8, the three fields unchanged.
  void updateWhiteBase64(const std::string& descriptor);
};

class ZelkMeetingShareData {
 public:
  ZelkMeetingShareType shareType = ZelkMeetingShareType::none;
  MemberPtr shareMember;
  bool annotationAsked = false;
  std::shared_ptr<ZelkRezizOdiviData> rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();
  std::shared_ptr<ZelkLumShareData> lumShareData = std::make_shared<ZelkLumShareData>();
  std::shared_ptr<ZelkScreenShareData> screenShareData = std::make_shared<ZelkScreenShareData>();
  std::map<std::string, ZelkTeklRezizOdiviData> rtcRezizodivis;
  std::map<std::string, std::shared_ptr<ZelkRezizOdiviData>> signalledRezizodivis;

  Json toJson() const;
  // Keys of the wrong kind are skipped; a position outside an enumeration is
  // a range error.
  void updateWithJson(const Json& map);
};
