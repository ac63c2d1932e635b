// A deterministic two-endpoint simulation of QUIC connections: a client and a
// server connection on a mock clock, their alarms on one virtual timeline, and
// an in-memory link that can limit bandwidth and drop, reorder, delay and
// duplicate datagrams.
#ifndef QUIC_TEST_TOOLS_QUIC_CONNECTION_SIMULATOR_H_
#define QUIC_TEST_TOOLS_QUIC_CONNECTION_SIMULATOR_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/quic_alarm_factory.h"
#include "quic/core/quic_buffer_allocator.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_connection_helper_interface.h"
#include "quic/core/quic_packet_writer.h"
#include "quic/core/quic_random.h"
#include "quic/test_tools/mock_clock.h"

namespace net {
namespace test {

class SimulatorScheduler;

// Alarms that fire when the simulator's timeline reaches their deadline.
class SimulatorAlarmFactory : public QuicAlarmFactory {
 public:
  explicit SimulatorAlarmFactory(SimulatorScheduler* scheduler) : scheduler_(scheduler) {}
  QuicAlarm* CreateAlarm(QuicAlarm::Delegate* delegate) override;
  QuicArenaScopedPtr<QuicAlarm> CreateAlarm(QuicArenaScopedPtr<QuicAlarm::Delegate> delegate,
                                            QuicConnectionArena* arena) override;

 private:
  SimulatorScheduler* scheduler_;
};

// How often an alarm of the simulator was armed (set, or moved when set).
int SimulatorAlarmArmCount(const QuicAlarm* alarm);

// A random source with a fixed seed, so runs repeat exactly.
class SimpleRandom : public QuicRandom {
 public:
  explicit SimpleRandom(uint64_t seed) : engine_(seed) {}
  void RandBytes(void* data, size_t len) override;
  uint64_t RandUint64() override { return engine_(); }
  void Reseed(const void*, size_t) override {}

 private:
  std::mt19937_64 engine_;
};

class SimulatorHelper : public QuicConnectionHelperInterface {
 public:
  SimulatorHelper(const QuicClock* clock, uint64_t seed) : clock_(clock), random_(seed) {}
  const QuicClock* GetClock() const override { return clock_; }
  QuicRandom* GetRandomGenerator() override { return &random_; }
  QuicBufferAllocator* GetBufferAllocator() override { return &allocator_; }

 private:
  const QuicClock* clock_;
  SimpleRandom random_;
  SimpleBufferAllocator allocator_;
};

// What a test endpoint heard from its connection.
class RecordingSession : public QuicConnectionVisitorInterface {
 public:
  void OnStreamFrame(const QuicStreamFrame& frame) override;
  void OnBlockStreamFrame(const QuicBlockStreamFrame& frame) override {
    block_bytes += frame.data_length;
  }
  void OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame) override {
    window_updates.push_back(frame.byte_offset);
  }
  void OnBlockedFrame(const QuicBlockedFrame&) override {}
  void OnRstStream(const QuicRstStreamFrame& frame) override { resets.push_back(frame.error_code); }
  void OnGoAway(const QuicGoAwayFrame& frame) override { goaway_error = frame.error_code; }
  void OnConnectionClosed(QuicErrorCode error, const std::string& error_details,
                          ConnectionCloseSource source) override;
  void OnWriteBlocked() override { ++write_blocked; }
  void OnSuccessfulVersionNegotiation(const QuicVersion& version) override {
    negotiated_versions.push_back(version);
  }
  void OnCanWrite() override;
  void OnCongestionWindowChange(QuicTime) override {}
  void OnConnectionMigration(PeerAddressChangeType type) override { migrations.push_back(type); }
  void OnPathDegrading() override {}
  void PostProcessAfterData() override {}
  void OnAckNeedsRetransmittableFrame() override;
  bool WillingAndAbleToWrite() const override { return !pending_data.empty(); }
  bool HasPendingHandshake() const override { return false; }
  bool HasOpenDynamicStreams() const override { return open_streams || !pending_data.empty(); }

  // Queues bytes on stream 5; they leave as congestion control allows.
  void Send(const std::string& data, bool fin);

  QuicConnection* connection = nullptr;
  std::string received;  // stream 5, in order
  bool fin_received = false;
  std::map<QuicStreamOffset, std::string> out_of_order;
  std::string pending_data;
  bool pending_fin = false;
  QuicStreamOffset send_offset = 0;
  bool closed = false;
  int close_count = 0;
  QuicErrorCode close_error = QUIC_NO_ERROR;
  std::string close_details;
  ConnectionCloseSource close_source = ConnectionCloseSource::CLOSED_BY_SELF;
  QuicErrorCode goaway_error = QUIC_NO_ERROR;
  std::vector<uint64_t> window_updates;
  std::vector<QuicVersion> negotiated_versions;
  int write_blocked = 0;
  uint64_t block_bytes = 0;
  std::vector<QuicRstStreamErrorCode> resets;
  int acks_needing_retransmittable_frame = 0;
  std::vector<PeerAddressChangeType> migrations;
  // The datagram the connection was processing when the last stream frame came.
  std::string packet_with_last_stream_frame;
  // Streams the session holds open though it has nothing to send.
  bool open_streams = false;
  // Sent when the connection asks for something retransmittable; empty sends nothing.
  std::string data_for_ack;
};

struct LinkOptions {
  // Zero bandwidth means no bottleneck.
  QuicBandwidth bandwidth = QuicBandwidth::Zero();
  QuicTime::Delta one_way_delay = QuicTime::Delta::FromMilliseconds(25);
  // Probabilities per datagram, from the simulator's seeded generator.
  double loss = 0;
  double duplicate = 0;
  double reorder = 0;
  QuicTime::Delta reorder_extra_delay = QuicTime::Delta::FromMilliseconds(10);
  // Datagrams held at the bottleneck beyond the one on the wire; 0 = unlimited.
  size_t queue_limit = 0;
  // Largest datagram the link carries; larger ones are dropped.
  size_t mtu = kMaxPacketSize;
};

// One datagram seen on the link, for tests that assert the traffic.
struct LinkRecord {
  QuicTime time;
  bool from_client;
  std::string bytes;
  bool dropped;
  // The payload cookie the writer was asked to append.
  bool has_payload_cookie = false;
  uint64_t payload_cookie = 0;
  // Where the writer was asked to send it.
  QuicSocketAddress to;
};

// The simulator's server: a connection that can be let to follow one change
// of its own address.
class SimulatedServerConnection : public QuicConnection {
 public:
  using QuicConnection::QuicConnection;
  bool allow_self_address_change = false;
  int self_address_changes_accepted = 0;

 protected:
  bool AllowSelfAddressChange() const override { return allow_self_address_change; }
  void OnSelfAddressChangeAccepted() override { ++self_address_changes_accepted; }
};

class QuicConnectionSimulator {
 public:
  struct Options {
    LinkOptions link;
    QuicVersionVector client_versions = {QUIC_VERSION_39};
    QuicVersionVector server_versions = {QUIC_VERSION_39};
    uint64_t seed = 1;
    QuicConnectionId connection_id = 0x1122334455667788ull;
    // Start both ends with forward-secure (null) protection, as after a handshake.
    bool encrypted = true;
  };

  explicit QuicConnectionSimulator(Options options);
  ~QuicConnectionSimulator();

  // Advances the timeline event by event (alarms, deliveries) up to `until`.
  void RunFor(QuicTime::Delta duration);
  // Runs until `done` holds or `limit` has passed; true when it held.
  bool RunUntil(const std::function<bool()>& done, QuicTime::Delta limit);

  QuicConnection* client() { return client_.get(); }
  SimulatedServerConnection* server() { return server_.get(); }
  const QuicSocketAddress& client_address() const { return client_address_; }
  const QuicSocketAddress& server_address() const { return server_address_; }
  RecordingSession& client_session() { return client_session_; }
  RecordingSession& server_session() { return server_session_; }
  MockClock& clock() { return clock_; }
  const std::vector<LinkRecord>& traffic() const { return traffic_; }
  void set_drop_filter(std::function<bool(const LinkRecord&)> filter) {
    drop_filter_ = std::move(filter);
  }
  // Called just before (done false) and after (done true) each datagram is
  // handed to its connection.
  void set_delivery_observer(std::function<void(bool to_server, bool done)> observer) {
    delivery_observer_ = std::move(observer);
  }
  // Makes the client's writer report blocked until cleared.
  void set_client_write_blocked(bool blocked);
  // Makes the client's writer refuse each write as blocked while claiming to
  // be writable, so that every packet is queued.
  void set_client_write_refused(bool refused);
  uint64_t bytes_delivered_to_server() const { return bytes_delivered_to_server_; }

  // Internal: called by the writers.
  void Transmit(bool from_client, const char* data, size_t length, const PerPacketOptions* options,
                const QuicSocketAddress& to);
  SimulatorScheduler* scheduler() { return scheduler_.get(); }

 private:
  class LinkWriter;
  struct InFlight;

  void Deliver(bool to_server, std::string bytes);

  Options options_;
  MockClock clock_;
  std::unique_ptr<SimulatorScheduler> scheduler_;
  SimulatorAlarmFactory alarm_factory_;
  SimulatorHelper client_helper_;
  SimulatorHelper server_helper_;
  std::mt19937_64 link_random_;
  LinkWriter* client_writer_;
  LinkWriter* server_writer_;
  std::unique_ptr<QuicConnection> client_;
  std::unique_ptr<SimulatedServerConnection> server_;
  RecordingSession client_session_;
  RecordingSession server_session_;
  QuicSocketAddress client_address_;
  QuicSocketAddress server_address_;
  QuicTime bottleneck_free_at_[2];
  size_t queued_at_bottleneck_[2];
  std::vector<LinkRecord> traffic_;
  std::function<bool(const LinkRecord&)> drop_filter_;
  std::function<void(bool, bool)> delivery_observer_;
  uint64_t bytes_delivered_to_server_ = 0;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_QUIC_CONNECTION_SIMULATOR_H_
