/*
 * Plays the server's side of the message bus for client tests, over a QUIC server on the loopback
 * address. A request is decoded, matched to a session by topic and subscriber, put in order,
 * acknowledged and passed on to the other subscribers of its topic. Each session numbers its two
 * directions separately and outlives its connection, so a client can reconnect and go on. The
 * state is shared between requests and the calls of the test under lock_, which the entry points
 * take and the private helpers expect to be held. Switches withhold acknowledgements or resources,
 * repeat acknowledgements and leave gaps, to exercise the client's recovery.
 */
#include "mqzclient/tests/mqz_test_broker.h"

#include <set>

#include "mqzclient/mqz_frame.h"
#include "mqzclient/proto/mqz_comm.pb.h"

namespace mqz_test {

// A client message that came too early, kept with its payload until the transactions before it
// have arrived.
struct MqzTestBroker::Held {
  mqz_comm::MqzMsg msg;
  std::string payload;
};

// One subscriber's state across its connections. Between requests the keys of in_held all lie
// above in_expected, since Take() processes whatever has become next in line.
struct MqzTestBroker::Session {
  std::string key;
  net::QuicConnectionId connection = 0;
  std::string topic;
  uint64_t topic_id = 0;
  bool subscribed = false;
  // From the client: the next transaction to take and what arrived beyond a gap.
  uint64_t in_expected = 1;
  std::map<uint64_t, Held> in_held;
  // To the client: the broker's numbering, what awaits acknowledgement, gaps never filled.
  uint64_t out_counter = 0;
  // Ordered by transaction, so a cumulative acknowledgement removes a prefix and a resend goes out
  // in ascending order.
  std::map<uint64_t, std::string> out_unacked;
  std::set<uint64_t> never;
  // Names given to uploads, by the client's transaction, so that a repeated upload gets the same
  // answer.
  std::map<uint64_t, std::string> saved_names;
  // Connections it came on before; what still arrives on them is an old subscription's.
  std::set<net::QuicConnectionId> retired;
};

MqzTestBroker::MqzTestBroker() {
  server_.set_request_handler(
      [this](net::QuicConnectionId id, const std::string& request) { OnRequest(id, request); });
}

// The handler uses this object's members, so the server is stopped before they are destroyed.
MqzTestBroker::~MqzTestBroker() { server_.Stop(); }

bool MqzTestBroker::Start() { return server_.Start(); }

std::string MqzTestBroker::Url() const {
  return "qzqu://127.0.0.1:" + std::to_string(server_.address().port()) + "/bus";
}

// Closes the connection but keeps the session, with its numbering and unacknowledged publications,
// for the client to resume. The lock is taken inside the task, so the caller doesn't hold it while
// it waits for the server thread. The task captures the arguments by reference and so has to
// finish before this call returns.
void MqzTestBroker::DropConnection(const std::string& topic, uint64_t topic_id) {
  server_.RunOnServerThread([&] {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto& [key, s] : sessions_) {
      if (s->topic == topic && s->topic_id == topic_id) {
        server_.CloseConnection(s->connection, net::QUIC_PEER_GOING_AWAY);
      }
    }
  });
}

void MqzTestBroker::SendGoAway(const std::string& reason) { server_.SendGoAwayToAll(reason); }

// Goes to the sessions subscribed at this moment, whatever their topic_id; one that subscribes
// later doesn't get it.
void MqzTestBroker::Publish(const std::string& topic, const std::string& payload) {
  server_.RunOnServerThread([&] {
    std::lock_guard<std::mutex> lock(lock_);
    publications_[topic].push_back(payload);
    for (auto& [key, s] : sessions_) {
      if (s->topic == topic && s->subscribed) Deliver(*s, payload, true);
    }
  });
}

// Sequenced messages count once, when their turn comes, not while held or when repeated. Resource
// requests count at each arrival, and acknowledgements are not counted here.
int MqzTestBroker::Received(int type) {
  std::lock_guard<std::mutex> lock(lock_);
  return received_[type];
}

int MqzTestBroker::SelectiveAcks() {
  std::lock_guard<std::mutex> lock(lock_);
  return selective_acks_;
}

int MqzTestBroker::Duplicates() {
  std::lock_guard<std::mutex> lock(lock_);
  return duplicates_;
}

// Holds what clients published as well as what the test published through the broker, in the order
// it was handled.
std::vector<std::string> MqzTestBroker::Publications(const std::string& topic) {
  std::lock_guard<std::mutex> lock(lock_);
  return publications_[topic];
}

int MqzTestBroker::Subscribers(const std::string& topic) {
  std::lock_guard<std::mutex> lock(lock_);
  int n = 0;
  for (auto& [key, s] : sessions_) n += s->topic == topic && s->subscribed;
  return n;
}

// Counts the connections that sessions used last. Several sessions on one connection count once,
// and a closed connection still counts until its session moves to another.
int MqzTestBroker::Connections() {
  std::lock_guard<std::mutex> lock(lock_);
  std::set<net::QuicConnectionId> ids;
  for (auto& [key, s] : sessions_) ids.insert(s->connection);
  return static_cast<int>(ids.size());
}

void MqzTestBroker::OnRequest(net::QuicConnectionId id, const std::string& request) {
  std::lock_guard<std::mutex> lock(lock_);
  mqz_comm::MqzMsg msg;
  uint32_t l1 = 0;
  const auto n = static_cast<uint32_t>(request.size());
  if (!mqz_client::DecodeFrameHeader(request.data(), n, &msg, &l1).empty()) return;
  std::string payload;
  const char* data = nullptr;
  uint32_t size = 0;
  // A frame without a payload block is normal for most types, so a failure here just leaves the
  // payload empty.
  if (mqz_client::DecodeFramePayload(request.data(), n, l1, &data, &size).empty()) {
    payload.assign(data, size);
  }
  Session& s = SessionFor(id, msg);
  switch (msg.type()) {
    case mqz_comm::SUBSCRIBE:
    case mqz_comm::PUBLISH:
    case mqz_comm::UNSUBSCRIBE:
    case mqz_comm::HEARTBEAT:
      // Take() goes first because the acknowledgement reports the in_expected it leaves behind.
      // Repeated messages are acknowledged as well, which helps a client that missed the first
      // answer.
      Take(s, msg, payload);
      SendAck(s);
      // A heartbeat comes about once a second of the client's clock: the broker's resend.
      if (msg.type() == mqz_comm::HEARTBEAT) Resend(s);
      break;
    case mqz_comm::ACK: {
      const uint64_t a = msg.trans();
      if (msg.option().sacks_size() > 0) ++selective_acks_;
      s.out_unacked.erase(s.out_unacked.begin(), s.out_unacked.upper_bound(a));
      // Resends what lies in the gaps between the acknowledged ranges. With trans 3 and the range
      // 5 to 6, entries up to 3 are erased, 4 is sent again and prev becomes 6. Entries 5 and 6
      // stay in out_unacked until a cumulative acknowledgement reaches them, and nothing above the
      // last range is resent here.
      uint64_t prev = a;
      for (const auto& range : msg.option().sacks()) {
        for (auto it = s.out_unacked.upper_bound(prev);
             it != s.out_unacked.end() && it->first < range.first(); ++it) {
          if (!s.never.count(it->first)) SendPublication(s, it->first, it->second);
        }
        prev = range.last();
      }
      break;
    }
    // These bypass Take(): their trans only pairs the answer with the request and has no place in
    // the session's sequence.
    case mqz_comm::SAVE_RESOURCE:
    case mqz_comm::LOAD_RESOURCE:
      ++received_[msg.type()];
      OnResource(s, msg, payload);
      break;
    default:
      break;
  }
}

MqzTestBroker::Session& MqzTestBroker::SessionFor(net::QuicConnectionId id,
                                                  const mqz_comm::MqzMsg& msg) {
  // A subscriber with topic_id 7 on "room" gets "room#7" on any connection, which is how it finds
  // its session after a reconnect. Without an id the key is tied to the connection, as in
  // "room@12".
  const std::string key =
      msg.topic().name() +
      (msg.topic_id() != 0 ? "#" + std::to_string(msg.topic_id()) : "@" + std::to_string(id));
  auto found = sessions_.find(key);
  if (found != sessions_.end() && found->second->retired.count(id)) {
    // The old subscription of a subscriber that subscribed again: a session of its own.
    return SessionForKey(key + "@" + std::to_string(id), id, msg);
  }
  return SessionForKey(key, id, msg);
}

// Creates the session or moves it to the connection the message came on. The map holds pointers,
// so the returned reference stays good when other sessions are added.
MqzTestBroker::Session& MqzTestBroker::SessionForKey(const std::string& key,
                                                     net::QuicConnectionId id,
                                                     const mqz_comm::MqzMsg& msg) {
  auto& slot = sessions_[key];
  if (!slot) {
    slot = std::make_unique<Session>();
    slot->key = key;
    slot->connection = id;
    slot->topic = msg.topic().name();
    slot->topic_id = msg.topic_id();
    return *slot;
  }
  Session& s = *slot;
  if (s.connection != id) {
    s.retired.insert(s.connection);
    s.connection = id;
    // A SUBSCRIBE with transaction 1 marks a new start; any other message on a new connection
    // continues the old numbering.
    if (msg.type() == mqz_comm::SUBSCRIBE && msg.trans() == 1) {
      // A new subscription of the same subscriber: both numberings start again, and what it
      // had not acknowledged yet is numbered anew.
      s.in_expected = 1;
      s.in_held.clear();
      std::map<uint64_t, std::string> pending;
      pending.swap(s.out_unacked);
      s.out_counter = 0;
      s.never.clear();
      // Pending 4, 6 and 9 become 1, 2 and 3, in the same order. As the set of permanent gaps was
      // cleared, publications held back for good until now are sent too.
      for (auto& [t, payload] : pending) {
        s.out_unacked[++s.out_counter] = payload;
      }
    }
    Resend(s);
  }
  return s;
}

// Processes client messages strictly in order and once each. With in_expected at 3, messages 5 and
// 4 are held; when 3 comes, all three are processed and in_expected ends at 6. A second 5 in the
// meantime counts as a duplicate.
void MqzTestBroker::Take(Session& s, const mqz_comm::MqzMsg& msg, const std::string& payload) {
  const uint64_t t = msg.trans();
  if (t < s.in_expected || s.in_held.count(t)) {
    ++duplicates_;
    return;
  }
  if (t > s.in_expected) {
    s.in_held[t] = Held{msg, payload};
    return;
  }
  auto process = [&](const mqz_comm::MqzMsg& m, const std::string& p) {
    ++received_[m.type()];
    if (m.type() == mqz_comm::SUBSCRIBE) s.subscribed = true;
    if (m.type() == mqz_comm::UNSUBSCRIBE) s.subscribed = false;
    if (m.type() != mqz_comm::PUBLISH) return;
    publications_[s.topic].push_back(p);
    // The publisher's own session is left out, so a client doesn't get its publication back.
    for (auto& [key, other] : sessions_) {
      if (other.get() != &s && other->topic == s.topic && other->subscribed) {
        Deliver(*other, p, true);
      }
    }
  };
  process(msg, payload);
  ++s.in_expected;
  while (!s.in_held.empty() && s.in_held.begin()->first == s.in_expected) {
    // Moved out before the erase, which would destroy the entry while it is still needed.
    Held held = std::move(s.in_held.begin()->second);
    s.in_held.erase(s.in_held.begin());
    process(held.msg, held.payload);
    ++s.in_expected;
  }
}

// Acknowledges everything below in_expected and lists the held messages as ranges. With
// in_expected at 3 and 5, 6 and 8 held, trans is 2 and the ranges are 5 to 6 and 8 to 8.
// Withholding stops only the answer; the message has been processed by then.
void MqzTestBroker::SendAck(Session& s) {
  if (withhold_acks_) return;
  mqz_comm::MqzMsg ack;
  ack.set_trans(s.in_expected - 1);
  ack.mutable_topic()->set_name(s.topic);
  ack.set_type(mqz_comm::ACK);
  for (auto it = s.in_held.begin(); it != s.in_held.end();) {
    const uint64_t first = it->first;
    uint64_t last = first;
    for (++it; it != s.in_held.end() && it->first == last + 1; ++it) last = it->first;
    auto* range = ack.mutable_option()->add_sacks();
    range->set_first(first);
    range->set_last(last);
  }
  for (int i = 0; i < ack_repeats_; ++i) Send(s.connection, ack, nullptr);
}

void MqzTestBroker::Deliver(Session& s, const std::string& payload, bool first) {
  // The number is used up and the payload recorded even if nothing is sent, so the client sees a
  // real hole in the sequence.
  const uint64_t t = ++s.out_counter;
  s.out_unacked[t] = payload;
  // Read once, so the value tested against 0 is the one that divides. With 3, publications 3, 6
  // and 9 are held back: if gaps are filled, a later resend brings them, otherwise they go into
  // never.
  const int every = gap_every_;
  if (first && every > 0 && t % every == 0) {
    if (!fill_gaps_) s.never.insert(t);
    return;
  }
  SendPublication(s, t, payload);
}

// Takes the number as given and changes no state, so a resend carries the same transaction as the
// first attempt.
void MqzTestBroker::SendPublication(Session& s, uint64_t trans, const std::string& payload) {
  mqz_comm::MqzMsg msg;
  msg.set_trans(trans);
  msg.mutable_topic()->set_name(s.topic);
  msg.set_type(mqz_comm::PUBLISH);
  Send(s.connection, msg, &payload);
}

void MqzTestBroker::Resend(Session& s) {
  for (auto& [t, payload] : s.out_unacked) {
    if (!s.never.count(t)) SendPublication(s, t, payload);
  }
}

// An upload is answered with its name, a download with the stored bytes. A download that names
// nothing, or something unknown, gets no answer at all.
void MqzTestBroker::OnResource(Session& s, const mqz_comm::MqzMsg& msg,
                               const std::string& payload) {
  if (withhold_resources_) return;
  mqz_comm::MqzMsg answer;
  answer.set_trans(msg.trans());
  answer.mutable_topic()->set_name(s.topic);
  answer.set_type(mqz_comm::RESOURCE_ACK);
  if (msg.type() == mqz_comm::SAVE_RESOURCE) {
    // A resent upload gets the name of its first arrival.
    std::string& name = s.saved_names[msg.trans()];
    // An empty name means this session has not seen the transaction before. The counter is shared
    // by all sessions, so their resources get different names.
    if (name.empty()) {
      name = resource_prefix_ + std::to_string(++next_resource_);
      resources_[name] = payload;
    }
    answer.mutable_stream()->set_name(name);
    Send(s.connection, answer, nullptr);
    return;
  }
  if (msg.policy().streams_size() == 0) return;
  auto it = resources_.find(msg.policy().streams(0).name());
  if (it == resources_.end()) return;
  Send(s.connection, answer, &it->second);
}

// A null payload sends the message block alone, while a pointer to an empty string still adds a
// payload block of length 0. A message that can't be encoded is dropped.
void MqzTestBroker::Send(net::QuicConnectionId id, const mqz_comm::MqzMsg& msg,
                         const std::string* payload) {
  mqz_client::FrameBuffer buffer;
  if (!buffer.Encode(msg, payload != nullptr, payload ? payload->data() : nullptr,
                     payload ? static_cast<uint32_t>(payload->size()) : 0)) {
    return;
  }
  server_.SendToConnection(id, std::string(buffer.data(), buffer.size()));
}

}  // namespace mqz_test
