/*
 * Drives the websocket client without a socket: a scripted subclass records connects, disconnects
 * and sent text, and lets a test report open, close, failure and incoming payloads. Initialising
 * starts a host lookup, the first answer starts the connection attempt, and an open report makes
 * sending possible. Outgoing bytes are wrapped in a JSON envelope as Base64; incoming envelopes
 * are unwrapped for the callback, or echoed if they are keepalives. Reconnecting is pushed along
 * by refused sends, periodic checks and address reports, so tests alternate those with steps of
 * the virtual clock.
 */
#include "livenet/i_websocket_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "livenet/base64.h"
#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/scripted_host_lookup.h"
#include "livenet/test_tools/scripted_websocket_client.h"
#include "platform/rtcbase/virtual_clock.h"

namespace {

using livenet_test::LogCapture;
using livenet_test::ScriptedHostLookup;
using livenet_test::ScriptedWebsocketClient;

// Keeps the callbacks in order and the payloads as strings built from pointer and length, so empty
// and binary messages compare exactly.
struct Recorder : WebSocketCallback {
  void on_open() override { events.push_back("open"); }
  void on_close() override { events.push_back("close"); }
  int on_message(const uint8_t* data, int len) override {
    events.push_back("message");
    messages.emplace_back(data, data + len);
    return 0;
  }
  std::vector<std::string> events;
  std::vector<std::string> messages;
};

class WebsocketClientTest : public ::testing::Test {
 protected:
  WebsocketClientTest() {
    // The caches are static, so a list stored by an earlier test could otherwise start a
    // connection without an answer.
    websocketpp::HostResolver::caches().clear();
    lookup = std::make_shared<ScriptedHostLookup>(io);
  }

  // Constructed, initialised, resolved: the first attempt is out.
  void start() {
    client.init(io, lookup);
    client.connect();
    lookup->answer({"10.1.2.3"});
    settle();
    // A failed ASSERT returns from this helper only; the calling test would carry on with its next
    // line.
    ASSERT_EQ(client.connect_state(), IWebsocketClient::CONNECTING);
  }
  void connected() {
    start();
    client.open();
  }
  void settle() {
    while (io.poll() > 0) io.restart();
    // The final poll leaves the io_context stopped, and without a restart the next one would run
    // nothing.
    io.restart();
  }
  void advance(int64_t ms) {
    clock.Advance(std::chrono::milliseconds(ms));
    settle();
  }
  bool send(const std::string& bytes) {
    return client.send_data(reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<int>(bytes.size()));
  }

  // The client is declared last and so destroyed first, before the recorder, lookup, io_context
  // and clock that it was given.
  rtc::VirtualClock clock;
  boost::asio::io_context io;
  std::shared_ptr<ScriptedHostLookup> lookup;
  Recorder recorder;
  ScriptedWebsocketClient client{"wss://signal.example/signal", 1001, &recorder};
};

TEST_F(WebsocketClientTest, ConnectsAfterTheFirstAnswer) {
  LogCapture logs;
  client.init(io, lookup);
  client.connect();
  // Connecting before the name is resolved makes no attempt; the client remembers to wait, and the
  // answer starts the connection.
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "waiting DNS resolution"));
  EXPECT_EQ(client.connects, 0);
  lookup->answer({"10.1.2.3"});
  settle();
  EXPECT_EQ(client.connects, 1);
  EXPECT_EQ(client.connected_to,
            (std::vector<std::string>{"wss://signal.example/signal 10.1.2.3:443"}));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "DNS resolved on waiting DNS state, start a new connection"));
  client.open();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open"}));
  EXPECT_EQ(client.connect_state(), IWebsocketClient::CONNECTED);
  // A new list while connected restarts the connection.
  client.resolver()->request_resolve(websocketpp::HostResolver::TRIGGER_APP_ONLINE);
  // The request alone starts no lookup, the resolver's check does. The answer differs from the
  // current list, so the resolver signals and the client replaces its working connection.
  client.resolver()->on_periodic_check();
  lookup->answer({"10.1.2.4"});
  settle();
  EXPECT_EQ(client.disconnects, 1);
  EXPECT_EQ(client.connects, 2);
  EXPECT_EQ(client.connect_state(), IWebsocketClient::CONNECTING);
}

TEST_F(WebsocketClientTest, EnvelopesOut) {
  connected();
  ASSERT_TRUE(send(std::string("\x0a\x02\x08\x01", 4)));
  ASSERT_EQ(client.sent.size(), 1u);
  const std::string& text = client.sent[0];
  // Compact, keys in order.
  EXPECT_EQ(text.find("{\"cid\":"), 0u);
  // The four bytes split into 0a 02 08, giving "CgII", and a lone 01, giving "AQ==".
  EXPECT_LT(text.find("\"data\":\"CgIIAQ==\""), text.find("\"logid\":"));
  EXPECT_EQ(text.find(' '), std::string::npos);
  const auto json = nlohmann::json::parse(text);
  // Both ids carry the client's number, 1001 here, in their upper 32 bits.
  EXPECT_EQ(json["cid"].get<uint64_t>() >> 32, 1001u);
  EXPECT_EQ(json["logid"].get<uint64_t>() >> 32, 1001u);

  const uint8_t byte = 0;
  // Zero bytes are a valid send and give an envelope with no "data" member at all. A negative
  // length, or a null pointer with a positive length, is refused before anything is sent.
  ASSERT_TRUE(client.send_data(&byte, 0));
  EXPECT_FALSE(nlohmann::json::parse(client.sent[1]).contains("data"));
  EXPECT_FALSE(client.send_data(&byte, -1));
  EXPECT_FALSE(client.send_data(nullptr, 1));
  client.send_result = false;
  EXPECT_FALSE(send("x"));
  // The failed send is among the three: it got as far as the scripted transport. The two calls
  // with bad arguments did not.
  EXPECT_EQ(client.sent.size(), 3u);
}

TEST_F(WebsocketClientTest, SendsRefusedBeforeOpen) {
  // A failed initialisation still lets the state reach CONNECTING, as the helper asserts, but
  // sends are refused.
  client.init_result = false;
  start();
  EXPECT_FALSE(send("x"));
  ScriptedWebsocketClient other{"wss://signal.example/signal", 1, &recorder};
  other.init(io, std::make_shared<ScriptedHostLookup>(io));
  EXPECT_FALSE(other.send_data(reinterpret_cast<const uint8_t*>("x"), 1));  // WAIT_DNS
  client.init_result = true;
  client.init(io, lookup);
  lookup->answer({"10.1.2.3"});
  settle();
  // CONNECTING: refused, and no reconnect step taken.
  const int connects = client.connects;
  EXPECT_FALSE(send("x"));
  EXPECT_EQ(client.connects, connects);
  EXPECT_TRUE(client.sent.empty());
}

TEST_F(WebsocketClientTest, EnvelopesIn) {
  LogCapture logs;
  connected();
  client.receive("{\"cid\":1,\"data\":\"CgIIAQ==\",\"logid\":2}");
  // An empty "data" string is an ordinary message of no bytes. Only an envelope without the member
  // counts as a keepalive.
  client.receive("{\"cid\":1,\"data\":\"\",\"logid\":2}");
  EXPECT_EQ(recorder.messages, (std::vector<std::string>{std::string("\x0a\x02\x08\x01", 4), ""}));
  // Ids of any number kind; data decoded up to the first '=' or character outside the
  // alphabet, a single leftover character giving nothing.
  recorder.messages.clear();
  const struct {
    const char* payload;
    std::string bytes;
  } accepted[] = {
      {"{\"cid\":-1,\"data\":\"Zm8=\",\"logid\":2.5}", "fo"},
      {"{\"cid\":1,\"data\":\"Zm9v!Zm8=\",\"logid\":2}", "foo"},
      {"{\"cid\":1,\"data\":\"Zg==Zm8=\",\"logid\":2}", "f"},
      {"{\"cid\":1,\"data\":\"Zm9vY\",\"logid\":2}", "foo"},
      {"{\"cid\":1,\"data\":\"Zm8\",\"logid\":2}", "fo"},
      {"{\"cid\":1,\"data\":\"Zm-v\",\"logid\":2}", "f"},
      {"{\"cid\":1,\"data\":\"=Zm8\",\"logid\":2}", ""},
  };
  // This decoding is more lenient than base64_decode, which refuses "Zm9vY" and "Zm-v". Here
  // "Zm9vY" gives "foo" and the 6 bits of the leftover Y are dropped; "Zm-v" stops at the dash
  // with 12 bits, enough for the single byte "f".
  for (const auto& a : accepted) {
    SCOPED_TRACE(a.payload);
    recorder.messages.clear();
    client.receive(a.payload);
    EXPECT_EQ(recorder.messages, std::vector<std::string>{a.bytes});
  }
  recorder.messages.clear();

  // Lets the keepalive age grow to 4 s, so the "0s" expected further down proves that the message
  // reset it.
  advance(4000);
  // The reversed keys and the double space would not survive being parsed and written again, so
  // they show that the reply is the received text itself.
  const std::string keepalive = "{\"logid\":7,  \"cid\":5}";
  client.receive(keepalive);
  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(client.sent[0], keepalive);
  // Answered as it came, logged as the object in compact form.
  EXPECT_TRUE(logs.has(rtc::LS_VERBOSE, "receive keepalive message: {\"cid\":5,\"logid\":7}"));
  EXPECT_NE(client.toString().find("since keepalive 0s"), std::string::npos);

  struct Bad {
    const char* payload;
    const char* log;
  };
  // The order of checks shows in the log text: whatever is not a single JSON object with a numeric
  // "cid" is reported as lacking it, then "logid" is tested, then the type of "data".
  const Bad bad[] = {
      {"[1,2]", "receive malformed message, without cid. [1,2]"},
      {"not json", "receive malformed message, without cid. not json"},
      {"{\"cid\":1} x", "receive malformed message, without cid. "},
      {"{\"cid\":1}", "receive malformed message, without logid. {\"cid\":1}"},
      {"{\"cid\":\"1\",\"logid\":2}", "receive malformed message, without cid. "},
      {"{\"cid\":1,\"logid\":null}", "receive malformed message, without logid. "},
      {"{\"cid\":1,\"data\":5,\"logid\":2}", "receive malformed message, bad data. "},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.payload);
    // A capture of its own for each row, so that a line logged for an earlier row cannot satisfy
    // this one.
    LogCapture one;
    client.receive(b.payload);
    EXPECT_TRUE(one.has(rtc::LS_ERROR, b.log));
  }
  EXPECT_TRUE(recorder.messages.empty());
  EXPECT_EQ(client.sent.size(), 1u);

  // A keepalive nested 100,000 deep (200 KB) is refused before it is used: taken as a
  // keepalive, logging it would walk it recursively and overflow the stack.
  {
    LogCapture one;
    const std::string deep =
        "{\"cid\":1,\"logid\":2,\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    client.receive(deep);
    EXPECT_TRUE(one.has(rtc::LS_ERROR, "receive malformed message, without cid. {\"cid\":1,"));
    EXPECT_EQ(client.sent.size(), 1u);
  }
  // A keepalive is an object with "cid" and "logid" and no "data", whatever else it holds: long
  // lists and nesting the bound of every document allows are answered.
  {
    struct Extra {
      std::string member;
      bool answered;
    };
    // Wide but shallow: 200,000 empty objects in one list, to show that the bound is on depth and
    // not on the number of elements.
    std::string empties = "[";
    for (size_t i = 0; i < 200000; ++i) empties += i ? ",{}" : "{}";
    empties += "]";
    // The enclosing object counts as a level: 63 nested arrays make 64 levels and are answered, 64
    // arrays make 65 and are refused.
    const std::vector<Extra> extras = {
        {empties, true},
        {std::string(63, '[') + std::string(63, ']'), true},
        {std::string(64, '[') + std::string(64, ']'), false},
    };
    for (const Extra& e : extras) {
      SCOPED_TRACE(e.member.substr(0, 8) + "... of " + std::to_string(e.member.size()));
      LogCapture one;
      const std::string payload = "{\"cid\":1,\"logid\":2,\"x\":" + e.member + "}";
      const size_t before = client.sent.size();
      client.receive(payload);
      ASSERT_EQ(client.sent.size(), before + (e.answered ? 1 : 0));
      if (e.answered) EXPECT_EQ(client.sent.back(), payload);
      EXPECT_EQ(one.has(rtc::LS_ERROR, "receive malformed message, without cid. {\"cid\":1,"),
                !e.answered);
    }
  }
  // A malformed payload is logged as a bounded excerpt with its secrets masked.
  {
    LogCapture one;
    // Has no "cid", so it takes the malformed path. The padding is 1 MiB, yet the whole log line
    // must stay under 512 characters.
    client.receive("{\"token\":\"signal-secret-77\",\"logid\":2,\"pad\":\"" +
                   std::string(1 << 20, 'p') + "\"}");
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_NE(one.lines[0].second.find("without cid. {\"token\":\"***\",\"logid\":2"),
              std::string::npos);
    EXPECT_EQ(one.lines[0].second.find("signal-secret-77"), std::string::npos);
    EXPECT_LT(one.lines[0].second.size(), 512u);
  }

  // Not initialised: nothing is handled.
  const size_t answered = client.sent.size();
  client.uninit();
  client.receive("{\"cid\":1,\"logid\":2}");
  EXPECT_EQ(client.sent.size(), answered);
}

// Each send on a lost connection returns false but may also take one reconnect step. The first two
// steps are immediate, the next three wait 1 s each, and later ones wait 5 s.
TEST_F(WebsocketClientTest, ReconnectPolicy) {
  LogCapture logs;
  connected();
  client.close();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
  EXPECT_FALSE(send("x"));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "reconnecting as NIC changed ..."));
  EXPECT_EQ(client.connects, 2);
  client.fail();
  EXPECT_FALSE(send("x"));
  EXPECT_TRUE(
      logs.has(rtc::LS_WARNING, "reconnecting immediately in case tcp broken temporarily..."));
  EXPECT_EQ(client.connects, 3);
  // Three timed attempts a second apart, then five seconds apart.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    client.fail();
    advance(999);
    send("x");
    // The first attempt and the two immediate steps make 3 connects, so round 1 expects 3 before
    // its second is up and 4 after it; round 3 ends at 6.
    EXPECT_EQ(client.connects, 2 + attempt);
    advance(1);
    send("x");
    EXPECT_EQ(client.connects, 3 + attempt);
  }
  EXPECT_EQ(logs.count("reconnecting as elapsed 1s ..."), 3u);
  EXPECT_EQ(logs.count("need a fresh DNS result"), 0u);
  // This is the failure of the third timed attempt, and it asks for a fresh lookup. The failure
  // after the 5-second step below does not ask again, so the count stays at 1.
  client.fail();
  EXPECT_EQ(logs.count("reconnect 3 times, need a fresh DNS result"), 1u);
  advance(4999);
  send("x");
  EXPECT_EQ(client.connects, 6);
  advance(1);
  send("x");
  EXPECT_EQ(client.connects, 7);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "reconnecting as elapsed 5s ..."));
  client.fail();
  EXPECT_EQ(logs.count("need a fresh DNS result"), 1u);
  // The request is served by the resolver's next check.
  client.on_periodic_check();
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "on server_unreachable"));
  // Back when the server is.
  advance(5000);
  send("x");
  client.open();
  EXPECT_EQ(client.connect_state(), IWebsocketClient::CONNECTED);
  EXPECT_EQ(recorder.events.back(), "open");
}

TEST_F(WebsocketClientTest, FailedConnectStaysDisconnected) {
  LogCapture logs;
  start();
  client.fail();
  // When the connect call itself fails, the reconnect step must not leave the state at CONNECTING,
  // where further sends take no step.
  client.connect_result = false;
  send("x");
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "connect websocket failed."));
  EXPECT_EQ(client.connect_state(), IWebsocketClient::DISCONNECTED);
}

// An open connection with no traffic is dropped and replaced once 11 s have passed: the check at
// 10,999 ms leaves it alone and the one at 11,000 ms does not. Checking every second also keeps
// the gaps between checks far below the 21 s that count as sleep.
TEST_F(WebsocketClientTest, Liveness) {
  LogCapture logs;
  connected();
  for (int i = 0; i < 10; ++i) {
    advance(1000);
    client.on_periodic_check();
  }
  advance(999);
  client.on_periodic_check();
  EXPECT_EQ(client.disconnects, 0);
  advance(1);
  client.on_periodic_check();
  EXPECT_EQ(client.disconnects, 1);
  EXPECT_EQ(client.connects, 2);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR,
                       "websocket running on 192.168.1.9:50000->10.1.2.3:443 "
                       "write timeout 11s. reconnecting..."));
}

TEST_F(WebsocketClientTest, SleepGapResetsInAnyState) {
  LogCapture logs;
  client.init(io, lookup);  // WAIT_DNS
  advance(20999);
  client.on_periodic_check();
  EXPECT_EQ(client.connect_state(), IWebsocketClient::WAIT_DNS);
  // The gap is measured from the previous check, not from initialisation; otherwise the first
  // 20,999 ms would be added to the logged 21 s. The reset connects even though no lookup has been
  // answered.
  advance(21000);
  client.on_periodic_check();
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "APP sleep 21s, reset connection"));
  EXPECT_EQ(client.disconnects, 0);  // nothing was open
  EXPECT_EQ(client.connects, 1);
  EXPECT_EQ(client.connect_state(), IWebsocketClient::CONNECTING);
}

// The status turns from active to unwritable at 6000 ms without traffic. Until a first keepalive
// arrives its age counts from the opening, so both ages read 6 s.
TEST_F(WebsocketClientTest, StatusTexts) {
  connected();
  advance(5999);
  EXPECT_EQ(client.toString().substr(0, 8), "[active ");
  advance(1);
  EXPECT_EQ(client.toString().substr(0, 12), "[unwritable ");
  EXPECT_NE(client.toString().find("since keepalive 6s, networked:true]"), std::string::npos);
  const std::string verbose = client.toVerboseString();
  EXPECT_EQ(verbose.find("Websocket[cid:"), 0u);
  EXPECT_NE(verbose.find("|since connected 6s|since keepalive 6s|DNS[0.0.0.0|resolved|"
                         "wss://signal.example/signal|"),
            std::string::npos);
}

TEST_F(WebsocketClientTest, StaleConnections) {
  LogCapture logs;
  start();
  // Keeps the handle of the first connection, so that its events can be delivered after a second
  // connection has taken its place.
  const websocketpp::connection_hdl first = client.current();
  client.disconnect();
  client.connect();
  ASSERT_EQ(client.connects, 2);
  // A late open from the replaced connection must get that connection closed. Its close and
  // failure are ignored, so the callback hears nothing and the current attempt goes on.
  client.open(first);
  EXPECT_EQ(client.closed.size(), 1u);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "stale websocket state connected, close it. "));
  client.close(first);
  client.fail(first);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(client.connect_state(), IWebsocketClient::CONNECTING);
  client.open();
  EXPECT_EQ(client.connect_state(), IWebsocketClient::CONNECTED);
}

TEST_F(WebsocketClientTest, AddressChanges) {
  LogCapture logs;
  connected();
  // An empty address list marks the client as without network but does not touch the open
  // connection.
  client.on_nic_changed("0.0.0.0", {});
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "networked ? false"));
  client.on_nic_changed("192.168.1.9", {"192.168.1.9"});
  EXPECT_EQ(client.disconnects, 0);
  client.on_nic_changed("10.8.0.5", {"192.168.1.9", "10.8.0.5"});
  EXPECT_TRUE(logs.has(rtc::LS_WARNING,
                       "websocket running on 192.168.1.9:50000->10.1.2.3:443 "
                       "default ip is 10.8.0.5"));
  EXPECT_EQ(client.disconnects, 0);
  client.on_nic_changed("10.8.0.6", {"10.8.0.6"});
  EXPECT_TRUE(logs.has(rtc::LS_WARNING,
                       "websocket running on lost 192.168.1.9:50000->10.1.2.3:443 "
                       "default ip is 10.8.0.6. reconnecting"));
  EXPECT_EQ(client.disconnects, 1);
  EXPECT_EQ(client.connects, 2);
}

// Goes through the same two immediate and three timed steps that lead to a fresh lookup in
// ReconnectPolicy. With no network the last failure must not ask for one.
TEST_F(WebsocketClientTest, NoFreshLookupWithoutNetwork) {
  LogCapture logs;
  start();
  client.on_nic_changed("0.0.0.0", {});
  client.fail();
  send("x");
  client.fail();
  send("x");
  for (int i = 0; i < 3; ++i) {
    client.fail();
    advance(1000);
    send("x");
  }
  client.fail();
  EXPECT_EQ(logs.count("need a fresh DNS result"), 0u);
}

TEST_F(WebsocketClientTest, AppOnline) {
  LogCapture logs;
  connected();
  // Coming online with a working connection starts no new attempt.
  client.on_app_online();
  EXPECT_EQ(client.connects, 1);
  client.disconnect();
  client.connect();  // CONNECTING
  // Two immediate steps, then four timed ones.
  for (int i = 0; i < 6; ++i) {
    client.fail();
    advance(5000);
    send("x");
  }
  ASSERT_EQ(client.connect_state(), IWebsocketClient::CONNECTING);
  const int connects = client.connects;
  // An attempt is already under way, so no second one is started, but a fresh lookup is requested;
  // the resolver's check below starts it.
  client.on_app_online();
  EXPECT_EQ(client.connects, connects);
  client.resolver()->on_periodic_check();
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "on app_online"));
  client.fail();
  // The clock has not moved since the failure, so this connect comes from the online report and
  // not from the timed policy.
  client.on_app_online();
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "reconnecting immediately as connection is down"));
  EXPECT_EQ(client.connects, connects + 1);
}

}  // namespace
