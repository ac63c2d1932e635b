// Helpers for connection tests on the simulator: parsing what went over the
// link and handing the client datagrams built by hand.
#ifndef QUIC_CORE_TESTS_QUIC_CONNECTION_TEST_UTIL_H_
#define QUIC_CORE_TESTS_QUIC_CONNECTION_TEST_UTIL_H_

#include <string>
#include <vector>

#include "quic/core/quic_connection.h"
#include "quic/core/quic_framer.h"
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

// A server datagram built by hand, for inputs a well-behaved peer never sends
// or for exact control over what the client receives.
inline std::string ServerPacket(QuicConnectionId id, QuicPacketNumber number,
                                const QuicFrames& frames, QuicVersion version = QUIC_VERSION_39) {
  QuicFramer framer({version}, QuicTime::Zero(), Perspective::IS_SERVER);
  QuicPacketHeader header;
  header.public_header.connection_id = id;
  header.public_header.packet_number_length = PACKET_6BYTE_PACKET_NUMBER;
  header.packet_number = number;
  char buffer[kMaxPacketSize];
  const size_t length = framer.BuildDataPacket(header, frames, buffer, 1200);
  const size_t sealed = framer.EncryptInPlace(ENCRYPTION_NONE, number,
                                              GetStartOfEncryptedData(version, header), length,
                                              kMaxPacketSize, buffer);
  return std::string(buffer, sealed);
}

inline QuicSocketAddress ClientAddress() { return QuicSocketAddress(QuicIpAddress::Loopback4(), 40000); }
inline QuicSocketAddress ServerAddress() { return QuicSocketAddress(QuicIpAddress::Loopback4(), 443); }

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

}  // namespace test
}  // namespace net

#endif  // QUIC_CORE_TESTS_QUIC_CONNECTION_TEST_UTIL_H_
