#pragma once
// Host-API calls from an engine end in this process to the dev host, with the
// reply decoded.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"

namespace devhost::testing {

inline channels::ByteBuffer encodeArgs(channels::EncodableList args) {
  return host_api::codec().encode(channels::EncodableValue(std::move(args)));
}

// The code of an error envelope, or "" for a one-element success envelope.
inline std::string errorCode(const channels::EncodableValue& reply) {
  const auto* list = reply.getIf<channels::EncodableList>();
  return list && list->size() == 3 ? (*list)[0].as<std::string>() : "";
}

// Sends raw bytes; the decoded reply, or nullopt for the empty one.
inline std::optional<channels::EncodableValue> request(engine::HostConnection& engine,
                                                       const std::string& channel,
                                                       const channels::ByteBuffer& bytes) {
  bool done = false;
  channels::ByteBuffer reply;
  engine.messenger().send(channel, bytes.data(), bytes.size(), [&](const uint8_t* d, size_t n) {
    reply.assign(d, d + n);
    done = true;
  });
  EXPECT_TRUE(engine::testing::waitUntil([&] { return done; })) << channel;
  if (reply.empty()) return std::nullopt;
  return host_api::codec().decode(reply);
}

}  // namespace devhost::testing
