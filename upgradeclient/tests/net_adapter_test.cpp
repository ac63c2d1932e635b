/*
 * Exercises three layers: the address lists parsed from JSON, a single adapter handed received
 * bytes directly, and the manager that connects to a loopback server. The adapter and manager
 * report by posting fixed-size records to a thread queue, which the tests read back by byte
 * offset: 8 holds the transport event, 16 a pointer to a heap block, 24 its length. Whoever takes
 * a record from the queue owns its block and must release it with delete[]. The loopback server
 * echoes each envelope, so a sent message comes back through the same queue.
 */
#include "upgradeclient/net_adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quic/test_tools/test_certificates.h"
#include "upgradeclient/api/upgrade_client.h"
#include "quic/test_tools/test_udp_endpoints.h"
#include "upgradeclient/base/thread_msg_queue.h"
#include "upgradeclient/dsu_msg.h"
#include "upgradeclient/worker_message.h"

namespace upgrade_client {
namespace {

TEST(ServerUrlAgentTest, ListsRotateAndUpdate) {
  CServerUrlAgent agent;
  agent.init_from_json(R"({"quic_url":["a","b","c"],"wss_url":["w"]})");
  EXPECT_EQ(agent.get_quic_url(0), "a");
  EXPECT_EQ(agent.get_quic_url(1), "b");
  EXPECT_EQ(agent.get_quic_url(2), "c");
  // An index past the end wraps round the list: 3 in a list of three lands on "a" again, and 5 in
  // the one-entry list is still "w".
  EXPECT_EQ(agent.get_quic_url(3), "a");
  EXPECT_EQ(agent.get_wss_url(5), "w");
  // An empty array that is present clears its list, while a key that is absent leaves its list
  // alone. Asking a cleared list for an address gives an empty string.
  agent.update_url_from_json(R"({"wss_url":[]})");
  EXPECT_EQ(agent.get_quic_url(1), "b") << "no quic_url key: the list stays";
  EXPECT_EQ(agent.get_wss_url(0), "");
  // Text that does not parse must leave the lists as they were, so "a" is still first.
  agent.update_url_from_json("{not json");
  EXPECT_EQ(agent.get_quic_url(0), "a");
  agent.update_url_from_json(R"({"quic_url":["x","y"]})");
  EXPECT_EQ(agent.get_quic_url(1), "y");
  agent.update_url_from_json(R"({"quic_url":[]})");
  EXPECT_EQ(agent.get_quic_url(0), "");
}

TEST(ServerUrlAgentTest, WrongTypesAreLeftOut) {
  CServerUrlAgent agent;
  // A string or an object where an array is expected counts as no addresses at all.
  agent.init_from_json(R"({"quic_url":"a","wss_url":{"x":1}})");
  EXPECT_TRUE(agent.quic_urls().empty());
  // Elements are judged one by one: the number, the null and the nested array are skipped and the
  // one string is kept.
  agent.init_from_json(R"({"quic_url":[1,null,"ok",["n"]]})");
  EXPECT_EQ(agent.quic_urls(), std::vector<std::string>{"ok"});
  // Unlike an update, init replaces what was there: "ok" from the call before is gone although
  // this document offers nothing in its place.
  agent.init_from_json("[1,2]");
  EXPECT_TRUE(agent.quic_urls().empty());
  std::string many = R"({"quic_url":[)";
  for (int i = 0; i < 100; ++i)
    many += std::string(i ? "," : "") + "\"u" + std::to_string(i) + "\"";
  agent.init_from_json(many + "]}");
  EXPECT_EQ(agent.quic_urls().size(), 100u);
  EXPECT_EQ(agent.quic_urls().back(), "u99");
}

// The lists take every address the JSON holds, however many and however long.
TEST(ServerUrlAgentTest, AnyNumberAndLengthOfAddressesIsTaken) {
  const std::string long_url = "qzqu://192.0.2.1:443/" + std::string(100000, 'p');
  std::string json = R"({"quic_url":[")" + long_url + "\"";
  // With the long address at index 0, u0 lands at index 1 and u4999 at index 5000, which makes
  // 5001 entries.
  for (int i = 0; i < 5000; ++i) json += ",\"qzqu://192.0.2.1:443/u" + std::to_string(i) + "\"";
  json += "]}";
  // Guards the test itself: if the document were small, the checks below would say nothing about
  // size.
  ASSERT_GT(json.size(), 150000u);
  CServerUrlAgent agent;
  agent.init_from_json(json);
  ASSERT_EQ(agent.quic_urls().size(), 5001u);
  EXPECT_EQ(agent.get_quic_url(0), long_url);
  EXPECT_EQ(agent.get_quic_url(5000), "qzqu://192.0.2.1:443/u4999");
  CServerUrlAgent updated;
  updated.update_url_from_json(json);
  EXPECT_EQ(updated.quic_urls().size(), 5001u);
}

// Gives each test an echoing loopback server and an empty queue. Adapters and managers are locals
// of the test bodies, so they are destroyed before TearDown drains the queue and cannot post to it
// afterwards.
class NetAdapterManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzqu::qzqu_global_create();
    server_.set_answer_on_new_stream(true);
    // Answers every envelope with its own bytes, so the test sees what was sent.
    server_.set_answer([](const std::string& request) { return request; });
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(queue_.init_thread_queue());
  }
  void TearDown() override {
    // Events nobody read still own their blocks.
    WorkerMessage message;
    // A wait of 0 ends the loop as soon as the queue is empty. The block was allocated as an array
    // of bytes, so the void pointer is cast back before delete[].
    while (queue_.get_thread_message(kMessageSize, message.bytes, 0)) {
      delete[] static_cast<unsigned char*>(message.get_pointer(16));
    }
  }
  std::string Url() const {
    return "qzqu://127.0.0.1:" + std::to_string(server_.address().port()) + "/upgrade";
  }
  net::test::ScopedTrustedTestRoots roots_;
  net::test::TestUdpServer server_;
  rodezi_tekl::comm_base::CThreadMSGQueue queue_{1, 1024000};
};

// A received message of any length goes to the worker whole: here one of 3 MiB.
TEST_F(NetAdapterManagerTest, ALargeReceivedMessageReachesTheWorker) {
  CBranskAdapter adapter(&queue_);
  const std::string data(3 << 20, 'd');
  adapter.on_data_received(data.data(), static_cast<int32_t>(data.size()));
  WorkerMessage message;
  // No waiting is needed, since on_data_received has queued the record by the time it returns.
  ASSERT_TRUE(queue_.get_thread_message(kMessageSize, message.bytes, 0));
  EXPECT_EQ(message.get_int(8), TRANSPORT_DATA);
  // Ownership is taken before the next ASSERT, which may leave the test early.
  std::unique_ptr<unsigned char[]> block(static_cast<unsigned char*>(message.get_pointer(16)));
  ASSERT_EQ(message.get_int(24), static_cast<int32_t>(data.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), data.size()), data);
}

// An empty answer reaches the worker too, which finds no envelope in it.
TEST_F(NetAdapterManagerTest, AnEmptyReceivedMessageReachesTheWorker) {
  CBranskAdapter adapter(&queue_);
  const char none = 0;
  // Length 0 with a valid pointer is still an event, whereas a null pointer or a negative length
  // yields none.
  adapter.on_data_received(&none, 0);
  WorkerMessage message;
  ASSERT_TRUE(queue_.get_thread_message(kMessageSize, message.bytes, 0));
  EXPECT_EQ(message.get_int(8), TRANSPORT_DATA);
  EXPECT_EQ(message.get_int(24), 0);
  delete[] static_cast<unsigned char*>(message.get_pointer(16));
}

// Bytes that cannot be copied are not passed on, and the copy's failure is logged.
TEST_F(NetAdapterManagerTest, BytesThatCannotBeCopiedAreLoggedAsTheCopysFailure) {
  struct Sink {
    std::vector<std::string> lines;
    std::mutex mutex;
  } sink;
  ASSERT_EQ(ota_sdk_set_log_callback(
                [](int, const char*, const char* text, void* user) {
                  auto* s = static_cast<Sink*>(user);
                  std::lock_guard<std::mutex> guard(s->mutex);
                  s->lines.push_back(text);
                },
                3, &sink),
            0);
  CBranskAdapter adapter(&queue_);
  const char none = 0;
  adapter.on_data_received(nullptr, 5);
  adapter.on_data_received(&none, -1);
  // The callback is removed before sink.lines is read without the lock and before sink goes out of
  // scope.
  ota_sdk_set_log_callback(nullptr, 0, nullptr);
  WorkerMessage message;
  EXPECT_FALSE(queue_.get_thread_message(kMessageSize, message.bytes, 0));
  const std::vector<std::string> failures{
      "[UpgradeClientBransk]:BranskAdapter OnDataReceived len:5, connection_id:0 malloc failed",
      "[UpgradeClientBransk]:BranskAdapter OnDataReceived len:-1, connection_id:0 malloc failed"};
  std::vector<std::string> logged;
  // Other lines may be logged as well, so only the copy failures are compared, in order: one for
  // the null pointer with length 5, one for length -1.
  for (const std::string& line : sink.lines) {
    if (line.find("malloc failed") != std::string::npos) logged.push_back(line);
  }
  EXPECT_EQ(logged, failures);
}

TEST_F(NetAdapterManagerTest, EnvelopesTravelBothWays) {
  CNetAdapterManager manager(R"({"quic_url":[")" + Url() + R"("]})", &queue_);
  EXPECT_FALSE(manager.send_packet_by_net_adapter("x", 1, 0, "u", "n", "m", "d", 1, 0, 1))
      << "no adapter yet";
  ASSERT_TRUE(manager.init_net_adapter(NETADAPTER_QUIC));
  WorkerMessage message;
  ASSERT_TRUE(queue_.get_thread_message(kMessageSize, message.bytes, 5000));
  EXPECT_EQ(message.type(), MSG_TRANSPORT);
  EXPECT_EQ(message.get_int(8), TRANSPORT_CONNECTED);
  // The connected event carries a block pointer too, and the record is about to be reused for the
  // next event.
  delete[] static_cast<unsigned char*>(message.get_pointer(16));
  uint64_t connection = manager.get_connection_id();
  EXPECT_NE(connection, 0u);

  ASSERT_TRUE(
      manager.send_packet_by_net_adapter("inner", 5, 9, "u1", "n1", "name", "dev", 77, -3, 1));
  // The echo arrives from the network, hence the wait of up to 5000 here instead of 0.
  ASSERT_TRUE(queue_.get_thread_message(kMessageSize, message.bytes, 5000));
  ASSERT_EQ(message.get_int(8), TRANSPORT_DATA);
  std::unique_ptr<unsigned char[]> block(static_cast<unsigned char*>(message.get_pointer(16)));
  CDsuMsg echoed(reinterpret_cast<const char*>(block.get()), message.get_int(24));
  ASSERT_NE(echoed.payload(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(echoed.payload()), echoed.payload_length()),
            "inner");
  EXPECT_EQ(echoed.userid, "u1");
  EXPECT_EQ(echoed.deviceid, "dev");
  EXPECT_EQ(echoed.user_attribute, -3);
  EXPECT_EQ(echoed.pid, 77u);
  EXPECT_EQ(echoed.sequence, 9u);
  // The envelope is stamped with the connection's id as decimal text, which ties a message to the
  // connection it went over.
  EXPECT_EQ(echoed.log_id, std::to_string(connection));
  manager.close_net_adapter();
  EXPECT_FALSE(manager.ready());
  EXPECT_EQ(manager.get_connection_id(), 0u);
}

TEST_F(NetAdapterManagerTest, RotationAndAddressUpdates) {
  CNetAdapterManager manager(R"({"quic_url":["qzqu://127.0.0.1:1/a",")" + Url() + R"(","c"]})",
                             &queue_);
  // Building the manager selects the first address without connecting; the step to the next
  // address both selects and connects.
  EXPECT_EQ(manager.current_quic_url(), "qzqu://127.0.0.1:1/a");
  EXPECT_TRUE(manager.try_quic_next_url());
  EXPECT_EQ(manager.current_quic_url(), Url());
  EXPECT_NE(manager.get_connection_id(), 0u);
  manager.update_server_url(R"({"quic_url":["x","y"]})");
  EXPECT_EQ(manager.current_quic_url(), Url()) << "the address in use stays";
  // The step after the update lands on "y", the second entry of the new list. Its result is not
  // checked, only which address became current.
  manager.try_quic_next_url();
  EXPECT_EQ(manager.current_quic_url(), "y");
  CNetAdapterManager empty("{}", &queue_);
  EXPECT_FALSE(empty.init_net_adapter(NETADAPTER_QUIC));
  EXPECT_FALSE(empty.init_net_adapter(NETADAPTER_WEBSOCKET));
}

}  // namespace
}  // namespace upgrade_client
