// A message-bus server for tests and benchmarks, on the QUIC test server over loopback. It
// acknowledges every numbered message of a subscriber at once (cumulative, with ranges for what
// it holds beyond a gap), fans publications out to the topic's other subscribers with numbers
// of its own and resends them until acknowledged, and stores resources by a name it makes.
//
// A subscriber is known by topic and topic id, so a client that comes back on a new
// connection (a changed address) continues where it was; without a topic id, by connection.
// Switches make it withhold acknowledgements, repeat them, leave gaps in what it sends, drop
// connections and send GOAWAY.
#ifndef MQZCLIENT_TESTS_MQZ_TEST_BROKER_H_
#define MQZCLIENT_TESTS_MQZ_TEST_BROKER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quic/test_tools/test_udp_endpoints.h"

namespace mqz_comm {
class MqzMsg;
}

namespace mqz_test {

class MqzTestBroker {
 public:
  MqzTestBroker();
  ~MqzTestBroker();

  // Binds 127.0.0.1 on a free port; false when it cannot.
  bool Start();
  // The server address in the QUIC client's form.
  std::string Url() const;
  net::QuicSocketAddress address() const { return server_.address(); }

  // No acknowledgements of numbered messages while set; what arrives is still taken.
  void set_withhold_acks(bool on) { withhold_acks_ = on; }
  // Every acknowledgement goes out this many times.
  void set_ack_repeats(int n) { ack_repeats_ = n; }
  // Uploads are named this prefix and a number ("res-" unless set).
  void set_resource_prefix(const std::string& prefix) { resource_prefix_ = prefix; }
  // No answers to resource requests while set.
  void set_withhold_resource_answers(bool on) { withhold_resources_ = on; }
  // Every `every`th publication it numbers is left out at first; with `fill` it goes out on
  // the next resend, without it never.
  void set_gaps(int every, bool fill) {
    gap_every_ = every;
    fill_gaps_ = fill;
  }
  // Closes the connection of every subscriber of `topic` with that topic id.
  void DropConnection(const std::string& topic, uint64_t topic_id);
  void SendGoAway(const std::string& reason);
  // Publishes on the topic to every subscriber, as another client would.
  void Publish(const std::string& topic, const std::string& payload);

  // What the broker saw, first arrivals only, per message type.
  int Received(int type);
  // Numbered messages that arrived again after they had been taken.
  int Duplicates();
  // Acknowledgements from subscribers that named ranges beyond a gap.
  int SelectiveAcks();
  // The payloads published on the topic, in the order the broker took them.
  std::vector<std::string> Publications(const std::string& topic);
  int Subscribers(const std::string& topic);
  int Connections();

 private:
  struct Held;
  struct Session;

  void OnRequest(net::QuicConnectionId id, const std::string& request);
  Session& SessionFor(net::QuicConnectionId id, const mqz_comm::MqzMsg& msg);
  Session& SessionForKey(const std::string& key, net::QuicConnectionId id,
                         const mqz_comm::MqzMsg& msg);
  void Take(Session& s, const mqz_comm::MqzMsg& msg, const std::string& payload);
  void SendAck(Session& s);
  void Deliver(Session& s, const std::string& payload, bool first);
  void SendPublication(Session& s, uint64_t trans, const std::string& payload);
  void Resend(Session& s);
  void OnResource(Session& s, const mqz_comm::MqzMsg& msg, const std::string& payload);
  void Send(net::QuicConnectionId id, const mqz_comm::MqzMsg& msg, const std::string* payload);

  net::test::TestUdpServer server_;
  std::mutex lock_;
  std::map<std::string, std::unique_ptr<Session>> sessions_;
  std::map<std::string, std::string> resources_;
  std::map<int, int> received_;
  std::map<std::string, std::vector<std::string>> publications_;
  int duplicates_ = 0;
  int selective_acks_ = 0;
  int next_resource_ = 0;
  std::string resource_prefix_ = "res-";
  std::atomic<bool> withhold_acks_{false};
  std::atomic<int> ack_repeats_{1};
  std::atomic<bool> withhold_resources_{false};
  std::atomic<int> gap_every_{0};
  std::atomic<bool> fill_gaps_{true};
};

}  // namespace mqz_test

#endif  // MQZCLIENT_TESTS_MQZ_TEST_BROKER_H_
