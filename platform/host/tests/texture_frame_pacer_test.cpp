// Texture frames go to an engine one per texture at a time: the next only
// after the engine has answered the last, so an engine that draws slowly is
// sent fewer frames instead of a queue that grows in its link. Checked on a
// scripted link and on a real socket between two messengers.
#include "platform/host/texture_frame_pacer.h"

#include <gtest/gtest.h>

#include <QLocalServer>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/channels/standard_codec.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/socket_messenger.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/engine/texture_frames.h"

namespace devhost {
namespace {

using engine::testing::drainEvents;
using engine::testing::waitUntil;

// A link that keeps what is sent and the answers it owes, or answers at once
// as a closed link does.
class HoldingLink : public channels::BinaryMessenger {
 public:
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    sent.push_back({channel, std::vector<uint8_t>(message, message + size)});
    if (answerAtOnce) {
      if (reply) reply(nullptr, 0);
      return;
    }
    owed.push_back(std::move(reply));
  }
  void setMessageHandler(const std::string&, channels::BinaryMessageHandler) override {}
  void answer(size_t i) const {
    if (owed[i]) std::exchange(owed[i], nullptr)(nullptr, 0);
  }

  struct Sent {
    std::string channel;
    std::vector<uint8_t> bytes;
  };
  mutable std::vector<Sent> sent;
  mutable std::vector<channels::BinaryReply> owed;
  bool answerAtOnce = false;
};

std::vector<uint8_t> pixels(int64_t width, int64_t height, uint8_t value) {
  return std::vector<uint8_t>(static_cast<size_t>(width * height * 4), value);
}

TEST(TextureFramePacerTest, EachTextureWaitsForItsEnginesAnswerToTheLastFrame) {
  HoldingLink link;
  TextureFramePacer pacer;
  EXPECT_TRUE(pacer.send(link, 1, 7, 4, 2, pixels(4, 2, 0x40)));
  // The same texture waits; another texture, or another engine, does not.
  EXPECT_FALSE(pacer.ready(1, 7));
  EXPECT_FALSE(pacer.send(link, 1, 7, 4, 2, pixels(4, 2, 0x41)));
  EXPECT_TRUE(pacer.send(link, 1, 8, 4, 2, pixels(4, 2, 0x50)));
  EXPECT_TRUE(pacer.send(link, 2, 7, 4, 2, pixels(4, 2, 0x60)));
  ASSERT_EQ(link.sent.size(), 3u);
  EXPECT_EQ(pacer.inFlight(), 3u);

  link.answer(0);
  EXPECT_TRUE(pacer.ready(1, 7));
  EXPECT_FALSE(pacer.ready(1, 8));
  EXPECT_TRUE(pacer.send(link, 1, 7, 4, 2, pixels(4, 2, 0x42)));
  // What went is the engine's frame message, the newest pixels in it.
  const auto& last = link.sent.back();
  EXPECT_EQ(last.channel, engine::kTextureFrameChannel);
  const auto frame = engine::decodeTextureFrame(
      channels::StandardMessageCodec().decode(last.bytes.data(), last.bytes.size()));
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->textureId, 7);
  EXPECT_EQ(frame->image.size(), QSize(4, 2));
  EXPECT_EQ(qBlue(frame->image.pixel(0, 0)), 0x42);
  for (size_t i = 0; i < link.owed.size(); ++i) link.answer(i);
  EXPECT_EQ(pacer.inFlight(), 0u);
}

TEST(TextureFramePacerTest, ALinkThatAnswersAtOnceAndLateAnswersAfterThePacerAreHarmless) {
  HoldingLink closed;
  closed.answerAtOnce = true;
  TextureFramePacer pacer;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(pacer.send(closed, 1, 7, 1, 1, pixels(1, 1, 0)));
  EXPECT_EQ(pacer.inFlight(), 0u);

  HoldingLink link;
  {
    TextureFramePacer gone;
    gone.send(link, 1, 7, 1, 1, pixels(1, 1, 0));
  }
  link.answer(0);  // after its pacer: nothing to free, nothing touched
  EXPECT_EQ(link.sent.size(), 1u);
}

// Two messengers on a real socket; the engine's side takes every frame and
// answers only when the test lets it, as an engine busy drawing does.
class TextureFramePacerSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::testing::qtApp();
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(server_.listen(dir_.filePath("h.sock")));
    connection_ = engine::HostConnection::open(dir_.filePath("h.sock"), "token", 2000);
    ASSERT_TRUE(waitUntil([&] { return server_.hasPendingConnections(); }));
    host_ = std::make_unique<engine::SocketMessenger>(server_.nextPendingConnection());
    QObject::connect(host_.get(), &engine::SocketMessenger::closed,
                     [this](const QString&) { closed_ = true; });
    connection_->messenger().setMessageHandler(
        engine::kTextureFrameChannel, [this](const uint8_t*, size_t, channels::BinaryReply reply) {
          ++received_;
          held_.push_back(std::move(reply));
        });
  }

  QTemporaryDir dir_;
  QLocalServer server_;
  std::unique_ptr<engine::HostConnection> connection_;
  std::unique_ptr<engine::SocketMessenger> host_;
  std::vector<channels::BinaryReply> held_;
  int received_ = 0;
  bool closed_ = false;
};

TEST_F(TextureFramePacerSocketTest, ASlowEngineGetsOneFramePerTextureAndTheLinkStays) {
  constexpr int kTextures = 4, kWidth = 160, kHeight = 90;
  TextureFramePacer pacer;
  // Far more ticks than the engine answers: without the answers nothing more goes.
  for (int tick = 0; tick < 200; ++tick) {
    for (int t = 0; t < kTextures; ++t)
      pacer.send(*host_, 1, 1000 + t, kWidth, kHeight, pixels(kWidth, kHeight, tick & 0xFF));
    drainEvents(1);
  }
  ASSERT_TRUE(waitUntil([&] { return received_ == kTextures; }));
  drainEvents();
  EXPECT_EQ(received_, kTextures);
  EXPECT_EQ(pacer.inFlight(), static_cast<size_t>(kTextures));

  // The engine takes them; the next tick sends each texture's next frame.
  for (auto& reply : std::exchange(held_, {})) reply(nullptr, 0);
  ASSERT_TRUE(waitUntil([&] { return pacer.inFlight() == 0; }));
  for (int t = 0; t < kTextures; ++t)
    EXPECT_TRUE(pacer.send(*host_, 1, 1000 + t, kWidth, kHeight, pixels(kWidth, kHeight, 1)));
  ASSERT_TRUE(waitUntil([&] { return received_ == 2 * kTextures; }));
  EXPECT_FALSE(closed_);

  // A link that goes answers what it held: the textures are free again.
  host_.reset();
  EXPECT_EQ(pacer.inFlight(), 0u);
}

}  // namespace
}  // namespace devhost
