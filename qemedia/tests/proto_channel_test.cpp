#include "qemedia/core/proto_channel.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/dispatch/queue.h"
#include "qemedia/net/qe_clock.h"
#include "qemedia/proto/crc32.h"
#include "qemedia/test_tools/media_server.h"
#include "qemedia/tests/log_capture.h"

namespace qemedia {
namespace {

using proto::Bytes;
using testing::LogCapture;
using testing::MediaServer;

struct RecordingHost : ProtoHost {
  struct Frame {
    uint32_t sender;
    proto::FrameHdr header;
    Bytes data;
  };
  // Every call comes on the main thread, the one that made the host.
  ~RecordingHost() {
    for (const auto& id : threads) EXPECT_EQ(id, main);
  }
  void onSessionEvent(bool ok, uint32_t error) override {
    called();
    sessions.push_back({ok, error});
  }
  void injectMouse(uint32_t x, uint32_t y, uint32_t pointer) override {
    called();
    mice.push_back({x, y, pointer});
  }
  void injectKey(uint32_t keysym, uint32_t down) override {
    called();
    keys.push_back({keysym, down});
  }
  void onFrame(uint32_t sender, const proto::FrameHdr& header, const uint8_t* data,
               uint32_t length) override {
    called();
    frames.push_back({sender, header, Bytes(data, data + length)});
  }
  void onRequestKeyFrame(uint32_t from, uint8_t kind) override {
    called();
    requests.push_back({from, kind});
  }
  void called() { threads.push_back(std::this_thread::get_id()); }

  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::thread::id> threads;

  std::vector<std::pair<bool, uint32_t>> sessions;
  std::vector<std::array<uint32_t, 3>> mice;
  std::vector<std::pair<uint32_t, uint32_t>> keys;
  std::vector<Frame> frames;
  std::vector<std::pair<uint32_t, uint8_t>> requests;
};

class ProtoChannelTest : public ::testing::Test {
 protected:
  ProtoChannelTest() : main_("main"), scoped_(main_) {}
  void SetUp() override { net::QeClock::advance(std::chrono::seconds(0)); }

  bool runUntil(const std::function<bool()>& done) {
    return main_.runUntil(done, std::chrono::milliseconds(10000));
  }
  // Lets events already on their way arrive.
  void settle() {
    main_.runUntil([] { return false; }, std::chrono::milliseconds(100));
  }

  std::shared_ptr<ProtoChannel> join(RecordingHost& host, MediaServer& server, uint32_t cid,
                                     uint32_t user) {
    auto channel = std::make_shared<ProtoChannel>(&host);
    EXPECT_EQ(channel->createSession(cid, server.channelAddress(), user), 0);
    EXPECT_TRUE(runUntil([&] { return !host.sessions.empty(); }));
    return channel;
  }

  dispatch::Queue main_;
  dispatch::ScopedMainQueue scoped_;
  LogCapture log_;
};

uint32_t be32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST_F(ProtoChannelTest, JoinsWithTheIdsAndIsEstablishedOnB) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 77, 5);
  ASSERT_EQ(host.sessions.size(), 1u);
  EXPECT_EQ(host.sessions[0], std::make_pair(true, 0u));
  EXPECT_TRUE(channel->established());
  const auto packets = server.packets(0);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0],
            (Bytes{0, 0, 0, 0, 3, 'A', 1, 0, 0, 0, 0, 77, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(log_.has("[i]create session - %s:%u", "127.0.0.1", server.port()));
  EXPECT_TRUE(log_.has("[i]onAsyncNetworkEvent: %u, %u", 1u, 200u));
}

TEST_F(ProtoChannelTest, AnotherJoinAnswerFailsWithOne) {
  MediaServer server({.joinAnswer = 'A'});
  RecordingHost host;
  auto channel = join(host, server, 77, 5);
  settle();
  ASSERT_EQ(host.sessions.size(), 1u);
  EXPECT_EQ(host.sessions[0], std::make_pair(false, 1u));
  EXPECT_FALSE(channel->established());
  // Closed: the senders have no connection now.
  const Bytes body = proto::keyPayload(1, true);
  EXPECT_EQ(channel->sendCommand(body.data(), 8, 0, 1), kBadArgument);
}

TEST_F(ProtoChannelTest, FramesAreCutInto61440BytePartsThatCountDown) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 9, 1);
  channel->setFrameInfo(1920, 1080, 32, 24);
  Bytes data(61441);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);

  EXPECT_EQ(channel->sendFrame(data.data(), 61440, true), 0);
  EXPECT_EQ(log_.count("[i][sharer]frame %u = %dx"), 0u);
  EXPECT_TRUE(log_.has("[i][sharer]sending key frame: %u", 1u));
  EXPECT_EQ(channel->sendFrame(data.data(), 61441, false), 0);
  EXPECT_TRUE(log_.has("[i][sharer]frame %u = %dx", 2u, 2));
  EXPECT_EQ(channel->sendFrame(data.data(), 0, false), 0);  // nothing sent, number 3 used
  EXPECT_EQ(channel->sendFrame(data.data(), 1, false), 0);
  EXPECT_EQ(channel->bytesSent(), 61440u + 16 + 61440 + 16 + 1 + 16 + 1 + 16);
  ASSERT_TRUE(server.waitPackets(0, 5));
  const auto packets = server.packets(0);
  ASSERT_EQ(packets.size(), 5u);  // the join and four parts
  struct Expect {
    uint32_t frameNo;
    uint8_t partsLeft;
    size_t length;
    bool key;
  };
  const Expect expect[] = {
      {1, 0, 61440, true}, {2, 1, 61440, false}, {2, 0, 1, false}, {4, 0, 1, false}};
  size_t offset = 0;
  for (size_t i = 0; i < 4; ++i) {
    const Bytes& p = packets[i + 1];
    ASSERT_EQ(p.size(), expect[i].length + 40) << i;
    EXPECT_EQ(be32(p, 0), p.size());
    const auto h = proto::FrameHdr::read(p.data() + 24);
    EXPECT_EQ(h.frameNo, expect[i].frameNo) << i;
    EXPECT_EQ(h.partsLeft(), expect[i].partsLeft) << i;
    EXPECT_EQ(h.keyFrame(), expect[i].key ? 1 : 0) << i;
    EXPECT_EQ(h.width, 1920);
    EXPECT_EQ(h.height, 1080);
    EXPECT_EQ(h.bitsPerPixel(), 32);
    EXPECT_EQ(h.depth(), 24);
    if (i == 2) offset = 61440;
    if (i == 3) offset = 0;
    EXPECT_EQ(Bytes(p.begin() + 40, p.end()),
              Bytes(data.begin() + offset, data.begin() + offset + expect[i].length));
  }
}

TEST_F(ProtoChannelTest, AFrameOfMoreThan256PartsIsNotSent) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 9, 1);
  // 256 parts count down from 255; one byte more would need 257.
  Bytes data(256 * 61440 + 1, 7);
  EXPECT_EQ(channel->sendFrame(data.data(), 256 * 61440, false), 0);
  log_.clear();
  EXPECT_EQ(channel->sendFrame(data.data(), static_cast<uint32_t>(data.size()), false),
            kBadArgument);
  EXPECT_EQ(log_.count("[i]bool error: %s(%u)"), 1u);
  EXPECT_EQ(log_.count("[i][sharer]frame %u = %dx"), 0u);
  EXPECT_EQ(channel->sendFrame(data.data(), 1, false), 0);
  EXPECT_EQ(channel->bytesSent(), 256u * (61440 + 16) + 1 + 16);
  ASSERT_TRUE(server.waitPackets(0, 1 + 256 + 1));
  const auto packets = server.packets(0);
  ASSERT_EQ(packets.size(), 1u + 256 + 1);  // the join, 256 parts of frame 1, frame 3
  const auto first = proto::FrameHdr::read(packets[1].data() + 24);
  EXPECT_EQ(first.frameNo, 1u);
  EXPECT_EQ(first.partsLeft(), 255);
  const auto last = proto::FrameHdr::read(packets.back().data() + 24);
  EXPECT_EQ(last.frameNo, 3u) << "the refused frame still took its number";
  EXPECT_EQ(last.partsLeft(), 0);
}

TEST_F(ProtoChannelTest, AboutOnePartInTenCarriesItsChecksum) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 9, 1);
  for (int i = 0; i < 300; ++i) {
    const uint8_t byte[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    channel->sendFrame(byte, 2, false);
  }
  ASSERT_TRUE(server.waitPackets(0, 301));
  size_t checked = 0;
  const auto packets = server.packets(0);
  for (size_t i = 1; i < packets.size(); ++i) {
    const auto h = proto::FrameHdr::read(packets[i].data() + 24);
    if (h.crc == 0) continue;
    ++checked;
    EXPECT_EQ(h.crc, proto::crc32(packets[i].data() + 40, 2));
  }
  EXPECT_GT(checked, 5u);
  EXPECT_LT(checked, 80u);
}

TEST_F(ProtoChannelTest, SendersCheckArgumentsAndTheSession) {
  RecordingHost host;
  auto channel = std::make_shared<ProtoChannel>(&host);
  const Bytes body = proto::keyPayload(1, true);
  proto::FrameHdr h;
  EXPECT_EQ(channel->sendCommand(body.data(), 8, 0, 1), kBadArgument);
  EXPECT_EQ(log_.count("[i]nullptr error: %s(%u)"), 1u);
  EXPECT_EQ(channel->sendCommand(body.data(), 0, 0, 1), kBadArgument);
  EXPECT_EQ(log_.count("[i]bool error: %s(%u)"), 1u);
  EXPECT_EQ(channel->broadcastCMD(nullptr, 8, 8), kBadArgument);
  EXPECT_EQ(channel->sendFramePart(&h, nullptr, 8), kBadArgument);
  EXPECT_EQ(channel->sendFramePart(nullptr, body.data(), 8), kBadArgument);
  EXPECT_EQ(log_.count("[i]nullptr error: %s(%u)"), 4u);

  MediaServer server({.fault = MediaServer::Fault::silence});
  ASSERT_EQ(channel->createSession(3, server.channelAddress(), 4), 0);
  ASSERT_TRUE(server.waitConnections(1));
  log_.clear();
  EXPECT_EQ(channel->sendCommand(body.data(), 8, 0, 1), kNotJoined);
  EXPECT_EQ(channel->broadcastCMD(body.data(), 8, 8), kNotJoined);
  EXPECT_EQ(channel->sendFramePart(&h, body.data(), 8), kNotJoined);
  EXPECT_EQ(channel->sendKey(1, 1, 2), kNotJoined);
  EXPECT_TRUE(log_.lines().empty());
  channel->close();
}

TEST_F(ProtoChannelTest, CommandsAndFramesReachTheOtherMember) {
  MediaServer server;
  RecordingHost sharerHost, viewerHost;
  auto sharer = join(sharerHost, server, 40, 5);
  auto viewer = join(viewerHost, server, 40, 6);

  EXPECT_EQ(viewer->sendKey(0x41, 1, 5), 0);
  EXPECT_EQ(viewer->sendMouse(100, 200, 0x0203FF28, 5), 0);
  EXPECT_EQ(viewer->requestKeyFrame(5), 0);
  EXPECT_EQ(viewer->requestKeyFrame(0), 0);
  ASSERT_TRUE(runUntil([&] { return sharerHost.requests.size() == 2; }));
  EXPECT_EQ(sharerHost.keys, (std::vector<std::pair<uint32_t, uint32_t>>{{0x41, 1}}));
  ASSERT_EQ(sharerHost.mice.size(), 1u);
  EXPECT_EQ(sharerHost.mice[0], (std::array<uint32_t, 3>{100, 200, 0x02030028}));
  EXPECT_EQ(sharerHost.requests, (std::vector<std::pair<uint32_t, uint8_t>>{{6, 0}, {6, 0}}));
  EXPECT_TRUE(log_.has("[i]requesting key frame from %u...", 0u));
  EXPECT_TRUE(log_.has("[i]broadcastCMD: cmd id = %u", 8u));
  EXPECT_TRUE(log_.has("[i]broadcastCMD finished %d", 1));

  sharer->setFrameInfo(800, 600, 32, 24);
  Bytes frame(150000);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i ^ (i >> 9));
  EXPECT_EQ(sharer->sendFrame(frame.data(), static_cast<uint32_t>(frame.size()), true), 0);
  EXPECT_EQ(sharer->notifyStopSharing(), 0);
  ASSERT_TRUE(runUntil([&] { return !viewerHost.requests.empty(); }));
  ASSERT_EQ(viewerHost.frames.size(), 1u);
  EXPECT_EQ(viewerHost.frames[0].sender, 5u);
  EXPECT_EQ(viewerHost.frames[0].header.width, 800);
  EXPECT_EQ(viewerHost.frames[0].data, frame);
  EXPECT_EQ(viewerHost.requests, (std::vector<std::pair<uint32_t, uint8_t>>{{5, 2}}));

  // The sharer query goes to the server with sub-code 0: members only log it.
  log_.clear();
  EXPECT_EQ(viewer->querySharer(), 0);
  ASSERT_TRUE(runUntil([&] { return log_.count("[i]onRecvBroadcast: cmd_id = %u evt = %u") > 0; }));
  EXPECT_TRUE(log_.has("[i]onRecvBroadcast: cmd_id = %u evt = %u", 3u, 1u));
  EXPECT_EQ(sharerHost.requests.size(), 2u);
}

TEST_F(ProtoChannelTest, BadAndUnknownPacketsChangeNothing) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 12, 3);
  auto header = [](uint8_t type, uint8_t code, uint32_t cid, uint16_t version) {
    Bytes p(24, 0);
    p[4] = type;
    p[5] = code;
    p[6] = version >> 8;
    p[7] = version & 0xFF;
    p[11] = cid;
    return p;
  };
  server.sendPacket(0, header(3, 'B', 0, 256));  // conference 0
  server.sendPacket(0, header(3, 'B', 12, 258));
  Bytes key = header(2, 8, 12, 256);
  const Bytes keyBody = proto::keyPayload(0x41, true);
  key.resize(32, 0);
  key.insert(key.end(), keyBody.begin(), keyBody.end());
  server.sendPacket(0, key);                      // a broadcast key: dropped, no log
  server.sendPacket(0, header(4, 'D', 12, 257));  // a heartbeat answer
  ASSERT_TRUE(runUntil([&] { return log_.count("[e]onAsyncNotify: unknown cmd type (%u)") > 0; }));
  EXPECT_TRUE(log_.has("[e]onAsyncNotify: bad packet (cid=%u, ver=%u)", 0u, 256u));
  EXPECT_TRUE(log_.has("[e]onAsyncNotify: bad packet (cid=%u, ver=%u)", 12u, 258u));
  EXPECT_TRUE(log_.has("[e]onAsyncNotify: unknown cmd type (%u)", 4u));
  EXPECT_EQ(log_.count("[i]onRecvBroadcast: cmd_id = %u evt = %u"), 0u);
  EXPECT_EQ(host.sessions.size(), 1u);
  EXPECT_TRUE(host.keys.empty());
}

TEST_F(ProtoChannelTest, APeersEventsAndShortMouseReachTheHostAsSent) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 12, 3);
  proto::ProtoPacket peer;
  peer.setIds(12, 9);
  const Bytes stop = proto::eventPayload(proto::ShareEvent::StopSharing);
  const Bytes query = proto::eventPayload(proto::ShareEvent::QuerySharer);
  const Bytes key = proto::eventPayload(proto::ShareEvent::RequestKeyFrame);
  // Bytes 6 and 7 of the pointer command are missing: they count as 0.
  const Bytes mouse = proto::mousePayload(10, 20, 0xAABB0005);
  server.sendPacket(0, peer.packCommand(stop.data(), stop.size(), 0, 3));
  server.sendPacket(0, peer.packCommand(query.data(), query.size(), 0, 3));
  server.sendPacket(0, peer.packCommand(mouse.data(), 6, 0, 3));
  // Only a broadcast meant for the members (sub-code 8) is acted on.
  server.sendPacket(0, peer.packBroadcast(key.data(), key.size(), 0));
  server.sendPacket(0, peer.packBroadcast(key.data(), key.size(), proto::kToMembers));
  ASSERT_TRUE(runUntil([&] { return host.requests.size() == 3; }));
  EXPECT_EQ(host.requests, (std::vector<std::pair<uint32_t, uint8_t>>{{9, 2}, {9, 1}, {9, 0}}));
  EXPECT_EQ(host.mice, (std::vector<std::array<uint32_t, 3>>{{10, 20, 5}}));
  EXPECT_EQ(log_.count("[i]onRecvBroadcast: cmd_id = %u evt = %u"), 2u);
}

// An event the old connection's thread had already queued when the channel
// closed must not end the session opened after it.
TEST_F(ProtoChannelTest, ALateEventOfAClosedConnectionLeavesTheNextOneAlone) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 12, 3);
  channel->onAsyncNetworkEvent(2, 77);
  channel->close();
  ASSERT_EQ(channel->createSession(12, server.channelAddress(), 3), 0);
  ASSERT_TRUE(runUntil([&] { return host.sessions.size() >= 2; }));
  settle();
  EXPECT_EQ(host.sessions, (std::vector<std::pair<bool, uint32_t>>{{true, 0}, {true, 0}}));
  EXPECT_TRUE(channel->established());
  EXPECT_EQ(server.connections(), 2u);
}

TEST_F(ProtoChannelTest, HeartBeatsGoOutEveryTenSecondsOnceJoined) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 12, 3);
  net::QeClock::advance(std::chrono::seconds(10));
  ASSERT_TRUE(server.waitPackets(0, 2));
  const Bytes beat = server.packets(0)[1];
  EXPECT_EQ(beat,
            (Bytes{0, 0, 0, 24, 4, 'D', 1, 0, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(runUntil([&] { return log_.count("[i]sending heart beat...") > 0; }));
}

TEST_F(ProtoChannelTest, ErrorsEndTheSessionOnceWithTheirCode) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 12, 3);
  channel->onAsyncError(200);
  settle();
  EXPECT_EQ(host.sessions.size(), 1u);
  EXPECT_TRUE(channel->established());

  server.closeConnection(0);
  ASSERT_TRUE(runUntil([&] { return host.sessions.size() == 2; }));
  settle();
  ASSERT_EQ(host.sessions.size(), 2u);
  EXPECT_EQ(host.sessions[1], std::make_pair(false, net::kClosed));
  EXPECT_FALSE(channel->established());

  RecordingHost other;
  MediaServer second;
  auto channel2 = join(other, second, 12, 3);
  channel2->onAsyncError(7);
  ASSERT_TRUE(runUntil([&] { return other.sessions.size() == 2; }));
  EXPECT_EQ(other.sessions[1], std::make_pair(false, 7u));
  EXPECT_TRUE(log_.has("[e]onAsyncError: %u", 7u));
}

TEST_F(ProtoChannelTest, EventsForAGoneChannelAreDropped) {
  MediaServer server;
  RecordingHost host;
  auto channel = join(host, server, 12, 3);
  channel->onAsyncError(9);
  channel.reset();
  settle();
  EXPECT_EQ(host.sessions.size(), 1u);
}

}  // namespace
}  // namespace qemedia
