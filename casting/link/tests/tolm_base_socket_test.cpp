#include "casting/link/tolm_base_socket.h"

#include <gtest/gtest.h>

#include "casting/link/tests/link_fixture.h"

namespace casting {
namespace {

using testing::LinkFixture;
using testing::SocketEvents;

// A socket that records the replies handed on to it.
class ProbeSocket : public MVTolmBaseSocket {
 public:
  using MVTolmBaseSocket::MVTolmBaseSocket;
  void request(const std::string& path, int64_t tag) {
    std::string text =
        "POST " + path + " HTTP/1.1\r\n" + getHeadBasicKeyValue() + "Content-Length: 0\r\n\r\n";
    addSingleDataMayEncryptHandleToQueueSend(
        MVWriteSingleData::writeSingleData(Bytes(text.begin(), text.end()), tag));
  }
  bool parseSingleData(const MVWriteSingleData& item) override {
    bool ok = MVTolmBaseSocket::parseSingleData(item);
    if (ok && waitReplyTag() >= 900) handled.push_back(waitReplyTag());
    return ok;
  }
  std::vector<int64_t> handled;
};

class BaseSocketTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    events_.socket = &socket_;
    socket_.connectionDelegate = &events_;
  }
  void connect() { socket_.connectToServerWithIp("127.0.0.1", box_.port()); }
  ProbeSocket socket_;
  SocketEvents events_;
};

TEST_F(BaseSocketTest, EcdhPairingSealsEverythingAfterTheThirdReply) {
  connect();
  ASSERT_TRUE(pump([&] { return events_.paired == 1; }));
  EXPECT_TRUE(socket_.isEncrypted());
  auto pairing = box_.messages();
  ASSERT_EQ(pairing.size(), 3u);
  EXPECT_EQ(pairing[0].path, "/tolm-setup");
  EXPECT_EQ(pairing[2].path, "/tolm-verify");
  for (auto& m : pairing) EXPECT_FALSE(m.sealed);
  EXPECT_NE(pairing[0].head.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
  EXPECT_NE(pairing[0].head.find("Tolm-Platform: IOS\r\nUser-Agent: Glimmer5,0/500.0\r\n"),
            std::string::npos);
  EXPECT_NE(pairing[0].head.find("CSeq: 1\r\n"), std::string::npos);
  EXPECT_NE(pairing[2].head.find("CSeq: 3\r\n"), std::string::npos);

  socket_.request("/probe", 900);
  socket_.request("/probe", 901);
  ASSERT_TRUE(pump([&] { return socket_.handled.size() == 2; }));
  auto probes = box_.messagesTo("/probe");
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_TRUE(probes[0].sealed);
  EXPECT_EQ(socket_.handled, (std::vector<int64_t>{900, 901}));
  EXPECT_TRUE(events_.errors.empty());
}

TEST_F(BaseSocketTest, SecondRequestWaitsForTheFirstReply) {
  events_.pairOnConnect = false;
  box_.stayQuietOn("/slow");
  connect();
  ASSERT_TRUE(pump([&] { return events_.connects == 1; }));
  socket_.request("/slow", 950);
  socket_.request("/next", 951);
  settle();
  EXPECT_EQ(box_.count("/slow"), 1u);
  EXPECT_EQ(box_.count("/next"), 0u);
  EXPECT_EQ(socket_.waitReplyTag(), 950);
  EXPECT_EQ(socket_.queuedCount(), 1u);
}

TEST_F(BaseSocketTest, TwoRepliesInOneBufferAreBothHandled) {
  events_.pairOnConnect = false;
  box_.stayQuietOn("/a");
  box_.stayQuietOn("/b");
  connect();
  ASSERT_TRUE(pump([&] { return events_.connects == 1; }));
  socket_.request("/a", 960);
  socket_.request("/b", 961);
  ASSERT_EQ(socket_.waitReplyTag(), 960);
  std::string two =
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  socket_.takeApartForPacketFromData(Bytes(two.begin(), two.end()));
  EXPECT_EQ(socket_.handled, (std::vector<int64_t>{960, 961}));
  EXPECT_EQ(socket_.waitReplyTag(), 0);
  // Half a message stays for the next read.
  std::string half = "HTTP/1.1 200 OK\r\nContent-Len";
  socket_.takeApartForPacketFromData(Bytes(half.begin(), half.end()));
  EXPECT_EQ(socket_.handled.size(), 2u);
}

TEST_F(BaseSocketTest, ALargeReplyIsWaitedForAndANegativeLengthNeverCompletes) {
  events_.pairOnConnect = false;
  box_.stayQuietOn("/a");
  connect();
  ASSERT_TRUE(pump([&] { return events_.connects == 1; }));
  socket_.request("/a", 960);
  ASSERT_EQ(socket_.waitReplyTag(), 960);
  const std::string body(9 << 20, 'b');
  const std::string reply =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  const size_t half = reply.size() / 2;
  socket_.takeApartForPacketFromData(Bytes(reply.begin(), reply.begin() + half));
  EXPECT_TRUE(socket_.handled.empty());
  EXPECT_TRUE(socket_.isConnect());
  socket_.takeApartForPacketFromData(Bytes(reply.begin() + half, reply.end()));
  EXPECT_EQ(socket_.handled, std::vector<int64_t>{960});
  // No message ends before its body begins: the socket waits on it, still
  // connected, and what follows stays behind it.
  socket_.request("/a", 961);
  std::string negative = "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n";
  socket_.takeApartForPacketFromData(Bytes(negative.begin(), negative.end()));
  std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  socket_.takeApartForPacketFromData(Bytes(ok.begin(), ok.end()));
  settle();
  EXPECT_EQ(socket_.handled, std::vector<int64_t>{960});
  EXPECT_EQ(socket_.waitReplyTag(), 961);
  EXPECT_TRUE(socket_.isConnect());
  EXPECT_EQ(events_.disconnects, 0);
  EXPECT_TRUE(events_.errors.empty());
}

TEST_F(BaseSocketTest, StatusesBecomeLinkErrors) {
  struct Case {
    int status;
    int64_t code;
    std::string info;
  } cases[] = {{603, -2400, "tolm screen code auth error!"},
               {453, -2402, "screen code model prohibit grab!"},
               {500, -2500, "receiver response error codel status:500 Nope!"}};
  for (auto& c : cases) {
    box::ScriptedBox box(queue_);
    ASSERT_TRUE(box.start());
    box.answerStatus("/tolm-setup", c.status, c.status == 500 ? "Nope" : "Refused");
    SocketEvents events;
    ProbeSocket socket;
    events.socket = &socket;
    socket.connectionDelegate = &events;
    socket.htvInt = 2;
    socket.atvInt = 1;
    socket.screenCode = "123456";
    socket.connectToServerWithIp("127.0.0.1", box.port());
    ASSERT_TRUE(pump([&] { return !events.errors.empty(); }));
    EXPECT_EQ(events.errors[0], connectionError(c.code, c.info)) << c.status;
    settle();
    EXPECT_EQ(box.count("/tolm-verify"), 0u);
    EXPECT_EQ(socket.waitReplyTag(), 0);
    EXPECT_EQ(events.paired, 0);
  }
}

TEST_F(BaseSocketTest, RtspStatusLinesAreChecked) {
  events_.pairOnConnect = false;
  connect();
  ASSERT_TRUE(pump([&] { return events_.connects == 1; }));
  MVWriteSingleData ok =
      MVWriteSingleData::writeSingleData(Bytes{'R', 'T', 'S', 'P', '/', '1', '.', '0', ' ', '2',
                                               '0', '0', ' ', 'O', 'K', '\r', '\n', '\r', '\n'},
                                         0);
  EXPECT_TRUE(socket_.parseSingleData(ok));
  std::string bad = "RTSP/1.0 404 Missing\r\n\r\n";
  EXPECT_FALSE(socket_.parseSingleData(
      MVWriteSingleData::writeSingleData(Bytes(bad.begin(), bad.end()), 0)));
  ASSERT_EQ(events_.errors.size(), 1u);
  EXPECT_EQ(events_.errors[0].code, -2500);
  // A request of the box has no status and goes on unchanged.
  std::string req = "POST /tolm-streaming HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
  EXPECT_TRUE(socket_.parseSingleData(
      MVWriteSingleData::writeSingleData(Bytes(req.begin(), req.end()), 0)));
}

TEST_F(BaseSocketTest, SrpPairingWithTheScreenCode) {
  box::ScriptedBox box(queue_, {.screenCode = "482913"});
  ASSERT_TRUE(box.start());
  socket_.htvInt = 2;
  socket_.atvInt = 1;
  socket_.screenCode = "482913";
  socket_.connectToServerWithIp("127.0.0.1", box.port());
  ASSERT_TRUE(pump([&] { return events_.paired == 1; }));
  socket_.request("/probe", 900);
  ASSERT_TRUE(pump([&] { return socket_.handled.size() == 1; }));
  EXPECT_TRUE(box.messagesTo("/probe").at(0).sealed);
}

TEST_F(BaseSocketTest, SrpPairingWithTheDefaultPassword) {
  // The box shows no code: both ends use the shared default password.
  box::ScriptedBox box(queue_, {.screenCode = "999999"});
  ASSERT_TRUE(box.start());
  socket_.htvInt = 2;
  socket_.atvInt = 0;
  socket_.screenCode = "111111";
  socket_.connectToServerWithIp("127.0.0.1", box.port());
  ASSERT_TRUE(pump([&] { return events_.paired == 1; }));
}

TEST_F(BaseSocketTest, WrongScreenCodeFailsThePairing) {
  box::ScriptedBox box(queue_, {.screenCode = "482913"});
  ASSERT_TRUE(box.start());
  socket_.htvInt = 2;
  socket_.atvInt = 1;
  socket_.screenCode = "000000";
  socket_.connectToServerWithIp("127.0.0.1", box.port());
  ASSERT_TRUE(pump([&] { return !events_.errors.empty(); }));
  EXPECT_EQ(events_.errors[0], connectionError(-2304, "tolm shake hands failed!"));
  settle();
  EXPECT_EQ(events_.paired, 0);
  EXPECT_EQ(box.count("/tolm-verify"), 1u);  // the second verify never goes out
  EXPECT_FALSE(socket_.isEncrypted());
  EXPECT_TRUE(socket_.isConnect());  // the owner decides whether to close
}

TEST_F(BaseSocketTest, OverlongScreenCodeIsRefused) {
  socket_.htvInt = 2;
  socket_.atvInt = 1;
  socket_.screenCode = std::string(64, '7');
  connect();
  ASSERT_TRUE(pump([&] { return !events_.errors.empty(); }));
  EXPECT_EQ(events_.errors[0].code, -2304);
  settle();
  EXPECT_EQ(box_.count("/tolm-setup"), 0u);
}

TEST_F(BaseSocketTest, TamperedFrameGivesAnErrorAndKeepsTheAwaitedReplyForTheOwner) {
  connect();
  ASSERT_TRUE(pump([&] { return events_.paired == 1; }));
  box_.tamperNextFrame();
  socket_.request("/probe", 900);
  socket_.request("/probe", 901);
  ASSERT_TRUE(pump([&] { return !events_.errors.empty(); }));
  settle();
  ASSERT_EQ(events_.errors.size(), 1u);
  EXPECT_EQ(events_.errors[0],
            connectionError(-2305, "connect tolm dencrypt hmac data verify failed!"));
  EXPECT_TRUE(socket_.handled.empty());
  // The owner decides whether to close: the socket stays connected, still
  // awaiting the reply, and the next request stays queued.
  EXPECT_TRUE(socket_.isConnect());
  EXPECT_EQ(socket_.waitReplyTag(), 900);
  EXPECT_EQ(socket_.queuedCount(), 1u);
  EXPECT_EQ(box_.count("/probe"), 1u);
  EXPECT_EQ(events_.disconnects, 0);
  // Whatever the box sends after it is not parsed either: no second error,
  // nothing handled, until the socket is closed or connects again.
  const std::string more = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  socket_.takeApartForPacketFromData(Bytes(more.begin(), more.end()));
  socket_.takeApartForPacketFromData(Bytes(24, 0));
  EXPECT_EQ(events_.errors.size(), 1u);
  EXPECT_TRUE(socket_.handled.empty());
  EXPECT_EQ(socket_.waitReplyTag(), 900);
  connect();
  ASSERT_TRUE(pump([&] { return events_.paired == 2; }));
  socket_.request("/probe", 902);
  ASSERT_TRUE(pump([&] { return socket_.handled.size() == 1; }));
  EXPECT_EQ(events_.errors.size(), 1u);
}

TEST_F(BaseSocketTest, ReconnectStartsFreshAndDropsEarlierQueue) {
  events_.pairOnConnect = false;
  socket_.request("/early", 970);  // not connected: dropped at connect
  connect();
  ASSERT_TRUE(pump([&] { return events_.connects == 1; }));
  socket_.request("/one", 971);
  ASSERT_TRUE(pump([&] { return socket_.handled.size() == 1; }));
  connect();
  ASSERT_TRUE(pump([&] { return events_.connects == 2; }));
  socket_.request("/two", 972);
  ASSERT_TRUE(pump([&] { return socket_.handled.size() == 2; }));
  EXPECT_EQ(box_.count("/early"), 0u);
  EXPECT_NE(box_.messagesTo("/two").at(0).head.find("CSeq: 1\r\n"), std::string::npos);
}

TEST_F(BaseSocketTest, RefusedAddressIsReportedAtOnce) {
  socket_.connectToServerWithIp("not-an-ip", 7000);
  ASSERT_EQ(events_.errors.size(), 1u);
  EXPECT_EQ(events_.errors[0], connectionError(-2301, "connect tolm initiate connect failed!"));
  EXPECT_EQ(socket_.ipAddress(), "not-an-ip");
  EXPECT_EQ(socket_.port(), 7000);
}

TEST_F(BaseSocketTest, APortIsTakenAsItsLow16Bits) {
  const int64_t wide = int64_t{box_.port()} + 2 * 65536;
  socket_.connectToServerWithIp("127.0.0.1", wide);
  ASSERT_TRUE(pump([&] { return events_.paired == 1; }));
  EXPECT_TRUE(events_.errors.empty());
  EXPECT_EQ(socket_.port(), wide);
}

TEST_F(BaseSocketTest, PropertyListBodies) {
  defaults::Value d = defaults::Value::dict();
  d.set("uuid", "m1");
  auto xml = socket_.dataWithPropertyList(d);
  ASSERT_TRUE(xml);
  EXPECT_NE(std::string(xml->begin(), xml->end()).find("<key>uuid</key>"), std::string::npos);
  EXPECT_FALSE(socket_.dataWithPropertyList(std::nullopt));
  defaults::Value withNull = defaults::Value::dict();
  withNull.set("x", defaults::Value());
  EXPECT_FALSE(socket_.dataWithPropertyList(withNull));
  ASSERT_EQ(events_.errors.size(), 1u);
  EXPECT_EQ(events_.errors[0].code, -2303);
}

}  // namespace
}  // namespace casting
