#pragma once
// Common ground of the RTC binding tests: a virtual clock, a scripted host as
// the engine's messenger that also plays the plugins (answers their calls and
// calls back into the app), fresh wrappers, and uncaught errors collected.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/services/json_params.h"
#include "app/services/testing/host_api_script.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/testing/await_task.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace rtc_testing {

using Value = channels::EncodableValue;
using Json = nlohmann::ordered_json;
using Reply = engine::testing::ScriptedHost::MethodReply;

// The host, which also sees the app's method handlers so that a test can
// call them as a plugin would.
class PluginHost : public app_testing::HostApiScript {
 public:
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override {
    handlers_[channel] = handler;
    HostApiScript::setMessageHandler(channel, std::move(handler));
  }

  struct Answer {
    bool answered = false;
    channels::StandardMethodCodec::Envelope envelope{};
  };
  // Calls the app's handler of `channel` with a method call; the answer is
  // there once the loop has run.
  std::shared_ptr<Answer> callApp(const std::string& channel, const std::string& method,
                                  const Value& args = Value()) {
    auto answer = std::make_shared<Answer>();
    auto it = handlers_.find(channel);
    if (it == handlers_.end() || !it->second) {
      ADD_FAILURE() << "the app has no handler on " << channel;
      return answer;
    }
    channels::StandardMethodCodec codec;
    const auto bytes = codec.encodeMethodCall({method, args});
    auto handler = it->second;
    handler(bytes.data(), bytes.size(), [answer](const uint8_t* data, size_t size) {
      answer->answered = true;
      answer->envelope = channels::StandardMethodCodec().decodeEnvelope(data, size);
    });
    return answer;
  }

 private:
  std::map<std::string, channels::BinaryMessageHandler> handlers_;
};

class RtcTest : public ::testing::Test {
 protected:
  RtcTest() : use(clock) {
    previous = engine::setUncaughtErrorHandler([this](std::exception_ptr e) {
      uncaught.push_back(engine::describeError(e));
    });
    FrontCommSdkTexture::instance().reset();
    ZelkTeklSdkWrapper::resetInstance();
    host.answerMethods(kZKRtcEngineChannel, [this](const channels::MethodCall& call) {
      return answerRtc(call);
    });
    clock.runUntilIdle();
    host.clearSent();
  }
  ~RtcTest() override {
    clock.runUntilIdle();
    engine::setUncaughtErrorHandler(previous);
  }

  // The RTC plugin's answer; by default a texture counter for
  // "createTexture" and 0 for everything else.
  virtual Reply answerRtc(const channels::MethodCall& call) {
    if (auto it = rtcAnswers.find(call.method); it != rtcAnswers.end()) {
      return Reply::success(it->second);
    }
    if (call.method == "createTexture") return Reply::success(Value(int64_t{++nextTexture}));
    return Reply::success(Value(int64_t{0}));
  }

  // The plugin calls since the last look, as "method {args}"; with `settle`
  // the loop runs until idle first.
  std::vector<std::string> rtcCalls(bool settle = true) {
    if (settle) clock.runUntilIdle();
    std::vector<std::string> out;
    const auto calls = host.callsOn(kZKRtcEngineChannel);
    for (size_t i = seen; i < calls.size(); ++i) {
      out.push_back(calls[i].method +
                    (calls[i].arguments.isNull() ? "" : " " + fromEncodable(calls[i].arguments).dump()));
    }
    seen = calls.size();
    return out;
  }

  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("log_event")) {
      out.push_back(Json::parse(*m.params).at("msg").get<std::string>());
    }
    return out;
  }

  template <typename T>
  T run(QCoro::Task<T> task) {
    return engine::testing::awaitTask(clock, std::move(task));
  }

  // The host reports the engine ready (created, registered, rendering).
  void engineReady(int64_t registerState = 1) {
    auto& w = ZelkTeklSdkWrapper::instance();
    w.sdkCreated = true;
    w.startFrontRender = true;
    w.sdkRegisterState = registerState;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  PluginHost host;
  engine::UncaughtErrorHandler previous;
  std::vector<std::string> uncaught;
  std::map<std::string, Value> rtcAnswers;
  int64_t nextTexture = 100;
  size_t seen = 0;
};

}  // namespace rtc_testing
