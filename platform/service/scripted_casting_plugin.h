#pragma once
// The casting plugin as the app's tests meet it on "mivo_method_call": it
// answers every call as the native plugin does and reports cast states. The
// main box is the one of the last start; its states come as "getCurrState",
// every other box's as "getChildCurrState". Scripts make it fail a start,
// stay silent on a call, or send no state for a code.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/method_channel.h"

namespace service {

struct ScriptedCastBox {
  std::string code;
  std::string room;
  std::string office;
  std::string boxStatus = "2";
  std::string lanIp;  // sent as "lan_ip" when set
};

class ScriptedCastingPlugin {
 public:
  // `later` runs the plugin's state reports after the call's answer (the
  // engine's loop in tests); by default they run at once.
  explicit ScriptedCastingPlugin(channels::BinaryMessenger& messenger,
                                 std::function<void(std::function<void()>)> later = nullptr);
  ~ScriptedCastingPlugin();
  ScriptedCastingPlugin(const ScriptedCastingPlugin&) = delete;
  ScriptedCastingPlugin& operator=(const ScriptedCastingPlugin&) = delete;

  // The boxes the search and the starts know.
  std::vector<ScriptedCastBox> boxes;
  // The status a start or add reports for a code: 200000 (main) or 200 (added)
  // for a known box, 4046 for any other code, unless set here.
  std::map<std::string, int64_t> startStatus;
  // Calls of these methods are never answered.
  std::set<std::string> silentMethods;
  // Calls of these methods wait until `answerHeld` lets them through, so
  // tests can answer them in any order.
  std::set<std::string> heldMethods;
  // Codes for which no state is reported.
  std::set<std::string> quietCodes;
  bool driverInstalled = false;
  bool installWorks = true;

  // The calls so far: the method, a space and its arguments as JSON.
  const std::vector<std::string>& calls() const { return calls_; }
  // The main box's code; empty when no cast runs.
  const std::string& mainCode() const { return mainCode_; }
  // Reports a state as the plugin does, routed by the main code.
  void reportState(const std::string& code, int64_t status);
  size_t heldCount() const { return held_.size(); }
  // Answers the `index`-th call still held (in the order they came).
  void answerHeld(size_t index);

 private:
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);
  void answer(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);
  void report(const std::string& method, const std::string& code, int64_t status);
  int64_t startStatusOf(const std::string& code, bool main) const;

  channels::MethodChannel channel_;
  std::function<void(std::function<void()>)> later_;
  std::vector<std::string> calls_;
  std::string mainCode_;
  std::vector<std::unique_ptr<channels::MethodResult>> unanswered_;
  std::vector<std::pair<channels::MethodCall, std::unique_ptr<channels::MethodResult>>> held_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace service
