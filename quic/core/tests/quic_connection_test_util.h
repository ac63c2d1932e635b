// Helpers for connection tests on the simulator: parsing what went over the
// link and handing the client datagrams built by hand.
#ifndef QUIC_CORE_TESTS_QUIC_CONNECTION_TEST_UTIL_H_
#define QUIC_CORE_TESTS_QUIC_CONNECTION_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "quic/core/crypto/crypto_handshake_message.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_config.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_framer.h"
#include "quic/core/quic_tag.h"
#include "quic/core/tests/quic_framer_test_util.h"
#include "quic/core/tests/recording_packet_delegate.h"
#include "quic/test_tools/quic_connection_simulator.h"

namespace net {
namespace test {

inline QuicTime::Delta Ms(int64_t ms) { return QuicTime::Delta::FromMilliseconds(ms); }
inline QuicTime::Delta Secs(int64_t s) { return QuicTime::Delta::FromSeconds(s); }

// A datagram parsed by a framer of the receiving side.
inline RecordingVisitor Parse(const LinkRecord& record, QuicVersion version) {
  QuicFramer framer(AllSupportedVersions(), QuicTime::Zero(),
                    record.from_client ? Perspective::IS_SERVER : Perspective::IS_CLIENT);
  framer.set_version(version);
  RecordingVisitor visitor;
  framer.set_visitor(&visitor);
  QuicEncryptedPacket packet(record.bytes.data(), record.bytes.size());
  framer.ProcessPacket(packet);
  return visitor;
}

// The frame kinds of a datagram.
inline std::vector<std::string> FramesOf(const LinkRecord& record, QuicVersion version) {
  return Kinds(Parse(record, version).frames);
}

inline bool HasFrame(const LinkRecord& record, const std::string& kind, QuicVersion version) {
  for (const std::string& k : FramesOf(record, version)) {
    if (k == kind) return true;
  }
  return false;
}

inline int CountPacketsWith(const QuicConnectionSimulator& sim, bool from_client,
                            const std::string& kind, QuicVersion version) {
  int n = 0;
  for (const LinkRecord& r : sim.traffic()) {
    if (r.from_client == from_client && HasFrame(r, kind, version)) ++n;
  }
  return n;
}

// A datagram built by hand, unencrypted: for inputs a well-behaved peer never
// sends, or for exact control over what a connection receives.
inline std::string HandBuiltPacket(Perspective sender, QuicConnectionId id, QuicPacketNumber number,
                                   const QuicFrames& frames, QuicVersion version,
                                   bool version_flag) {
  QuicFramer framer({version}, QuicTime::Zero(), sender);
  QuicPacketHeader header;
  header.public_header.connection_id = id;
  header.public_header.version_flag = version_flag;
  if (version_flag) header.public_header.versions = {version};
  header.public_header.packet_number_length = PACKET_6BYTE_PACKET_NUMBER;
  header.packet_number = number;
  char buffer[kMaxPacketSize];
  const size_t length = framer.BuildDataPacket(header, frames, buffer, 1200);
  const size_t sealed =
      framer.EncryptInPlace(ENCRYPTION_NONE, number, GetStartOfEncryptedData(version, header),
                            length, kMaxPacketSize, buffer);
  return std::string(buffer, sealed);
}

inline std::string ServerPacket(QuicConnectionId id, QuicPacketNumber number,
                                const QuicFrames& frames, QuicVersion version = QUIC_VERSION_39) {
  return HandBuiltPacket(Perspective::IS_SERVER, id, number, frames, version, false);
}

inline std::string ClientPacket(QuicConnectionId id, QuicPacketNumber number,
                                const QuicFrames& frames, bool version_flag,
                                QuicVersion version = QUIC_VERSION_39) {
  return HandBuiltPacket(Perspective::IS_CLIENT, id, number, frames, version, version_flag);
}

inline QuicSocketAddress ClientAddress() {
  return QuicSocketAddress(QuicIpAddress::Loopback4(), 40000);
}
inline QuicSocketAddress ServerAddress() {
  return QuicSocketAddress(QuicIpAddress::Loopback4(), 443);
}

// Hands a datagram to the client as if `from` had sent it (the server by default).
inline void DeliverToClient(QuicConnectionSimulator& sim, const std::string& bytes,
                            const QuicSocketAddress& from = ServerAddress()) {
  sim.client()->ProcessUdpPacket(ClientAddress(), from,
                                 QuicReceivedPacket(bytes.data(), bytes.size(), sim.clock().Now()));
}

inline QuicFrames PingFrames() { return QuicFrames{QuicFrame(QuicPingFrame())}; }

// Sets a process-wide flag for one scope.
template <typename T>
class ScopedFlag {
 public:
  ScopedFlag(T* flag, T value) : flag_(flag), saved_(*flag) { *flag_ = value; }
  ~ScopedFlag() { *flag_ = saved_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  T* flag_;
  T saved_;
};

inline void ApplyClientOptions(QuicConnection* connection, const QuicTagVector& options) {
  QuicConfig config;
  config.SetConnectionOptionsToSend(options);
  connection->SetFromConfig(config);
}

// A configuration negotiated with the server's hello: no handshake limit and
// the given idle time-out.
inline void NegotiateClient(QuicConnection* connection, const QuicTagVector& options,
                            uint32_t idle_secs) {
  QuicConfig config;
  config.SetConnectionOptionsToSend(options);
  CryptoHandshakeMessage hello;
  config.ToHandshakeMessage(&hello);
  hello.SetValue(kICSL, idle_secs);
  std::string detail;
  if (config.ProcessPeerHello(hello, SERVER_HELLO, &detail) != QUIC_NO_ERROR) {
    ADD_FAILURE() << detail;
  }
  connection->SetFromConfig(config);
}

// A client fed by hand-built server packets. Everything it sends is dropped on
// the link, so only what the test delivers reaches it; its packets stay on the
// record. When `rtt_ms` is set, one ping acknowledged after that long gives it
// its minimum RTT.
class HandFedClient {
  using Sim = QuicConnectionSimulator;

 public:
  HandFedClient(const QuicTagVector& options, int64_t rtt_ms, QuicVersion version = QUIC_VERSION_39,
                bool encrypted = false) {
    Sim::Options sim_options;
    sim_options.encrypted = encrypted;
    sim_options.client_versions = {version};
    sim_options.server_versions = {version};
    version_ = version;
    sim_ = std::make_unique<Sim>(sim_options);
    sim_->set_drop_filter([](const LinkRecord& r) { return r.from_client; });
    ApplyClientOptions(client(), options);
    if (rtt_ms > 0) {
      client()->SendPing();
      sim_->clock().AdvanceTime(Ms(rtt_ms));
      QuicAckFrame ack;
      ack.largest_observed = 1;
      ack.packets.Add(1, 2);
      ack.ack_delay_time = QuicTime::Delta::Zero();
      Deliver({QuicFrame(&ack)});
    }
  }

  QuicConnection* client() { return sim_->client(); }
  Sim& sim() { return *sim_; }
  QuicVersion version() const { return version_; }

  // The next server packet, numbered one above the last.
  void Deliver(const QuicFrames& frames, const QuicSocketAddress& from = ServerAddress()) {
    DeliverNumbered(last_number_ + 1, frames, from);
  }
  void DeliverNumbered(QuicPacketNumber number, const QuicFrames& frames,
                       const QuicSocketAddress& from = ServerAddress()) {
    last_number_ = std::max(last_number_, number);
    DeliverToClient(*sim_, ServerPacket(sim_->client()->connection_id(), number, frames, version_),
                    from);
  }
  QuicPacketNumber last_number() const { return last_number_; }

  // Packets up to 100 one millisecond apart, so that decimation may start,
  // then time for any pending ack to leave.
  void WarmUp() {
    while (last_number_ < 100) {
      Deliver(PingFrames());
      sim_->RunFor(Ms(1));
    }
    sim_->RunFor(Ms(30));
  }

  // Client packets after `from` that carry `kind`, as milliseconds after `start`.
  std::vector<int64_t> PacketTimesWith(const std::string& kind, size_t from, QuicTime start) {
    std::vector<int64_t> times;
    for (size_t i = from; i < sim_->traffic().size(); ++i) {
      const LinkRecord& r = sim_->traffic()[i];
      if (r.from_client && HasFrame(r, kind, version_)) {
        times.push_back((r.time - start).ToMilliseconds());
      }
    }
    return times;
  }

 private:
  std::unique_ptr<Sim> sim_;
  QuicVersion version_;
  QuicPacketNumber last_number_ = 0;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_CORE_TESTS_QUIC_CONNECTION_TEST_UTIL_H_
