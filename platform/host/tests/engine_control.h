#pragma once
// Calls a test engine's control channel "test/engine" from the host side and
// waits, bounded, for the answer.
#include <gtest/gtest.h>

#include <string>

#include "platform/channels/method_channel.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"

namespace devhost::testing {

// The engine's answer; "no answer" when it has no such method. A failure,
// a time-out or a gone engine fails the test.
inline channels::EncodableValue callEngine(DevHost& host, EngineId id, const std::string& method,
                                           const channels::EncodableValue& args = {},
                                           int timeoutMs = 10000) {
  channels::EncodableValue out;
  bool done = false;
  EngineLink* link = host.engine(id);
  if (!link) {
    ADD_FAILURE() << "engine " << id << " is gone";
    return out;
  }
  channels::MethodChannel(link, "test/engine")
      .invokeMethod(method, args,
                    {[&](const channels::EncodableValue& v) { out = v, done = true; },
                     [&](const channels::MethodError& e) {
                       ADD_FAILURE() << method << " failed: " << e.code;
                       done = true;
                     },
                     [&] { out = channels::EncodableValue("no answer"), done = true; }});
  EXPECT_TRUE(engine::testing::waitUntil([&] { return done; }, timeoutMs))
      << method << " timed out";
  return out;
}

}  // namespace devhost::testing
