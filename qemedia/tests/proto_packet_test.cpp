#include "qemedia/proto/proto_packet.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "qemedia/proto/crc32.h"
#include "qemedia/tests/log_capture.h"

namespace qemedia::proto {
namespace {

using testing::LogCapture;

Bytes randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

uint32_t be32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// One frame part as the sharer's channel sends it.
Bytes part(ProtoPacket& sender, uint32_t frameNo, uint8_t partsLeft, const Bytes& data,
           bool withCrc = false) {
  FrameHdr h;
  h.frameNo = frameNo;
  h.setPixels(32, 24);
  h.width = 640;
  h.height = 480;
  h.setPartsLeft(partsLeft);
  h.crc = withCrc ? crc32(data.data(), data.size()) : 0;
  return sender.packFrame(h, data.data(), data.size());
}

TEST(Crc32Test, MatchesZlib) {
  for (size_t n : {1u, 3u, 16u, 61440u, 100001u}) {
    const Bytes data = randomBytes(n, static_cast<uint32_t>(n));
    EXPECT_EQ(crc32(data.data(), n), ::crc32(0, data.data(), static_cast<uInt>(n))) << n;
  }
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(crc32(check, sizeof check), 0xCBF43926u);
  EXPECT_EQ(crc32(nullptr, 10), 0u);
  EXPECT_EQ(crc32(check, 0), 0u);
}

TEST(ProtoPacketTest, BuildersWriteTheLayouts) {
  ProtoPacket p;
  p.setIds(0x01020304, 0x0A0B0C0D);
  const Bytes hello = p.packHello();
  ASSERT_EQ(hello.size(), 24u);
  EXPECT_EQ(be32(hello, 0), 0u);
  EXPECT_EQ(hello[4], 3);
  EXPECT_EQ(hello[5], 'A');
  EXPECT_EQ(hello[6], 0x01);
  EXPECT_EQ(hello[7], 0x00);
  EXPECT_EQ(be32(hello, 8), 0x01020304u);
  EXPECT_EQ(be32(hello, 12), 0x0A0B0C0Du);
  EXPECT_EQ(Bytes(hello.begin() + 16, hello.end()), Bytes(8, 0));

  const Bytes beat = p.packHeartBeat();
  ASSERT_EQ(beat.size(), 24u);
  EXPECT_EQ(be32(beat, 0), 24u);
  EXPECT_EQ(beat[4], 4);
  EXPECT_EQ(beat[5], 'D');

  FrameHdr h;
  h.frameNo = 0x11223344;
  h.setKeyFrame(true);
  h.setPixels(32, 24);
  h.setPartsLeft(2);
  h.width = 1920;
  h.height = 1080;
  h.crc = 0xDEADBEEF;
  const Bytes data = {9, 8, 7};
  const Bytes frame = p.packFrame(h, data.data(), data.size());
  ASSERT_EQ(frame.size(), 43u);
  EXPECT_EQ(be32(frame, 0), 43u);
  EXPECT_EQ(frame[4], 0);
  EXPECT_EQ(frame[5], 0);
  // Little-endian frame header: number, format (key 1, 32 bpp, depth 24, 2 parts left).
  EXPECT_EQ(Bytes(frame.begin() + 24, frame.begin() + 40),
            (Bytes{0x44, 0x33, 0x22, 0x11, 0x01, 0x20, 0x06, 0x02, 0x80, 0x07, 0x38, 0x04, 0xEF,
                   0xBE, 0xAD, 0xDE}));
  EXPECT_EQ(Bytes(frame.begin() + 40, frame.end()), data);

  const Bytes key = keyPayload(0xFFE1, true);
  const Bytes directed = p.packCommand(key.data(), key.size(), 0, 7);
  ASSERT_EQ(directed.size(), 40u);
  EXPECT_EQ(be32(directed, 0), 40u);
  EXPECT_EQ(directed[4], 1);
  EXPECT_EQ(be32(directed, 24), 4u);
  EXPECT_EQ(be32(directed, 28), 7u);
  EXPECT_EQ(Bytes(directed.begin() + 32, directed.end()),
            (Bytes{4, 1, 0, 0, 0x00, 0x00, 0xFF, 0xE1}));

  const Bytes event = eventPayload(ShareEvent::StopSharing);
  const Bytes broadcast = p.packBroadcast(event.data(), event.size(), kToMembers);
  ASSERT_EQ(broadcast.size(), 42u);
  EXPECT_EQ(broadcast[4], 2);
  EXPECT_EQ(broadcast[5], 8);
  EXPECT_EQ(Bytes(broadcast.begin() + 24, broadcast.begin() + 32), Bytes(8, 0));
  EXPECT_EQ(Bytes(broadcast.begin() + 32, broadcast.end()), (Bytes{3, 2, 0, 0, 0, 0, 0, 0, 0, 0}));

  // No payload given: none copied.
  EXPECT_EQ(p.packCommand(nullptr, 0, 0, 1).size(), 32u);
}

TEST(ProtoPacketTest, MouseButtonWordTravelsWithoutBits8To15) {
  const Bytes m = mousePayload(0x0102, 0x0304, 0x02030028 | 0x0000FF00);
  EXPECT_EQ(m, (Bytes{5, 0x28, 0x01, 0x02, 0x03, 0x04, 0x03, 0x02}));
  ProtoPacket p;
  p.setIds(1, 2);
  ParsedPacket out;
  const Bytes packet = p.packCommand(m.data(), m.size(), 0, 9);
  ASSERT_EQ(p.parse(packet.data(), packet.size(), out), 0);
  EXPECT_EQ(out.buttonWord(), 0x02030028u);
  EXPECT_EQ(out.x, 0x0102u);
  EXPECT_EQ(out.y, 0x0304u);
}

struct CommandCase {
  const char* name;
  uint8_t type;
  Bytes payload;
  int result;
};

TEST(ProtoPacketTest, ParsesCommandsAndRejectsShortOrUnknownOnes) {
  const std::vector<CommandCase> cases = {
      {"event", 1, {3, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"short event, no event byte", 1, {3, 1}, 0},
      {"key", 1, {4, 1, 0, 0, 0, 0, 0, 0x41}, 0},
      {"short key", 1, {4, 1, 0, 0, 0, 0, 0}, 2},
      {"mouse of 8", 1, {5, 1, 0, 10, 0, 20, 3, 4}, 0},
      {"mouse of 6", 1, {5, 1, 0, 10, 0, 20}, 0},
      {"mouse of 5", 1, {5, 1, 0, 10, 0}, 2},
      {"unknown command", 1, {6, 0, 0, 0, 0, 0, 0, 0}, 2},
      {"no command byte", 1, {}, 2},
      {"broadcast event", 2, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"broadcast key", 2, {4, 1, 0, 0, 0, 0, 0, 0x41}, 2},
      {"broadcast without command", 2, {}, 2},
  };
  for (const auto& c : cases) {
    ProtoPacket p;
    p.setIds(5, 6);
    const Bytes packet = c.type == 1 ? p.packCommand(c.payload.data(), c.payload.size(), 0, 1)
                                     : p.packBroadcast(c.payload.data(), c.payload.size(), 8);
    ParsedPacket out;
    EXPECT_EQ(p.parse(packet.data(), packet.size(), out), c.result) << c.name;
  }
  ProtoPacket p;
  ParsedPacket out;
  Bytes mouse6 = p.packCommand(Bytes{5, 7, 0, 10, 0, 20}.data(), 6, 0, 1);
  ASSERT_EQ(p.parse(mouse6.data(), mouse6.size(), out), 0);
  EXPECT_EQ(out.buttons, 7);
  EXPECT_EQ(out.x, 10u);
  EXPECT_EQ(out.y, 20u);
  EXPECT_EQ(out.byte6, 0);
  EXPECT_EQ(out.byte7, 0);

  const Bytes key = p.packCommand(keyPayload(0x41, false).data(), 8, 0, 1);
  ASSERT_EQ(p.parse(key.data(), key.size(), out), 0);
  EXPECT_EQ(out.keyCode, 0x41u);
  EXPECT_FALSE(out.keyDown);

  EXPECT_EQ(p.parse(nullptr, 0, out), -1);
  const Bytes hello = p.packHello();
  EXPECT_EQ(p.parse(hello.data(), 23, out), -1);
  EXPECT_EQ(p.parse(hello.data(), hello.size(), out), 0);
  EXPECT_EQ(out.subCode, 'A');
  Bytes v257 = p.packHeartBeat();
  v257[7] = 1;
  v257[16] = 0xAA;
  ASSERT_EQ(p.parse(v257.data(), v257.size(), out), 0);
  EXPECT_EQ(out.version, 257);
  EXPECT_EQ(out.reserved[0], 0xAA000000u);
}

TEST(FrameAssemblyTest, AWholeFrameIsDeliveredInPlace) {
  ProtoPacket sender, receiver;
  sender.setIds(1, 2);
  const Bytes data = randomBytes(100, 1);
  const Bytes packet = part(sender, 1, 0, data, true);
  ParsedPacket out;
  LogCapture log;
  ASSERT_EQ(receiver.parse(packet.data(), packet.size(), out), 0);
  EXPECT_EQ(out.data, packet.data() + 40);
  EXPECT_EQ(out.dataLength, 100u);
  EXPECT_EQ(out.frame.width, 640);
  EXPECT_EQ(out.frame.bitsPerPixel(), 32);
  EXPECT_EQ(out.frame.depth(), 24);
  EXPECT_TRUE(log.lines().empty());
}

TEST(FrameAssemblyTest, PartsInOrderMergeIntoOneFrame) {
  ProtoPacket sender, receiver;
  sender.setIds(1, 2);
  const Bytes a = randomBytes(61440, 1), b = randomBytes(61440, 2), c = randomBytes(5, 3);
  LogCapture log;
  ParsedPacket out;
  const Bytes p2 = part(sender, 9, 2, a), p1 = part(sender, 9, 1, b, true),
              p0 = part(sender, 9, 0, c);
  ASSERT_EQ(receiver.parse(p2.data(), p2.size(), out), 0);
  EXPECT_EQ(out.frame.partsLeft(), 2);
  ASSERT_EQ(receiver.parse(p1.data(), p1.size(), out), 0);
  EXPECT_EQ(out.frame.partsLeft(), 1);
  ASSERT_EQ(receiver.parse(p0.data(), p0.size(), out), 0);
  EXPECT_EQ(out.frame.partsLeft(), 0);
  EXPECT_EQ(out.frame.frameNo, 9u);
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  joined.insert(joined.end(), c.begin(), c.end());
  ASSERT_EQ(out.dataLength, joined.size());
  EXPECT_EQ(Bytes(out.data, out.data + out.dataLength), joined);
  EXPECT_TRUE(log.has("[i][viewer] long frame %u (%ux)", 9u, 3u));
  EXPECT_TRUE(log.has("[i][viewer] frame %u merged", 9u));
  EXPECT_EQ(log.lines().size(), 2u);

  // A new frame after a fully merged one: accepted without a log.
  log.clear();
  const Bytes next = part(sender, 10, 0, c);
  ASSERT_EQ(receiver.parse(next.data(), next.size(), out), 0);
  EXPECT_EQ(out.frame.frameNo, 10u);
  EXPECT_TRUE(log.lines().empty());
}

TEST(FrameAssemblyTest, ALostPartRejectsTheRestUntilTheNextFrame) {
  ProtoPacket sender, receiver;
  sender.setIds(1, 2);
  const Bytes d = randomBytes(10, 4);
  LogCapture log;
  ParsedPacket out;
  const Bytes f3 = part(sender, 5, 3, d), f1 = part(sender, 5, 1, d), f0 = part(sender, 5, 0, d);
  ASSERT_EQ(receiver.parse(f3.data(), f3.size(), out), 0);
  EXPECT_EQ(receiver.parse(f1.data(), f1.size(), out), -1);
  EXPECT_EQ(receiver.parse(f0.data(), f0.size(), out), -1);
  EXPECT_TRUE(log.has("[e][viewer] sub frame lost %u: (%u -> %u)", 5u, 3u, 1u));
  EXPECT_TRUE(log.has("[e][viewer] sub frame lost %u: (%u -> %u)", 5u, 3u, 0u));
  const Bytes next = part(sender, 6, 0, d);
  ASSERT_EQ(receiver.parse(next.data(), next.size(), out), 0);
  EXPECT_EQ(out.frame.frameNo, 6u);
  EXPECT_EQ(log.count("[e][viewer] cached frame %u flushed away by %u"), 1u);
  EXPECT_TRUE(log.has("[e][viewer] cached frame %u flushed away by %u", 5u, 6u));

  // The repeat of a merged frame's last part is a lost sub-frame.
  const Bytes m1 = part(sender, 7, 1, d), m0 = part(sender, 7, 0, d);
  ASSERT_EQ(receiver.parse(m1.data(), m1.size(), out), 0);
  ASSERT_EQ(receiver.parse(m0.data(), m0.size(), out), 0);
  log.clear();
  EXPECT_EQ(receiver.parse(m0.data(), m0.size(), out), -1);
  EXPECT_TRUE(log.has("[e][viewer] sub frame lost %u: (%u -> %u)", 7u, 0u, 0u));
}

TEST(FrameAssemblyTest, ChecksumAndFormatBitsAreChecked) {
  ProtoPacket sender;
  sender.setIds(1, 2);
  const Bytes d = randomBytes(64, 5);
  LogCapture log;
  ParsedPacket out;
  {
    ProtoPacket receiver;
    Bytes unchecked = part(sender, 1, 0, d, false);
    unchecked[45] ^= 1;  // damaged, but crc 0: not checked
    EXPECT_EQ(receiver.parse(unchecked.data(), unchecked.size(), out), 0);
  }
  {
    ProtoPacket receiver;
    Bytes damaged = part(sender, 1, 0, d, true);
    damaged[45] ^= 1;
    EXPECT_EQ(receiver.parse(damaged.data(), damaged.size(), out), -1);
    EXPECT_EQ(log.count("[e][viewer] === CRC error ==="), 1u);
  }
  {
    ProtoPacket receiver;
    Bytes format = part(sender, 1, 0, d, true);
    format[24 + 6] |= 0x10;  // format bit 20
    EXPECT_EQ(receiver.parse(format.data(), format.size(), out), -1);
    EXPECT_EQ(log.count("[e][viewer] unknown frame format!"), 1u);
  }
  {
    ProtoPacket receiver;
    Bytes shortFrame = part(sender, 1, 0, d);
    EXPECT_EQ(receiver.parse(shortFrame.data(), 39, out), -1);
    EXPECT_EQ(log.count("[e][viewer] invalid frame: too short"), 1u);
    // A frame header alone is a frame of no data.
    EXPECT_EQ(receiver.parse(shortFrame.data(), 40, out), 0);
    EXPECT_EQ(out.dataLength, 0u);
  }
}

TEST(FrameAssemblyTest, APartOfANewFrameFlushesAnIncompleteOne) {
  ProtoPacket sender, receiver;
  sender.setIds(1, 2);
  const Bytes d = randomBytes(8, 6);
  LogCapture log;
  ParsedPacket out;
  const Bytes old = part(sender, 3, 2, d), n1 = part(sender, 4, 1, d), n0 = part(sender, 4, 0, d);
  ASSERT_EQ(receiver.parse(old.data(), old.size(), out), 0);
  ASSERT_EQ(receiver.parse(n1.data(), n1.size(), out), 0);
  EXPECT_EQ(out.frame.partsLeft(), 1);
  ASSERT_EQ(receiver.parse(n0.data(), n0.size(), out), 0);
  EXPECT_EQ(out.dataLength, 16u);
  EXPECT_TRUE(log.has("[e][viewer] cached frame %u flushed away by %u", 3u, 4u));
  EXPECT_TRUE(log.has("[i][viewer] long frame %u (%ux)", 4u, 2u));
}

}  // namespace
}  // namespace qemedia::proto
