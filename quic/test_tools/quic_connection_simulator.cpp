/*
 * Runs a client and a server connection against each other on one virtual timeline. A connection's
 * write goes through its LinkWriter to Transmit, which decides the datagram's fate, records it and
 * schedules Deliver; Deliver hands it to the other connection, whose replies and alarms put
 * further events on the same scheduler. RunUntil drives it all: it moves the clock to the earliest
 * event, then runs that event. The sessions sit on top, feeding stream data in and reassembling
 * what arrives.
 */
#include "quic/test_tools/quic_connection_simulator.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

#include "quic/core/crypto/null_decrypter.h"
#include "quic/core/crypto/null_encrypter.h"
#include "quic/core/quic_config.h"

namespace net {
namespace test {

namespace {

constexpr QuicStreamId kDataStreamId = 5;

// Microseconds since the zero time, the unit of the scheduler's keys. The clock starts at 1000000,
// so an event 25 ms after the start has time 1025000.
int64_t Micros(QuicTime t) { return (t - QuicTime::Zero()).ToMicroseconds(); }

}  // namespace

// Every timed event of the simulation, ordered by time and then by the order
// in which they were scheduled.
class SimulatorScheduler {
 public:
  using Key = std::pair<int64_t, uint64_t>;

  // The sequence number keeps keys unique: events (1025000, 3) and (1025000, 7) both stay in the
  // map and run in that order. The returned key is the handle for Remove.
  Key Add(QuicTime when, std::function<void()> action) {
    Key key(Micros(when), next_sequence_++);
    events_.emplace(key, std::move(action));
    return key;
  }
  void Remove(const Key& key) { events_.erase(key); }
  bool Empty() const { return events_.empty(); }
  // Needs a timeline that is not empty; RunUntil checks Empty first.
  int64_t NextTime() const { return events_.begin()->first.first; }
  void RunNext() {
    auto it = events_.begin();
    // The action is moved out and its entry erased before the call, so the callback may freely add
    // or remove events, or arm its own alarm again.
    std::function<void()> action = std::move(it->second);
    events_.erase(it);
    action();
  }

 private:
  std::map<Key, std::function<void()>> events_;
  uint64_t next_sequence_ = 0;
};

namespace {

// An alarm whose deadline is one event on the scheduler. `scheduled_` is true exactly while `key_`
// names an event still waiting there. The scheduler is not owned and must outlive the alarm.
class SimulatorAlarm : public QuicAlarm {
 public:
  SimulatorAlarm(QuicArenaScopedPtr<Delegate> delegate, SimulatorScheduler* scheduler)
      : QuicAlarm(std::move(delegate)), scheduler_(scheduler) {}
  // The waiting event captures `this`, so it has to leave the timeline with the alarm.
  ~SimulatorAlarm() override { CancelImpl(); }
  int arm_count() const { return arm_count_; }

 protected:
  void SetImpl() override {
    ++arm_count_;
    // Drops the earlier event when the alarm is moved, so an alarm has at most one event waiting.
    CancelImpl();
    key_ = scheduler_->Add(deadline(), [this] {
      // Cleared before Fire, since the scheduler has already erased the entry and the delegate may
      // set the alarm again, which turns the flag back on.
      scheduled_ = false;
      Fire();
    });
    scheduled_ = true;
  }
  void CancelImpl() override {
    if (scheduled_) scheduler_->Remove(key_);
    scheduled_ = false;
  }

 private:
  SimulatorScheduler* scheduler_;
  SimulatorScheduler::Key key_;
  bool scheduled_ = false;
  int arm_count_ = 0;
};

}  // namespace

int SimulatorAlarmArmCount(const QuicAlarm* alarm) {
  // The cast gives null for a null pointer and for an alarm of another class; both count as 0.
  const auto* simulated = dynamic_cast<const SimulatorAlarm*>(alarm);
  return simulated == nullptr ? 0 : simulated->arm_count();
}

QuicAlarm* SimulatorAlarmFactory::CreateAlarm(QuicAlarm::Delegate* delegate) {
  return new SimulatorAlarm(QuicArenaScopedPtr<QuicAlarm::Delegate>(delegate), scheduler_);
}

QuicArenaScopedPtr<QuicAlarm> SimulatorAlarmFactory::CreateAlarm(
    QuicArenaScopedPtr<QuicAlarm::Delegate> delegate, QuicConnectionArena* arena) {
  if (arena != nullptr) return arena->New<SimulatorAlarm>(std::move(delegate), scheduler_);
  return QuicArenaScopedPtr<QuicAlarm>(new SimulatorAlarm(std::move(delegate), scheduler_));
}

void SimpleRandom::RandBytes(void* data, size_t len) {
  auto* out = static_cast<uint8_t*>(data);
  // Takes one 64-bit draw per byte and keeps its low 8 bits, so 16 bytes advance the engine by 16
  // draws. RandUint64 draws from the same sequence.
  for (size_t i = 0; i < len; ++i) out[i] = static_cast<uint8_t>(engine_());
}

void RecordingSession::OnStreamFrame(const QuicStreamFrame& frame) {
  if (connection != nullptr) {
    // Copied, because the piece only refers to the packet's bytes, which Deliver frees when it
    // returns. Done before the stream check, so frames of other streams count too.
    const base::StringPiece packet = connection->GetCurrentPacket();
    packet_with_last_stream_frame.assign(packet.data(), packet.size());
  }
  if (frame.stream_id != kDataStreamId) return;
  if (frame.data_length > 0) {
    out_of_order.emplace(frame.offset, std::string(frame.data_buffer, frame.data_length));
  }
  // The end is stored as an empty entry at the final offset: 20 bytes at 100 with fin give entries
  // at 100 and 120. Empty frames without fin are not stored, so they cannot pass for an end.
  if (frame.fin) out_of_order.emplace(frame.offset + frame.data_length, std::string());
  // Drains entries that begin at or before the end of `received`. With 10 bytes received and 5
  // bytes waiting at 15, a frame of 7 bytes at 10 extends it to 17; the entry at 15 then adds only
  // its last 3 bytes, giving 20.
  while (!out_of_order.empty() && out_of_order.begin()->first <= received.size()) {
    auto it = out_of_order.begin();
    const QuicStreamOffset end = it->first + it->second.size();
    // An empty entry marks where the stream ends.
    if (it->second.empty() && it->first == received.size()) fin_received = true;
    if (end > received.size()) received.append(it->second.substr(received.size() - it->first));
    out_of_order.erase(it);
  }
}

void RecordingSession::OnConnectionClosed(QuicErrorCode error, const std::string& error_details,
                                          ConnectionCloseSource source) {
  closed = true;
  ++close_count;
  close_error = error;
  close_details = error_details;
  close_source = source;
}

void RecordingSession::OnAckNeedsRetransmittableFrame() {
  ++acks_needing_retransmittable_frame;
  // `data_for_ack` is not cleared, so each further request sends the same bytes again.
  if (!data_for_ack.empty()) Send(data_for_ack, false);
}

void RecordingSession::Send(const std::string& data, bool fin) {
  pending_data += data;
  // Once asked for, the fin stays pending through later calls that pass false, until the
  // connection consumes it.
  pending_fin = pending_fin || fin;
  OnCanWrite();
}

void RecordingSession::OnCanWrite() {
  if (connection == nullptr || !connection->connected()) return;
  // A fin without data still goes on to be sent.
  if (pending_data.empty() && !pending_fin) return;
  QuicIOVectorEntry entry = {pending_data.data(), pending_data.size()};
  QuicIOVector iov(&entry, 1, pending_data.size());
  QuicConsumedData consumed = connection->SendStreamData(kDataStreamId, iov, send_offset,
                                                         pending_fin ? FIN : NO_FIN, nullptr);
  // Erased only after the call, as the vector points into `pending_data`. If 3000 of 5000 bytes
  // are consumed, 2000 wait for the next OnCanWrite and the offset grows by 3000.
  pending_data.erase(0, consumed.bytes_consumed);
  send_offset += consumed.bytes_consumed;
  if (consumed.fin_consumed) pending_fin = false;
}

// Hands one end's packets to the link. `blocked_` shows in IsWriteBlocked and is cleared by
// SetWritable; `refused_` shows only in the result of a write and lasts until set_refused(false).
class QuicConnectionSimulator::LinkWriter : public QuicPacketWriter {
 public:
  LinkWriter(QuicConnectionSimulator* simulator, bool from_client)
      : simulator_(simulator), from_client_(from_client) {}
  WriteResult WritePacket(const char* buffer, size_t buf_len, const QuicIpAddress&,
                          const QuicSocketAddress& peer_address, PerPacketOptions* options) override {
    // A blocked write never reaches Transmit, so it leaves no traffic record, and no copy is kept
    // here.
    if (blocked_ || refused_) return WriteResult(WRITE_STATUS_BLOCKED, 0);
    simulator_->Transmit(from_client_, buffer, buf_len, options, peer_address);
    // Reports success even when the link drops the datagram, so the sender learns of a loss only
    // through the protocol.
    return WriteResult(WRITE_STATUS_OK, static_cast<int>(buf_len));
  }
  bool IsWriteBlockedDataBuffered() const override { return false; }
  bool IsWriteBlocked() const override { return blocked_; }
  void SetWritable() override { blocked_ = false; }
  size_t GetMaxPacketSize(const QuicSocketAddress&) const override { return kMaxPacketSize; }
  void set_blocked(bool blocked) { blocked_ = blocked; }
  void set_refused(bool refused) { refused_ = refused; }

 private:
  QuicConnectionSimulator* simulator_;
  const bool from_client_;
  bool blocked_ = false;
  bool refused_ = false;
};

// The endpoints and the link get separate seeds, so the random numbers a connection uses do not
// shift the link's loss pattern. Both directions start with an idle bottleneck.
QuicConnectionSimulator::QuicConnectionSimulator(Options options)
    : options_(std::move(options)),
      scheduler_(new SimulatorScheduler()),
      alarm_factory_(scheduler_.get()),
      client_helper_(&clock_, options_.seed),
      server_helper_(&clock_, options_.seed + 1),
      link_random_(options_.seed + 2),
      client_address_(QuicIpAddress::Loopback4(), 40000),
      server_address_(QuicIpAddress::Loopback4(), 443),
      bottleneck_free_at_{clock_.Now(), clock_.Now()},
      queued_at_bottleneck_{0, 0} {
  client_writer_ = new LinkWriter(this, true);
  server_writer_ = new LinkWriter(this, false);
  client_.reset(new QuicConnection(options_.connection_id, server_address_, &client_helper_,
                                   &alarm_factory_, client_writer_, true, Perspective::IS_CLIENT,
                                   options_.client_versions));
  server_.reset(new SimulatedServerConnection(options_.connection_id, client_address_, &server_helper_,
                                   &alarm_factory_, server_writer_, true, Perspective::IS_SERVER,
                                   options_.server_versions));
  // As the client does: only its datagrams carry the payload cookie.
  client_->set_per_packet_options(new QuicPerPacketOptions(options_.connection_id));
  client_->set_visitor(&client_session_);
  server_->set_visitor(&server_session_);
  // The link is needed both ways: the connection calls its visitor, and the session writes through
  // this pointer.
  client_session_.connection = client_.get();
  server_session_.connection = server_.get();
  QuicConfig config;
  client_->SetFromConfig(config);
  server_->SetFromConfig(config);
  if (options_.encrypted) {
    // Both ends must use the same level, or neither could read the other's packets. With
    // `encrypted` false they keep the protection they were constructed with.
    for (QuicConnection* c : {client_.get(), static_cast<QuicConnection*>(server_.get())}) {
      c->SetEncrypter(ENCRYPTION_FORWARD_SECURE, new NullEncrypter(c->perspective()));
      c->SetDecrypter(ENCRYPTION_FORWARD_SECURE, new NullDecrypter(c->perspective()));
      c->SetDefaultEncryptionLevel(ENCRYPTION_FORWARD_SECURE);
    }
  }
}

QuicConnectionSimulator::~QuicConnectionSimulator() {
  // Connections cancel their alarms on the scheduler while it still exists.
  client_.reset();
  // The explicit resets also end the connections while their visitors are alive; the sessions are
  // declared later, so they would otherwise be destroyed first.
  server_.reset();
}

void QuicConnectionSimulator::set_client_write_blocked(bool blocked) {
  client_writer_->set_blocked(blocked);
}

void QuicConnectionSimulator::set_client_write_refused(bool refused) {
  client_writer_->set_refused(refused);
}

void QuicConnectionSimulator::Transmit(bool from_client, const char* data, size_t length,
                                       const PerPacketOptions* options,
                                       const QuicSocketAddress& to) {
  LinkRecord record;
  record.time = clock_.Now();
  record.from_client = from_client;
  record.bytes.assign(data, length);
  record.dropped = false;
  record.to = to;
  if (options != nullptr && options->has_payload_cookie()) {
    record.has_payload_cookie = true;
    record.payload_cookie = options->get_payload_cookie();
  }
  const LinkOptions& link = options_.link;
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // All three draws are made for each datagram, whatever its fate, so a change to one probability
  // does not shift the draws used for the others.
  const double loss_draw = uniform(link_random_);
  const double duplicate_draw = uniform(link_random_);
  const double reorder_draw = uniform(link_random_);
  const int dir = from_client ? 0 : 1;
  // The filter is asked last, so one that counts datagrams does not see those already lost to size
  // or chance. It sees the record with `dropped` still false.
  bool dropped =
      length > link.mtu || loss_draw < link.loss || (drop_filter_ && drop_filter_(record));
  QuicTime departure = clock_.Now();
  if (!dropped && !link.bandwidth.IsZero()) {
    if (link.queue_limit > 0 && queued_at_bottleneck_[dir] >= link.queue_limit &&
        bottleneck_free_at_[dir] > clock_.Now()) {
      dropped = true;
    } else {
      // Datagrams leave one after another. At 10 Mbit/s, two of 1250 bytes sent together depart
      // after 1 ms and 2 ms, and with a 25 ms delay arrive after 26 ms and 27 ms.
      const QuicTime start = std::max(clock_.Now(), bottleneck_free_at_[dir]);
      bottleneck_free_at_[dir] = start + link.bandwidth.TransferTime(length);
      departure = bottleneck_free_at_[dir];
      ++queued_at_bottleneck_[dir];
      scheduler_->Add(departure, [this, dir] { --queued_at_bottleneck_[dir]; });
    }
  }
  record.dropped = dropped;
  // Recorded at send time and in send order, dropped datagrams included.
  traffic_.push_back(record);
  if (dropped) return;
  QuicTime arrival = departure + link.one_way_delay;
  // Added after the bottleneck, so it holds back only this datagram and lets later ones overtake
  // it.
  if (reorder_draw < link.reorder) arrival = arrival + link.reorder_extra_delay;
  std::string bytes(data, length);
  if (duplicate_draw < link.duplicate) {
    // The duplicate takes no bottleneck time and gets no traffic record of its own.
    scheduler_->Add(arrival + QuicTime::Delta::FromMilliseconds(1),
                    [this, from_client, bytes] { Deliver(from_client, bytes); });
  }
  scheduler_->Add(arrival,
                  [this, from_client, bytes = std::move(bytes)] { Deliver(from_client, bytes); });
}

void QuicConnectionSimulator::Deliver(bool to_server, std::string bytes) {
  QuicReceivedPacket packet(bytes.data(), bytes.size(), clock_.Now());
  if (delivery_observer_) delivery_observer_(to_server, false);
  if (to_server) {
    bytes_delivered_to_server_ += bytes.size();
    // The receiver's own address comes first. These are the simulator's fixed addresses, not the
    // `to` that Transmit recorded.
    server_->ProcessUdpPacket(server_address_, client_address_, packet);
  } else {
    client_->ProcessUdpPacket(client_address_, server_address_, packet);
  }
  if (delivery_observer_) delivery_observer_(to_server, true);
}

void QuicConnectionSimulator::RunFor(QuicTime::Delta duration) {
  RunUntil([] { return false; }, duration);
}

// Tests `done` before each event, so it can return true without moving the clock. An event exactly
// at the limit still runs.
bool QuicConnectionSimulator::RunUntil(const std::function<bool()>& done, QuicTime::Delta limit) {
  const int64_t end = Micros(clock_.Now() + limit);
  while (!done()) {
    if (scheduler_->Empty() || scheduler_->NextTime() > end) {
      const int64_t now = Micros(clock_.Now());
      // With nothing left to run in time, the clock still moves to the limit, and `done` is asked
      // again because it may depend on the time.
      if (end > now) clock_.AdvanceTime(QuicTime::Delta::FromMicroseconds(end - now));
      return done();
    }
    const int64_t next = scheduler_->NextTime();
    const int64_t now = Micros(clock_.Now());
    // The clock moves first so that the action sees its own time. An overdue event runs at the
    // current time; the clock never goes back.
    if (next > now) clock_.AdvanceTime(QuicTime::Delta::FromMicroseconds(next - now));
    scheduler_->RunNext();
  }
  return true;
}

}  // namespace test
}  // namespace net
