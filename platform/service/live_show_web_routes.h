#pragma once
// The live-show service ("/voip/live/api/shows"), whose operation is the
// query's "op": "meeting_record" creates the live stream a smart recording
// is pushed to, "share_live" shares a live broadcast's link to chats. Both
// carry a v1 signature ("v1/" + access key + "/" + time + "/" + MD5 hex of
// access key, secret key, time and the body as sent), checked against the
// service's one pair of keys with a time within five minutes of its clock.
// Keys are made per run unless set.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/service/loopback_http_server.h"

namespace service {

class LiveShowWebRoutes {
 public:
  static constexpr char kShowsPath[] = "/voip/live/api/shows";
  static constexpr int64_t kMaxSkewMs = 5 * 60 * 1000;
  static constexpr size_t kMaxBodyBytes = 64 * 1024;

  explicit LiveShowWebRoutes(LoopbackHttpServer& server);

  void setKeys(std::string accessKey, std::string secretKey);
  const std::string& accessKey() const { return accessKey_; }
  const std::string& secretKey() const { return secretKey_; }
  // The service's clock in ms since the epoch; the system clock unless set.
  void setClock(std::function<int64_t()> now) { now_ = std::move(now); }
  // The code a recording's live stream is answered with (200 creates it).
  void setRecordCode(int64_t code) { recordCode_ = code; }

  // The meetings ("conf_id") whose recording got a live stream, oldest first.
  const std::vector<std::string>& recordings() const { return recordings_; }
  // The live ids of the shares taken, oldest first.
  const std::vector<std::string>& shares() const { return shares_; }

 private:
  void shows(std::shared_ptr<HttpExchange> ex);
  void meetingRecord(HttpExchange& ex);
  void shareLive(HttpExchange& ex);
  bool signedRight(const HttpRequestRecord& r) const;

  std::string accessKey_;
  std::string secretKey_;
  std::function<int64_t()> now_;
  int64_t recordCode_ = 200;
  std::vector<std::string> recordings_;
  std::vector<std::string> shares_;
};

}  // namespace service
