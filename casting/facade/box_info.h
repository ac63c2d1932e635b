#pragma once
// The boxes of the current cast and the values the cast-code client's
// requests and reports carry. Nothing here is saved, and nothing takes a
// lock: the facade guards them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace defaults {
class Value;
}

namespace casting {

class BKBoxInfo {
 public:
  using Text = std::optional<std::string>;
  static std::shared_ptr<BKBoxInfo> instance() { return std::make_shared<BKBoxInfo>(); }

  // One element of a lookup reply; a missing key clears its field.
  void fillModelWithData(const defaults::Value* data);
  // A reply's number: a number or a decimal text, 0 for anything else.
  static int64_t integerOf(const defaults::Value* value);

  int64_t tag = 0;  // 0 the main box, then its place in the list when added
  Text tpCode;
  Text roomName;
  Text clientIP;  // "lan_ip", as the server sent it
  int64_t boxStatus = 0;
  uint64_t port = 0;
  uint64_t state = 0;  // 1 while casting
  bool isAirplay = false;
};

class BKBoxInfoMgr {
 public:
  using Box = std::shared_ptr<BKBoxInfo>;
  static BKBoxInfoMgr& shared();

  void removeAll() { arrBoxInfo_.clear(); }
  void addInfo(const Box& box);
  void removeInfo(const Box& box);
  Box findBoxInfoByCode(const std::optional<std::string>& code) const;
  Box findBoxInfoByIP(const std::optional<std::string>& ip) const;
  const std::vector<Box>& arrBoxInfo() const { return arrBoxInfo_; }
  void setArrBoxInfo(std::vector<Box> boxes) { arrBoxInfo_ = std::move(boxes); }

 private:
  std::vector<Box> arrBoxInfo_;
};

class BKPreferencesMgr {
 public:
  using Text = std::optional<std::string>;
  static BKPreferencesMgr& shared();
  BKPreferencesMgr();

  Text serverAddr;
  Text userName;
  Text sdkVersion;
  Text traceId;

  // Drawn on the first read after it was cleared.
  const std::string& recordID();
  void setRecordID(Text id) { recordID_ = std::move(id); }
  // 11 digits and upper-case letters; two drawn within the same second are
  // equal.
  static std::string generateRandomNumber();

 private:
  Text recordID_;
};

}  // namespace casting
