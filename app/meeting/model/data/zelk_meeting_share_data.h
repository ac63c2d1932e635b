#pragma once
// What a conference shares right now: the kind, the sharer and one record
// per kind of share.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The boards the signalling announced, by id, walked in the order they were
// first announced; a board announced again keeps its place.
class ZelkRezizOdiviNotifyCache {
 public:
  using Entry = std::pair<std::string, std::shared_ptr<ZelkRezizOdiviData>>;

  void put(const std::string& id, std::shared_ptr<ZelkRezizOdiviData> board) {
    for (auto& entry : entries_) {
      if (entry.first == id) {
        entry.second = std::move(board);
        return;
      }
    }
    entries_.emplace_back(id, std::move(board));
  }
  // 1 when `id` is held, else 0.
  size_t count(const std::string& id) const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.first == id; });
  }
  // Whether `id` was held.
  bool erase(const std::string& id) {
    return std::erase_if(entries_, [&](const Entry& e) { return e.first == id; }) != 0;
  }
  void clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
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
  ZelkRezizOdiviNotifyCache signalledRezizodivis;

  Json toJson() const;
  // Keys of the wrong kind are skipped; a position outside an enumeration is
  // a range error.
  void updateWithJson(const Json& map);
};
