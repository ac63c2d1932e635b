/*
 * Operations append a Call to calls first, then throw if told to, and otherwise report error and
 * hand back result. Synchronous ones finish before they return, through syncCall or the same steps
 * written out. Those with a completion go through answer, which runs it at once or parks it in
 * held. Tests set the public fields before a message is sent and read calls afterwards, so a host
 * reused over several cases keeps its old settings and calls until the test resets them.
 */
#pragma once
// A host implementation of the three host APIs for tests: it records every
// call with its arguments in list form and answers as it is told.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/domain_module/api2_host.h"
#include "plugins/domain_module/ar_setting_host_api.h"
#include "plugins/domain_module/record_list.h"
#include "plugins/domain_module/zelk_meeting_main_host_api.h"

namespace domain_module::testing {

class FakeHost : public Api2Host, public ZelkMeetingMainHostApi, public ARSettingHostApi {
 public:
  using Value = channels::EncodableValue;
  using Error = std::optional<channels::MethodError>;
  struct Call {
    std::string operation;
    channels::EncodableList args;
  };

  std::vector<Call> calls;
  // Has to hold the type the operation answers: toHostWithResponse takes only a map and
  // pickPicture only a string, and with anything else they complete without a value.
  Value result;  // answered by the operations that have one
  Error error;   // reported by every operation
  // Tested before throwsNonStandard, so with both set the runtime_error is the one thrown.
  bool throws = false;
  bool throwsNonStandard = false;
  // Asynchronous operations keep their completion here instead of answering.
  bool holdCompletions = false;
  // Entries stay here after they have run, so a test can run one twice; clearing the vector
  // destroys the completions it holds.
  std::vector<std::function<void()>> held;

  void toHostMessage(const Front2NAMessage* message, Completion<Value> completion) override {
    record("toHostMessage", {seen(message)});
    // The result is passed as a present value even when it is null.
    answer<Value>(std::move(completion), result);
  }
  void sendCommand(const BaseCommand* baseCommand, Error& e) override {
    record("sendCommand", {seen(baseCommand)});
    e = error;
  }
  void registerReceiver(const std::vector<std::string>* commandKeys, Error& e) override {
    channels::EncodableList keys;
    if (commandKeys)
      for (const auto& k : *commandKeys) keys.emplace_back(k);
    record("registerReceiver", {commandKeys ? Value(keys) : Value()});
    e = error;
  }
  Value getUsersInfoWith(const channels::EncodableList* imids, Error& e) override {
    record("getUsersInfoWith", {seen(imids)});
    e = error;
    return result;
  }
  void toHostCommand(const std::string* command, const channels::EncodableMap* params,
                     Error& e) override {
    record("toHostCommand", {seen(command), seen(params)});
    e = error;
  }
  void toHostWithResponse(const std::string* command, const channels::EncodableMap* params,
                          Completion<channels::EncodableMap> completion) override {
    record("toHostWithResponse", {seen(command), seen(params)});
    const auto* map = result.getIf<channels::EncodableMap>();
    answer<channels::EncodableMap>(std::move(completion), map ? std::optional(*map) : std::nullopt);
  }
  void setBeauty(const Value* type, const Value* progress, Error& e) override {
    syncCall("setBeauty", {seen(type), seen(progress)}, e);
  }
  void startOrStopBeautiful(const Value* startOrStop, Error& e) override {
    syncCall("startOrStopBeautiful", {seen(startOrStop)}, e);
  }
  Value getStringValueFromUserSharePref(const Value* key, const Value* defaultValue,
                                        Error& e) override {
    syncCall("getStringValueFromUserSharePref", {seen(key), seen(defaultValue)}, e);
    return result;
  }
  void setStringValueToUserSharePref(const Value* key, const Value* value, Error& e) override {
    syncCall("setStringValueToUserSharePref", {seen(key), seen(value)}, e);
  }
  Value getBooleanValueFromUserSharePref(const Value* key, const Value* defaultValue,
                                         Error& e) override {
    syncCall("getBooleanValueFromUserSharePref", {seen(key), seen(defaultValue)}, e);
    return result;
  }
  void setBooleanValueToUserSharePref(const Value* key, const Value* value, Error& e) override {
    syncCall("setBooleanValueToUserSharePref", {seen(key), seen(value)}, e);
  }
  // The type comes by value, so this operation has no absent argument to record.
  void loadCase(int64_t type, Error& e) override { syncCall("loadCase", {Value(type)}, e); }
  void clearCase(Error& e) override { syncCall("clearCase", {}, e); }
  void updateBackground(Error& e) override { syncCall("updateBackground", {}, e); }
  void changeMirror(const Value* mirror, Error& e) override {
    syncCall("changeMirror", {seen(mirror)}, e);
  }
  void closeBeauty(Error& e) override { syncCall("closeBeauty", {}, e); }
  void pickPicture(Completion<std::string> completion) override {
    record("pickPicture", {});
    const auto* path = result.getIf<std::string>();
    answer<std::string>(std::move(completion), path ? std::optional(*path) : std::nullopt);
  }

 private:
  // Turns an argument pointer into something that can be compared. Strings, maps and lists are
  // wrapped, and any type not named here needs a toList overload. An absent argument and a pointer
  // to a null Value both come out as null, so calls cannot tell them apart.
  template <typename T>
  static Value seen(const T* arg) {
    if (!arg) return Value();
    if constexpr (std::is_same_v<T, Value>) {
      return *arg;
    } else if constexpr (std::is_same_v<T, std::string> ||
                         std::is_same_v<T, channels::EncodableMap> ||
                         std::is_same_v<T, channels::EncodableList>) {
      return Value(*arg);
    } else {
      return Value(toList(*arg));
    }
  }
  // The call is stored before anything is thrown, so a failing operation still shows up in calls.
  // Callers set e or run the completion only after this returns, so a throw leaves both untouched.
  void record(std::string operation, channels::EncodableList args) {
    calls.push_back({std::move(operation), std::move(args)});
    if (throws) throw std::runtime_error("the host failed");
    if (throwsNonStandard) throw 42;
  }
  void syncCall(std::string operation, channels::EncodableList args, Error& e) {
    record(std::move(operation), std::move(args));
    e = error;
  }
  template <typename T>
  void answer(Completion<T> completion, std::optional<T> value) {
    // The value and the error are captured now, so a held completion answers with the settings of
    // the moment of the call, even if the test changes result or error before running it.
    auto run = [completion = std::move(completion), value = std::move(value), e = error] {
      completion(value, e);
    };
    if (holdCompletions) {
      held.push_back(std::move(run));
    } else {
      run();
    }
  }
};

}  // namespace domain_module::testing
