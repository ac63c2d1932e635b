/*
 * Registers plugins as delegates of method channels and checks that a call reaches the plugin of
 * its own channel. It also follows who keeps a plugin alive: the handler left on the messenger
 * does so even after the registrar is gone.
 */
#include "platform/channels/plugin_registrar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/channels/testing/loopback_messenger.h"

namespace channels {
namespace {

// Puts its own name into the answer, so a test can see which delegate was called.
class EchoPlugin : public Plugin {
 public:
  explicit EchoPlugin(std::string name) : name_(std::move(name)) {}
  void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) override {
    result->success(EncodableValue(name_ + ":" + call.method));
  }

 private:
  std::string name_;
};

// Calls "m" from the other end and turns whichever callback runs into text. This relies on
// delivery inside invokeMethod; with a queued loop it would return "no answer".
std::string callOn(testing::LoopbackMessenger& loop, const std::string& channel) {
  std::string answer = "no answer";
  MethodChannel(&loop.second(), channel)
      .invokeMethod("m", EncodableValue(),
                    {[&](const EncodableValue& r) { answer = r.as<std::string>(); },
                     [&](const MethodError& e) { answer = "error " + e.code; },
                     [&] { answer = "not implemented"; }});
  return answer;
}

TEST(PluginRegistrarTest, RoutesEachChannelToItsDelegateAndKeepsIt) {
  testing::LoopbackMessenger loop;
  std::weak_ptr<Plugin> kept;
  {
    PluginRegistrar registrar(&loop.first());
    EXPECT_EQ(registrar.messenger(), &loop.first());
    auto a = std::make_shared<EchoPlugin>("a");
    kept = a;
    MethodChannel channelA(registrar.messenger(), "a");
    MethodChannel channelB(registrar.messenger(), "b");
    // Moves the test's pointer away, so `kept` shows whether anyone else still owns the plugin.
    registrar.addMethodCallDelegate(std::move(a), channelA);
    registrar.addMethodCallDelegate(std::make_shared<EchoPlugin>("b"), channelB);
    EXPECT_EQ(registrar.delegateCount(), 2u);
    EXPECT_FALSE(kept.expired());
    EXPECT_EQ(callOn(loop, "a"), "a:m");
    EXPECT_EQ(callOn(loop, "b"), "b:m");
    EXPECT_EQ(callOn(loop, "c"), "not implemented");
  }
  // The handler still on the messenger keeps its delegate alive.
  EXPECT_FALSE(kept.expired());
  EXPECT_EQ(callOn(loop, "a"), "a:m");
  // Dropping the handler releases the last owner, and the plugin is destroyed.
  loop.first().setMessageHandler("a", nullptr);
  EXPECT_TRUE(kept.expired());
}

}  // namespace
}  // namespace channels
