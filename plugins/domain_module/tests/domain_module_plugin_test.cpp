/*
 * Checks the plugin by calling it from one end of a loopback messenger while it is registered on
 * the other. invoke reduces success, error or not implemented to an Answer whose kind is compared
 * as text. expectedVersion reads uname itself, so the expected text follows the machine the test
 * runs on.
 */
#include "plugins/domain_module/domain_module_plugin.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>
#include <vector>

#include "platform/channels/testing/loopback_messenger.h"

namespace domain_module {
namespace {

using channels::EncodableValue;
using channels::MethodChannel;
using channels::MethodError;
using channels::testing::LoopbackMessenger;

struct Answer {
  // Remains if no callback runs, so a call left without an answer matches none of the expected
  // kinds.
  std::string kind = "none";
  EncodableValue result;
};

Answer invoke(LoopbackMessenger& loop, const std::string& method, const EncodableValue& args) {
  Answer answer;
  // The channel is a temporary and the callbacks write to a local by reference, so the answer must
  // arrive before invokeMethod returns, as it does over the loopback.
  MethodChannel(&loop.second(), "DomainModule.MethodChannel")
      .invokeMethod(method, args,
                    {[&](const EncodableValue& r) {
                       answer = {"success", r};
                     },
                     [&](const MethodError& e) {
                       // The code becomes part of kind, so a failed comparison prints which error
                       // came back.
                       answer = {"error:" + e.code, {}};
                     },
                     [&] {
                       answer = {"notImplemented", {}};
                     }});
  return answer;
}

std::string expectedVersion() {
  utsname names{};
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used in
  // a function that returns a string.
  EXPECT_EQ(uname(&names), 0);
  return std::string("macOS ") + names.release;
}

TEST(DomainModulePluginTest, AnswersThePlatformVersionAndNothingElse) {
  LoopbackMessenger loop;
  channels::PluginRegistrar registrar(&loop.first());
  DomainModulePlugin::registerWith(registrar);
  EXPECT_EQ(registrar.delegateCount(), 1u);

  struct Case {
    const char* method;
    EncodableValue args;
    const char* kind;
  };
  // Arguments of whatever shape do not change the answer, while the method name must match
  // exactly: other capitals, a trailing space or an empty name are not implemented.
  const std::vector<Case> cases = {
      {"getPlatformVersion", EncodableValue(), "success"},
      {"getPlatformVersion", channels::EncodableMap{{"a", int32_t{1}}}, "success"},
      {"getPlatformVersion", channels::EncodableList{"x", 2.5}, "success"},
      {"GetPlatformVersion", EncodableValue(), "notImplemented"},
      {"getplatformversion", EncodableValue(), "notImplemented"},
      {"getPlatformVersion ", EncodableValue(), "notImplemented"},
      {"", EncodableValue(), "notImplemented"},
  };
  for (const auto& c : cases) {
    Answer answer = invoke(loop, c.method, c.args);
    EXPECT_EQ(answer.kind, c.kind) << c.method;
    if (answer.kind == "success") {
      // Fatal, so that as<std::string>() is not reached on a value of another kind.
      ASSERT_TRUE(answer.result.is<std::string>());
      EXPECT_EQ(answer.result.as<std::string>(), expectedVersion());
      EXPECT_EQ(answer.result.as<std::string>().rfind("macOS ", 0), 0u);
    }
  }
}

TEST(DomainModulePluginTest, EveryEngineGetsItsOwnChannelAndPlugin) {
  LoopbackMessenger first;
  LoopbackMessenger second;
  channels::PluginRegistrar firstRegistrar(&first.first());
  channels::PluginRegistrar secondRegistrar(&second.first());
  DomainModulePlugin::registerWith(firstRegistrar);
  EXPECT_TRUE(first.first().hasHandler("DomainModule.MethodChannel"));
  // Checked between the two registrations, to show that registering with one engine leaves the
  // other untouched.
  EXPECT_FALSE(second.first().hasHandler("DomainModule.MethodChannel"));
  DomainModulePlugin::registerWith(secondRegistrar);
  EXPECT_EQ(invoke(first, "getPlatformVersion", {}).kind, "success");
  EXPECT_EQ(invoke(second, "getPlatformVersion", {}).kind, "success");
  EXPECT_EQ(firstRegistrar.delegateCount(), 1u);
  EXPECT_EQ(secondRegistrar.delegateCount(), 1u);
}

TEST(DomainModulePluginTest, MalformedCallsAnswerAnError) {
  LoopbackMessenger loop;
  channels::PluginRegistrar registrar(&loop.first());
  DomainModulePlugin::registerWith(registrar);
  std::string kind;
  // Sent as raw bytes, since a MethodChannel would encode a well-formed call.
  const uint8_t garbage[] = {0xff, 0x01};
  loop.second().send(
      "DomainModule.MethodChannel", garbage, sizeof garbage, [&](const uint8_t* data, size_t size) {
        auto envelope = channels::StandardMethodCodec().decodeEnvelope(data, size);
        kind = envelope.kind == decltype(envelope)::Kind::error ? envelope.error.code : "other";
      });
  EXPECT_EQ(kind, "malformed-call");
}

}  // namespace
}  // namespace domain_module
