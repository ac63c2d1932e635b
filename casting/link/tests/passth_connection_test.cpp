/*
 * Runs a passthrough connection against the fixture's box and checks traffic in both directions.
 * SetUp hangs one recorder on the connection and its two sockets, connects, and goes on once the
 * connection is reported up. From there a test either pushes a message from the box and reads what
 * the recorder got, or calls the request socket and reads what the box received. Delivery is
 * asynchronous, so pump waits for a condition before results are checked. The closing table test
 * needs no connection.
 */
#include "casting/link/passth_connection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "casting/link/tests/link_fixture.h"
#include "casting/link/tolm_connection.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"

namespace casting {
namespace {

using testing::LinkFixture;

// Takes three delegate roles at once, and keeps errors apart by callback so a test can tell which
// route reported one.
struct BoxEvents : MVTolmPassthReverseSocketControlDelegate,
                   MVTolmPassthPositiveSocketControlDelegate,
                   MVTolmPassthConnectionDelegate {
  void tolmPassthReverseSocketHarassInfo(MVTolmPassthReverseSocket&, int64_t st,
                                         int64_t std) override {
    harass = {st, std};
  }
  void tolmPassthReverseSocketResponseError(MVTolmPassthReverseSocket&,
                                            const LinkError& e) override {
    responseErrors.push_back(e);
  }
  void tolmPassthReverseSocketReceivedDataError(MVTolmPassthReverseSocket&,
                                                const LinkError& e) override {
    dataErrors.push_back(e);
  }
  void tolmPassthReverseSocketOfficeRemoteDeviceCastStateSync(MVTolmPassthReverseSocket&,
                                                              const defaults::Value& d) override {
    castStates.push_back(d);
  }
  void tolmPassthReverseSocketEventReverseControlBodyDic(MVTolmPassthReverseSocket&,
                                                         const defaults::Value& b) override {
    reverseControl.push_back(b);
  }
  void tolmPassthPositiveSocketOnError(MVTolmPassthPositiveSocket&, const LinkError& e) override {
    socketErrors.push_back(e);
  }
  void tolmPassthConnectionOnError(MVTolmPassthConnection&, const LinkError& e) override {
    connectionErrors.push_back(e);
  }
  void tolmPassthConnectionDidConnectToDevice(
      MVTolmPassthConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++up;
  }
  void tolmPassthConnectionDisConnectToDevice(
      MVTolmPassthConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++down;
  }
  // Starts at a pair no test sends, so finding -1, -1 later proves that no such message was
  // delivered.
  std::pair<int64_t, int64_t> harass{-1, -1};
  std::vector<LinkError> responseErrors, dataErrors, socketErrors, connectionErrors;
  std::vector<defaults::Value> castStates, reverseControl;
  int up = 0, down = 0;
};

// Frames a head and a body in two bracketed sections: message(42, "{}") gives a head with
// manifestType 42 and a body of {}. The body is pasted in unescaped and must already be JSON text.
std::string message(int type, const std::string& body) {
  return "L[[[[[{\"manifestType\":" + std::to_string(type) + ",\"handler\":2}]]]]]LL[[[[[" + body +
         "]]]]]L";
}

class PassthConnectionTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    conn_.sessionId = "SESSION1";
    // The delegates are set before connecting, so nothing reported while the sockets come up is
    // missed.
    conn_.passthReverseSocket().controlDelegate = &events_;
    conn_.passthPositiveSocket().controlDelegate = &events_;
    conn_.connectWithInnerTolmDeviceModel(device());
    ASSERT_TRUE(pump([&] { return events_.up == 1; }));
  }
  size_t replies() const { return box_.count("200"); }
  BoxEvents events_;
  // Declared after events_, so it is destroyed first and its delegate outlives it.
  MVTolmPassthConnection conn_{nullptr, &events_};
};

TEST_F(PassthConnectionTest, BoxMessagesReachTheControlDelegateAndAreAnswered) {
  ASSERT_TRUE(conn_.isConnected());
  ASSERT_TRUE(box_.pushPassthrough(message(3, "{\"st\":4,\"std\":9}")));
  ASSERT_TRUE(pump([&] { return replies() == 1; }));
  EXPECT_EQ(events_.harass, (std::pair<int64_t, int64_t>{4, 9}));

  box_.pushPassthrough(message(9, "{\"data\":[{\"ip\":\"127.0.0.5\",\"status\":1}]}"));
  box_.pushPassthrough(message(-1, "{\"errorCode\":2,\"error\":\"busy\"}"));
  box_.pushPassthrough(message(11, "{\"tcpChannelPort\":7200,\"status\":0}"));
  // Type 42 is not supported: it yields the single data error checked below, yet is answered like
  // the rest.
  box_.pushPassthrough(message(42, "{}"));
  box_.pushRequest("POST /other HTTP/1.1", "", {});
  // One answer from above plus five new ones, the request to /other included, makes six.
  ASSERT_TRUE(pump([&] { return replies() == 6; }));
  ASSERT_EQ(events_.castStates.size(), 1u);
  EXPECT_EQ(events_.castStates[0].array()->at(0).find("ip")->text(), "127.0.0.5");
  ASSERT_EQ(events_.responseErrors.size(), 1u);
  EXPECT_EQ(events_.responseErrors[0].code, -5018);
  EXPECT_EQ(events_.reverseControl.at(0).find("tcpChannelPort")->intValue(), 7200);
  ASSERT_EQ(events_.dataErrors.size(), 1u);
  EXPECT_EQ(events_.dataErrors[0], passthError(-5007, "data handle not support type"));
  for (auto& m : box_.messagesTo("200")) EXPECT_TRUE(m.sealed);
}

TEST_F(PassthConnectionTest, AMessageThatFailsToOpenIsPassedOnAndThePairCloses) {
  // Must precede the push, as it spoils the frame sent next. The push itself still succeeds; the
  // damage shows when the connection opens the message.
  box_.tamperNextFrame();
  ASSERT_TRUE(box_.pushPassthrough(message(3, "{\"st\":4,\"std\":9}")));
  ASSERT_TRUE(pump([&] { return !events_.connectionErrors.empty(); }));
  EXPECT_EQ(events_.connectionErrors,
            std::vector<LinkError>{
                connectionError(-2305, "connect tolm dencrypt hmac data verify failed!")});
  // The close is awaited separately, since the error may be reported before the pair is down.
  ASSERT_TRUE(pump([&] { return !conn_.isConnected(); }));
  EXPECT_EQ(events_.harass, (std::pair<int64_t, int64_t>{-1, -1}));
  EXPECT_EQ(replies(), 0u);
}

TEST_F(PassthConnectionTest, MessagesTravelSealedOnTheRequestSocket) {
  auto& socket = conn_.passthPositiveSocket();
  socket.uuId = "media-1";
  socket.passthUserInfoJobNum(std::string("A 1"), std::string("研发"));
  socket.passthGetOfficeRemoteDeviceList();
  // SetUp's connect message is counted too: with the two calls above that makes three, so sent[1]
  // is the user info.
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-streaming") == 3; }));
  auto sent = box_.messagesTo("/tolm-streaming");
  EXPECT_TRUE(sent[1].sealed);
  auto body = defaults::parsePropertyList(sent[1].body);
  ASSERT_TRUE(body);
  std::string text = body->find("data")->text();
  EXPECT_EQ(body->find("length")->intValue(), static_cast<int64_t>(text.size()));
  EXPECT_NE(text.find("\"manifestType\": 7"), std::string::npos);
  EXPECT_NE(text.find("\"sessionID\": \"SESSION1\""), std::string::npos);
  // Values are percent-escaped as UTF-8 bytes: the space becomes %20, and the two characters of
  // the department become six bytes, E7 A0 94 and E5 8F 91.
  EXPECT_NE(text.find("\"jobNumber\": \"A%201\""), std::string::npos);
  EXPECT_NE(text.find("\"department\": \"%E7%A0%94%E5%8F%91\""), std::string::npos);
  EXPECT_NE(text.find("\"uri\": \"media-1\""), std::string::npos);

  // Both calls report their error before returning, so the errors are counted without pumping.
  // Settling afterwards gives a message sent by mistake time to reach the box, where the count
  // must still be three.
  socket.passthPlayerInfoHeader(defaults::Value::dict(), std::nullopt, 0);
  socket.passthMivoInternalUseDataDic(defaults::Value::dict(), 3);
  ASSERT_EQ(events_.socketErrors.size(), 2u);
  EXPECT_EQ(events_.socketErrors[0], passthError(-5009, "data handle error lack param"));
  settle();
  EXPECT_EQ(box_.count("/tolm-streaming"), 3u);
}

TEST_F(PassthConnectionTest, EachRequestIsLoggedWithoutTheMediaKey) {
  std::vector<std::pair<std::string, unsigned>> lines;
  // The sink refers to the local vector, so it has to be removed before the test returns. No
  // ASSERT stands between the two redirects, as a failed one would return early and leave it
  // installed.
  MIVLog::redirectMIVLogToTarget(
      [&](const std::string& line, unsigned level) { lines.emplace_back(line, level); });
  auto& socket = conn_.passthPositiveSocket();
  const size_t before = box_.count("/tolm-streaming");
  // The key holds a backslash and a quote, which JSON escapes. Masking that ended at the first
  // quote character would leave the rest of the key in the log.
  socket.passthPlayerInfoHeader(
      defaults::Value::dict(),
      MVPlayerAesModel{std::string("cbc"), std::string("K3y\\\"Secret"), std::string("IvSecret")},
      0);
  // Removed before pumping, so the line looked for below has to be written during the call itself.
  MIVLog::redirectMIVLogToTarget(nullptr);
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-streaming") == before + 1; }));
  const auto sent = defaults::parsePropertyList(box_.messagesTo("/tolm-streaming").back().body);
  ASSERT_TRUE(sent);
  EXPECT_NE(sent->find("data")->text().find("IvSecret"), std::string::npos)
      << "the box gets the key";

  const auto line = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
    return l.first.find("tolmPassthString tag:") != std::string::npos;
  });
  ASSERT_NE(line, lines.end());
  EXPECT_EQ(line->second, 2u);  // INFO
  // The request itself: its request line, head and message.
  EXPECT_NE(line->first.find("POST /tolm-streaming HTTP/1.1\r\n"), std::string::npos)
      << line->first;
  EXPECT_NE(line->first.find("Tolm-Session-ID: SESSION1\r\n"), std::string::npos);
  EXPECT_NE(line->first.find("\"mode\": \"cbc\""), std::string::npos);
  EXPECT_NE(line->first.find("\"key\": \"***\""), std::string::npos);
  EXPECT_NE(line->first.find("\"iv\": \"***\""), std::string::npos);
  // Both the key and the IV end in this word, so one search covers the two.
  EXPECT_EQ(line->first.find("Secret"), std::string::npos);
}

// The event socket opens only once the request socket has paired, and the
// connect message waits for the box's answer to "POST /passth-reverse".
TEST_F(PassthConnectionTest, TheSocketsComeUpInTheirOrder) {
  const auto& sent = box_.messages();
  ASSERT_EQ(sent.size(), 8u);
  // The first message's connection identifies the request socket; the bool in a row below tells
  // whether that message came over it.
  const int request = sent[0].connection;
  const std::vector<std::pair<bool, std::string>> want = {
      {true, "/tolm-setup"},      {true, "/tolm-verify"},   {true, "/tolm-verify"},
      {false, "/tolm-setup"},     {false, "/tolm-verify"},  {false, "/tolm-verify"},
      {false, "/passth-reverse"}, {true, "/tolm-streaming"}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(sent[i].connection == request, want[i].first) << i;
    EXPECT_EQ(sent[i].path, want[i].second) << i;
  }
  EXPECT_EQ(box_.eventConnection(), sent[6].connection);
  EXPECT_TRUE(sent[6].sealed && sent[7].sealed);
  // A streaming request without "data" is only answered.
  ASSERT_TRUE(box_.pushRequest(
      "POST /tolm-streaming HTTP/1.1", "application/plist+xml",
      *defaults::toBinaryPropertyList(defaults::Value(defaults::Value::Dict{{"length", 0}}))));
  // The answer is awaited first, so the empty results below are not just a matter of reading too
  // early.
  ASSERT_TRUE(pump([&] { return replies() == 1; }));
  EXPECT_EQ(events_.harass, (std::pair<int64_t, int64_t>{-1, -1}));
  EXPECT_TRUE(events_.dataErrors.empty() && events_.responseErrors.empty());
}

TEST_F(PassthConnectionTest, ARecordWithOnlyAnSdkServiceConnectsNothing) {
  const size_t before = box_.messages().size();
  BoxEvents events;
  MVTolmPassthConnection other{nullptr, &events};
  auto sdkOnly = device();
  // Exchanges the two service slots, so the record offers its service under sdkModel.
  std::swap(sdkOnly->sdkModel, sdkOnly->apkModel);
  other.connectWithInnerTolmDeviceModel(sdkOnly);
  settle();
  EXPECT_EQ(other.deviceModel, sdkOnly);
  // The earlier count already contains conn_'s traffic from SetUp, so equality means the second
  // connection sent nothing.
  EXPECT_EQ(box_.messages().size(), before);
  EXPECT_TRUE(events.connectionErrors.empty());
  EXPECT_EQ(events.up + events.down, 0);
}

TEST_F(PassthConnectionTest, EndOfTheEventSocketIsReported) {
  // SetUp has waited for the connection, so the optional is filled here. Closing this one socket
  // is enough for the whole connection to be reported down.
  box_.closeConnection(*box_.eventConnection());
  ASSERT_TRUE(pump([&] { return events_.down == 1; }));
}

// For "stopped" the reason decides: ended gives 5 and error 4, while "playing" gives 2 despite its
// reason x. An unlisted state such as buffering gives 0.
TEST(PlayStateTest, StatesAndReasons) {
  struct Case {
    const char* state;
    const char* reason;
    uint64_t play;
  } cases[] = {{"loading", "", 1},      {"playing", "x", 2},     {"paused", "", 3},
               {"stopped", "ended", 5}, {"stopped", "error", 4}, {"buffering", "", 0}};
  for (auto& c : cases)
    EXPECT_EQ(MVTolmReverseSocket::playStateOf(c.state, c.reason), c.play) << c.state;
}

}  // namespace
}  // namespace casting
