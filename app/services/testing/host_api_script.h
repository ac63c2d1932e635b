#pragma once
// A scripted host that speaks the host-API records, for tests of the app's
// services: it installs itself as the engine's messenger, accepts every
// app-to-host call with an empty success by default, numbers commands
// ("event_get_command_seq" gives 1, 2, 3, ...), keeps the shared key-value
// store in memory, and lets a test answer single
// events, read what the app sent as records, and push host-to-app messages.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"
#include "platform/engine/testing/scripted_host.h"

namespace app_testing {

class HostApiScript : public engine::testing::ScriptedHost {
 public:
  using Value = channels::EncodableValue;
  using EventAnswer = std::function<Value(const Front2NAMessage&)>;

  HostApiScript();
  ~HostApiScript() override;

  // Success envelopes [result] for one toHostMessage event.
  void answerHostEvent(const std::string& event, EventAnswer answer);
  void answerHostEvent(const std::string& event, Value result);
  // The error triple for one event.
  void failHostEvent(const std::string& event, const std::string& code,
                     std::optional<std::string> message = std::nullopt, Value details = {});
  // No answer at all (an empty reply) for one event.
  void ignoreHostEvent(const std::string& event);
  // Sequence numbers from `next` on.
  void numberCommandsFrom(int64_t next) { nextSeq_ = next; }

  // What the app sent, as records, oldest first.
  std::vector<Front2NAMessage> sentMessages() const;
  std::vector<Front2NAMessage> sentMessages(const std::string& event) const;
  std::vector<BaseCommand> sentCommands() const;
  std::vector<std::vector<std::string>> registeredKeys() const;

  engine::Future<std::optional<Value>> toFrontMessage(NA2FrontMessage message);
  engine::Future<std::optional<Value>> onTCPResponse(BaseResponse response);

  // What the shared key-value store holds, by key.
  const std::map<std::string, Value>& stored() const { return stored_; }

 private:
  MethodReply keyValue(const channels::MethodCall& call);
  int64_t nextSeq_ = 1;
  std::map<std::string, Value> stored_;
};

}  // namespace app_testing
