#pragma once
// The host's side of howling suppression: it keeps the howling record that
// the prepare window's engine hands over ("event_howling_state") for the
// main meeting engine to read ("recv_howling_state"), notes each request to
// lower the speaker ("setHowlingVloume"), and serves the meeting-room
// terminal's authorisation on the embedded web service, signed with keys it
// gives its engines through their environment.
#include <string>
#include <vector>

#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"

namespace service {
class LoopbackHttpServer;
struct HttpRequestRecord;
}  // namespace service

namespace devhost {

class HostApiService;

class HowlingEvents {
 public:
  static constexpr char kAuthPath[] = "/meeting/deviceAttendee/auth";
  static constexpr size_t kMaxRecordBytes = 4096;

  // Without a server nothing is authorised here. The keys are the
  // environment's when set, else new ones for this run, set there for the
  // engines to come.
  HowlingEvents(HostApiService& api, service::LoopbackHttpServer* server);
  ~HowlingEvents();

  // The record as the engine sent it, JSON text; empty before any.
  const std::string& record() const { return record_; }
  const std::vector<EngineId>& volumeLowered() const { return volumeLowered_; }
  const std::string& accessKey() const { return accessKey_; }
  // True when the request carries the four fields and the right signature.
  bool authorised(const service::HttpRequestRecord& request) const;

 private:
  HostApiService& api_;
  std::string record_;
  std::vector<EngineId> volumeLowered_;
  std::string accessKey_;
  std::string signingKey_;
};

}  // namespace devhost
