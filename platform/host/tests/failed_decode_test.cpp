// The host's channels answer a message whose decode fails for want of memory
// as they answer one that does not decode: with an error, never by letting the
// failure out into the host's loop.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "app/services/host_api/host_api_codec.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"
#include "platform/channels/testing/allocation_limit.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_method_handler.h"
#include "platform/host/host_services.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// Small on the wire, large once decoded: every null becomes a value of its own.
EncodableValue manyNulls() { return EncodableValue(EncodableList(200000)); }

// The allocations a decode of manyNulls() needs are past this; the reply's are not.
constexpr size_t kLargestAllocation = 1 << 20;

class FailedDecodeTest : public ::testing::Test {
 protected:
  FailedDecodeTest() {
    engine::testing::qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
  }

  // Calls the host's handler of `channel` with `bytes` while allocations are limited; the reply's
  // bytes, or nullopt when the handler gave none.
  std::optional<channels::ByteBuffer> call(const char* channel, const channels::ByteBuffer& bytes) {
    const HostChannelHandler* handler = host_->channels().find(channel);
    EXPECT_NE(handler, nullptr) << channel;
    if (!handler) return std::nullopt;
    std::optional<channels::ByteBuffer> reply;
    channels::testing::ScopedAllocationLimit limit(kLargestAllocation);
    EXPECT_NO_THROW((*handler)(1, bytes.data(), bytes.size(), [&reply](const uint8_t* d, size_t n) {
      reply = channels::ByteBuffer(d, d + n);
    })) << channel;
    EXPECT_GE(limit.refused(), 1u) << channel;
    return reply;
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
};

TEST_F(FailedDecodeTest, MeetingCommandsThatCannotBeDecodedGetAnErrorTriple) {
  WindowEvents windows(*host_, *api_);
  const auto bytes = host_api::codec().encode(
      EncodableValue(EncodableList{EncodableValue("open_meeting"), manyNulls()}));
  for (const char* channel : {kMeetingToHostCommandChannel, kMeetingToHostWithResponseChannel}) {
    SCOPED_TRACE(channel);
    const auto reply = call(channel, bytes);
    ASSERT_TRUE(reply);
    const EncodableValue answer = host_api::codec().decode(*reply);
    const auto* triple = answer.getIf<EncodableList>();
    ASSERT_TRUE(triple && triple->size() == 3);
    EXPECT_EQ((*triple)[0], EncodableValue("bad_args"));
  }
}

TEST_F(FailedDecodeTest, MethodCallsThatCannotBeDecodedGetAnErrorEnvelope) {
  MultiWindowService windows(*host_, api_.get());
  const channels::StandardMethodCodec codec;
  const auto bytes = codec.encodeMethodCall(channels::MethodCall{"set", manyNulls()});
  for (const char* channel : {kKeyValueChannel, kMultiWindowChannel}) {
    SCOPED_TRACE(channel);
    const auto reply = call(channel, bytes);
    ASSERT_TRUE(reply);
    const auto envelope = codec.decodeEnvelope(reply->data(), reply->size());
    ASSERT_EQ(envelope.kind, channels::StandardMethodCodec::Envelope::Kind::error);
    EXPECT_EQ(envelope.error.code, "bad_call");
  }
}

// A value the store keeps that cannot be read back for want of memory is the store's error.
TEST_F(FailedDecodeTest, AStoredValueThatCannotBeDecodedIsAStoreError) {
  const channels::StandardMethodCodec codec;
  const HostChannelHandler* handler = host_->channels().find(kKeyValueChannel);
  ASSERT_NE(handler, nullptr);
  const auto set = codec.encodeMethodCall(
      channels::MethodCall{"set", EncodableList{EncodableValue("k"), manyNulls()}});
  std::optional<channels::ByteBuffer> stored;
  (*handler)(1, set.data(), set.size(),
             [&stored](const uint8_t* d, size_t n) { stored = channels::ByteBuffer(d, d + n); });
  ASSERT_TRUE(stored);
  ASSERT_EQ(codec.decodeEnvelope(stored->data(), stored->size()).kind,
            channels::StandardMethodCodec::Envelope::Kind::success);

  const auto reply = call(kKeyValueChannel,
                          codec.encodeMethodCall(channels::MethodCall{"get", EncodableValue("k")}));
  ASSERT_TRUE(reply);
  const auto envelope = codec.decodeEnvelope(reply->data(), reply->size());
  ASSERT_EQ(envelope.kind, channels::StandardMethodCodec::Envelope::Kind::error);
  EXPECT_EQ(envelope.error.code, "store_error");
}

}  // namespace
}  // namespace devhost
