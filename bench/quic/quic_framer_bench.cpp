// Building and parsing a full data packet and a 255-range ack frame.
#include <benchmark/benchmark.h>

#include <string>

#include "quic/base/logging.h"
#include "quic/core/quic_framer.h"

namespace {

using namespace net;

// Accepts whatever the framer reports: the callbacks that return a bool return true, so parsing
// runs through to the end of the packet. Only stream and ack frames leave a trace, in the running
// total.
class NullVisitor : public QuicFramerVisitorInterface {
 public:
  void OnError(QuicFramer*) override {}
  bool OnProtocolVersionMismatch(QuicVersion) override { return true; }
  void OnPacket() override {}
  void OnPublicResetPacket(const QuicPublicResetPacket&) override {}
  void OnVersionNegotiationPacket(const QuicVersionNegotiationPacket&) override {}
  bool OnUnauthenticatedPublicHeader(const QuicPacketPublicHeader&) override { return true; }
  bool OnUnauthenticatedHeader(const QuicPacketHeader&) override { return true; }
  void OnDecryptedPacket(EncryptionLevel) override {}
  bool OnPacketHeader(const QuicPacketHeader&) override { return true; }
  bool OnStreamFrame(const QuicStreamFrame& f) override {
    bytes += f.data_length;
    return true;
  }
  bool OnAckFrame(const QuicAckFrame& f) override {
    bytes += f.packets.NumIntervals();
    return true;
  }
  bool OnStopWaitingFrame(const QuicStopWaitingFrame&) override { return true; }
  bool OnPaddingFrame(const QuicPaddingFrame&) override { return true; }
  bool OnPingFrame(const QuicPingFrame&) override { return true; }
  bool OnRstStreamFrame(const QuicRstStreamFrame&) override { return true; }
  bool OnConnectionCloseFrame(const QuicConnectionCloseFrame&) override { return true; }
  bool OnGoAwayFrame(const QuicGoAwayFrame&) override { return true; }
  bool OnWindowUpdateFrame(const QuicWindowUpdateFrame&) override { return true; }
  bool OnBlockedFrame(const QuicBlockedFrame&) override { return true; }
  void OnPacketComplete() override {}
  bool OnBlockStreamFrame(const QuicBlockStreamFrame&) override { return true; }
  // Sums stream data lengths or ack interval counts, depending on the frames parsed. It is not
  // reset between packets, so a per-packet figure needs a division by the iterations.
  size_t bytes = 0;
};

// The 8-byte connection id and 2-byte packet number must agree with kHeaderSize and with the
// lengths given to each QuicPacket; changing one alone breaks the size arithmetic.
QuicPacketHeader Header(QuicPacketNumber number) {
  QuicPacketHeader header;
  header.public_header.connection_id = 0x0102030405060708ULL;
  header.public_header.connection_id_length = PACKET_8BYTE_CONNECTION_ID;
  header.public_header.packet_number_length = PACKET_2BYTE_PACKET_NUMBER;
  header.packet_number = number;
  return header;
}

constexpr size_t kPacketSize = 1200;
// One flags byte, the 8-byte connection id and the 2-byte packet number.
constexpr size_t kHeaderSize = 1 + 8 + 2;
constexpr size_t kNullHash = 12;
// Stream frame as the last frame: type, 1-byte id, 3-byte offset, no length.
constexpr size_t kStreamData = kPacketSize - kHeaderSize - kNullHash - 1 - 1 - 3;

// Encrypts at ENCRYPTION_NONE, which adds a 12-byte hash instead of using a negotiated key. The
// number must be the one the header was built with. The packet only borrows the plain buffer, and
// the result is a copy that outlives the local array.
std::string Seal(QuicFramer* framer, const char* plain, size_t length, QuicPacketNumber number) {
  QuicPacket packet(const_cast<char*>(plain), length, false, PACKET_8BYTE_CONNECTION_ID, false,
                    false, PACKET_2BYTE_PACKET_NUMBER);
  char sealed[kMaxPacketSize];
  size_t n = framer->EncryptPayload(ENCRYPTION_NONE, number, packet, sealed, sizeof(sealed));
  return std::string(sealed, n);
}

QuicAckFrame ManyRangeAck() {
  QuicAckFrame ack;
  ack.ack_delay_time = QuicTime::Delta::FromMicroseconds(25);
  // Only even numbers are added, so no two are adjacent and none merge into a longer range.
  for (uint64_t n = 2; n <= 512; n += 2) ack.packets.Add(n);  // 256 ranges
  ack.largest_observed = 512;
  return ack;
}

// Parses one sealed packet of these frames again and again.
void ParseLoop(benchmark::State& state, const QuicFrames& frames, NullVisitor* visitor) {
  // The packet is built as a client and parsed as a server, since a framer expects packets from
  // the opposite side. Building and sealing happen once, before the loop, so only parsing is
  // timed.
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  char plain[kMaxPacketSize];
  size_t length = client.BuildDataPacket(Header(1), frames, plain, kPacketSize - kNullHash);
  std::string datagram = Seal(&client, plain, length, 1);
  QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  server.set_visitor(visitor);
  // Refers to the datagram's bytes, so the string has to live as long as the loop.
  QuicEncryptedPacket packet(datagram.data(), datagram.size());
  for (auto _ : state) {
    if (!server.ProcessPacket(packet)) state.SkipWithError("parse failed");
  }
}

void BM_BuildDataPacket(benchmark::State& state) {
  // Set in each benchmark because a command-line filter may run any of them alone.
  logging::SetMinLogLevel(logging::LOG_ERROR);
  QuicFramer framer({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  std::string data(kStreamData, 'd');
  // Offset 70000 is above 65535, so it takes the 3 bytes kStreamData allows for, and id 5 fits in
  // one. The data is then 1200 - 11 - 12 - 1 - 1 - 3 = 1172 bytes.
  QuicStreamFrame stream(5, false, 70000, data);
  QuicFrames frames = {QuicFrame(&stream)};
  char plain[kMaxPacketSize];
  char sealed[kMaxPacketSize];
  QuicPacketNumber number = 1;
  for (auto _ : state) {
    QuicPacketHeader header = Header(number);
    // The limit leaves room for the hash: 1200 - 12 = 1188 bytes, which the 11-byte header, 5
    // bytes of frame header and 1172 of data fill exactly.
    size_t length = framer.BuildDataPacket(header, frames, plain, kPacketSize - kNullHash);
    QuicPacket packet(plain, length, false, PACKET_8BYTE_CONNECTION_ID, false, false,
                      PACKET_2BYTE_PACKET_NUMBER);
    // The number advances only here, after the header has used it, so header and encryption agree
    // within an iteration.
    size_t n = framer.EncryptPayload(ENCRYPTION_NONE, number++, packet, sealed, sizeof(sealed));
    // Catches a change in header or frame encoding that would make the kStreamData arithmetic
    // wrong.
    if (n != kPacketSize) state.SkipWithError("unexpected packet size");
    benchmark::DoNotOptimize(sealed);
  }
  // Counts whole packets of 1200 bytes, not just the stream data in them.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacketSize);
}
BENCHMARK(BM_BuildDataPacket);

void BM_ParseDataPacket(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_ERROR);
  std::string data(kStreamData, 'd');
  QuicStreamFrame stream(5, false, 70000, data);
  NullVisitor visitor;
  ParseLoop(state, QuicFrames{QuicFrame(&stream)}, &visitor);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacketSize);
}
BENCHMARK(BM_ParseDataPacket);

void BM_BuildAckFrame255Ranges(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_ERROR);
  QuicFramer framer({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  QuicAckFrame ack = ManyRangeAck();
  QuicFrames frames = {QuicFrame(&ack)};
  char plain[kMaxPacketSize];
  for (auto _ : state) {
    // Times framing alone: nothing is sealed, and the packet number stays at 1.
    size_t length = framer.BuildDataPacket(Header(1), frames, plain, kPacketSize - kNullHash);
    benchmark::DoNotOptimize(length);
  }
}
BENCHMARK(BM_BuildAckFrame255Ranges);

void BM_ParseAckFrame255Ranges(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_ERROR);
  QuicAckFrame ack = ManyRangeAck();
  NullVisitor visitor;
  ParseLoop(state, QuicFrames{QuicFrame(&ack)}, &visitor);
  // Averages the intervals seen per parse: 10 parses reporting 256 each would give 2560 / 10 =
  // 256. This shows how many ranges came through the encoding.
  state.counters["ranges"] = static_cast<double>(visitor.bytes) / state.iterations();
}
BENCHMARK(BM_ParseAckFrame255Ranges);

}  // namespace
