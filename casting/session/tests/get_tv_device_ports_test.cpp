#include "casting/session/get_tv_device_ports.h"

#include <gtest/gtest.h>

#include "casting/session/miv_log.h"
#include "casting/session/tests/session_fixture.h"

namespace casting {
namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono_literals::operator""ms;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string plistReply(const defaults::Value& body) {
  const std::string xml = *defaults::toXmlPropertyList(body);
  return "RTSP/1.0 200 OK\r\nContent-Type: application/x-apple-plist+xml\r\nContent-Length: " +
         std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

TEST(ProbeReplyTest, RepliesAreCutByTheirHeadAndLength) {
  Bytes buffer;
  const std::string dict = plistReply(defaults::Value(defaults::Value::Dict{{"port", 7000}}));
  // In chunks: nothing until the last byte.
  EXPECT_TRUE(
      NXGetTVDevicePorts::takeApartForPacketFromData(buffer, bytes(dict.substr(0, 2))).empty());
  EXPECT_TRUE(
      NXGetTVDevicePorts::takeApartForPacketFromData(buffer, bytes(dict.substr(2, 40))).empty());
  auto replies = NXGetTVDevicePorts::takeApartForPacketFromData(buffer, bytes(dict.substr(42)));
  ASSERT_EQ(replies.size(), 1u);
  auto [result, info] = NXGetTVDevicePorts::parseOnePacket(replies[0]);
  EXPECT_EQ(result, 1);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->find("port")->intValue(), 7000);
  EXPECT_TRUE(buffer.empty());
  // Junk ahead is dropped; two replies in one read come out in order.
  replies = NXGetTVDevicePorts::takeApartForPacketFromData(
      buffer,
      bytes(
          "xx\r\nRTSP/1.0 401 Bad Request\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(NXGetTVDevicePorts::parseOnePacket(replies[0]).first, 5);
  EXPECT_EQ(NXGetTVDevicePorts::parseOnePacket(replies[1]).first, 1);
  // Neither protocol word: emptied, except a tail that may begin one.
  EXPECT_TRUE(NXGetTVDevicePorts::takeApartForPacketFromData(buffer, bytes("garbage")).empty());
  EXPECT_TRUE(buffer.empty());
  EXPECT_TRUE(NXGetTVDevicePorts::takeApartForPacketFromData(buffer, bytes("garbage RTS")).empty());
  EXPECT_EQ(buffer, bytes("RTS"));
  replies = NXGetTVDevicePorts::takeApartForPacketFromData(buffer, bytes("P/1.0 200 OK\r\n\r\n"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(NXGetTVDevicePorts::parseOnePacket(replies[0]).first, 3);  // no body
}

// Every round of the cutting logs what is buffered: after the new bytes
// come in, then after each reply or junk run is taken off while bytes remain.
TEST(ProbeReplyTest, EachRoundLogsTheBuffer) {
  std::vector<std::string> buffered;
  MIVLog::redirectMIVLogToTarget([&](const std::string& line, unsigned level) {
    const std::string said = "RiravaDoru Method: takeApartForPacketFromData, Line: ";
    const size_t at = line.find(said);
    if (at == std::string::npos) return;
    EXPECT_EQ(level, 2u);
    const size_t from = line.find(" 收到的内容 ", at) + std::string(" 收到的内容 ").size();
    buffered.push_back(line.substr(from, line.find(" }--", from) - from));
  });
  Bytes buffer;
  const std::string second = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
  const std::string first = "RTSP/1.0 401 Bad Request\r\n\r\n";
  auto replies = NXGetTVDevicePorts::takeApartForPacketFromData(buffer, bytes("xx\r\n" + first + second));
  MIVLog::redirectMIVLogToTarget(nullptr);
  EXPECT_EQ(replies.size(), 2u);
  EXPECT_EQ(buffered, (std::vector<std::string>{"xx\r\n" + first + second, first + second, second}));
}

TEST(ProbeReplyTest, LengthComesFromTheHeadOnlyAndAnyLengthIsWaitedFor) {
  Bytes buffer;
  // A multi-byte body is framed by its byte length.
  const std::string body =
      "<plist version=\"1.0\"><dict><key>n</key><string>会议室</string></dict></plist>";
  auto replies = NXGetTVDevicePorts::takeApartForPacketFromData(
      buffer, bytes("RTSP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body));
  ASSERT_EQ(replies.size(), 1u);
  auto [result, info] = NXGetTVDevicePorts::parseOnePacket(replies[0]);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(info->find("n")->text(), "会议室");
  // "Content-Length:" in a body does not frame the reply it is in.
  replies = NXGetTVDevicePorts::takeApartForPacketFromData(
      buffer, bytes("HTTP/1.1 200 OK\r\n\r\nRTSP/1.0 200 OK\r\n\r\nContent-Length: 99"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0], bytes("HTTP/1.1 200 OK\r\n\r\n"));
  buffer.clear();
  // A body of any announced length is waited for, here one of 2 MiB in two
  // reads.
  const std::string big(2 << 20, 'x');
  const std::string head =
      "RTSP/1.0 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n";
  EXPECT_TRUE(
      NXGetTVDevicePorts::takeApartForPacketFromData(buffer, bytes(head + big.substr(0, 1 << 20)))
          .empty());
  replies = NXGetTVDevicePorts::takeApartForPacketFromData(buffer, bytes(big.substr(1 << 20)));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].size(), head.size() + big.size());
  EXPECT_TRUE(buffer.empty());
  // Ten digits at most are the length, so a longer number never overflows it.
  EXPECT_TRUE(NXGetTVDevicePorts::takeApartForPacketFromData(
                  buffer, bytes("RTSP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"))
                  .empty());
  EXPECT_FALSE(buffer.empty()) << "waits for the body";
  buffer.clear();
  // Blanks count among the ten characters: a number behind twelve of them
  // reads as no length, and the head alone is the reply.
  replies = NXGetTVDevicePorts::takeApartForPacketFromData(
      buffer, bytes("RTSP/1.0 200 OK\r\nContent-Length:" + std::string(12, ' ') + "5\r\n\r\n"));
  EXPECT_EQ(replies.size(), 1u);
  EXPECT_TRUE(buffer.empty());
}

TEST(ProbeReplyTest, Results) {
  const std::pair<std::string, int64_t> cases[] = {
      {"RTSP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", 3},
      {plistReply(defaults::Value(defaults::Value::Array{1, 2})), 3},
      {"RTSP/1.0 200 OK\r\n\r\nnot a plist", 3},
      {"RTSP/1.0 200 OK\r\n\r\na\r\n\r\nb", 3},
      {"HTTP/1.1 200 OK\r\n\r\nignored", 1},
      {"RTSP/1.0 401 Bad Request\r\n\r\n", 5},
      {"RTSP/1.0 500 Internal\r\n\r\n", 3},
      {"HTTP/1.1 200 OK", 3}};
  for (const auto& [text, result] : cases)
    EXPECT_EQ(NXGetTVDevicePorts::parseOnePacket(bytes(text)).first, result) << text;
}

// A box that answers each connection with a scripted text (or nothing).
struct ProbeBox : net::TcpSocketDelegate {
  explicit ProbeBox(dispatch::Queue& q) : server(this, q) { server.acceptOn("127.0.0.1", 0); }
  void socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> s) override {
    peers.push_back(std::move(s));
    peers.back()->setDelegate(this);
    peers.back()->readData(net::TcpSocket::kNoTimeout, 0);
  }
  void socketDidRead(net::TcpSocket& s, net::Bytes data, long) override {
    received.append(data.begin(), data.end());
    if (received.find("\r\n\r\n") == std::string::npos)
      return s.readData(net::TcpSocket::kNoTimeout, 0);
    if (close) return s.disconnect();
    for (const auto& part : answer) s.writeData(bytes(part), net::TcpSocket::kNoTimeout, 0);
  }
  void socketDidWrite(net::TcpSocket& s, long) override {
    if (closeAfterAnswer) s.disconnect();
  }
  net::TcpSocket server;
  std::vector<std::unique_ptr<net::TcpSocket>> peers;
  std::string received;
  std::vector<std::string> answer;
  bool close = false;
  bool closeAfterAnswer = false;
};

class GetTVDevicePortsTest : public ::testing::Test {
 protected:
  bool pump(const std::function<bool()>& done) {
    return queue_.runUntil(done, dispatch::Millis(5000));
  }
  testing::DefaultsDirectory defaults_;
  // The shared prober keeps the socket it made on this queue for the life of the process, and
  // the socket's I/O side may still post to the queue once the test is over (a peer's close
  // at exit): so the queue, and its clock, live as long.
  static dispatch::VirtualClock& sharedClock() {
    static auto* clock = new dispatch::VirtualClock;
    return *clock;
  }
  static dispatch::Queue& sharedQueue() {
    static auto* queue = new dispatch::Queue("main", &sharedClock());
    return *queue;
  }
  dispatch::VirtualClock& clock_ = sharedClock();
  dispatch::Queue& queue_ = sharedQueue();
  dispatch::ScopedMainQueue main_{queue_};
  ProbeBox box_{queue_};
  std::vector<int64_t> results_;
  std::optional<defaults::Value> info_;
  NXGetTVDevicePorts::Callback record() {
    return [this](const std::optional<defaults::Value>& info, int64_t r) {
      results_.push_back(r);
      info_ = info;
    };
  }
};

TEST_F(GetTVDevicePortsTest, TheStreamQueryAndItsReplyInChunks) {
  const std::string reply = plistReply(defaults::Value(defaults::Value::Dict{{"tolmport", 5466}}));
  box_.answer = {reply.substr(0, 10), reply.substr(10)};
  NXGetTVDevicePorts::getTVDevicePortsWithIP("127.0.0.1", box_.server.localPort(), true, 0, 5,
                                             record());
  // A second request while one is pending is busy; the first goes on.
  NXGetTVDevicePorts::getTVDeviceMacWithIP("127.0.0.1", box_.server.localPort(), 5, record());
  EXPECT_EQ(results_, std::vector<int64_t>{4});
  ASSERT_TRUE(pump([&] { return results_.size() == 2; }));
  EXPECT_EQ(results_[1], 1);
  EXPECT_EQ(info_->find("tolmport")->intValue(), 5466);
  EXPECT_EQ(
      box_.received,
      "GET /stream RTSP/1.0\r\nX-ToLm-Device-ID: 0xd8b3c6681f33\r\nX-ToLm-ProtocolVersion: 0\r\n"
      "Event-Port: 0\r\nX-ToLm-SpeakerAudio: 1\r\nX-ToLm-Client-Name: velacord\r\n"
      "X-ToLm-Client-Version: 2.5.8\r\nX-Tolm-Transport: tcp\r\nContent-Length: 0\r\n"
      "Nuvox: zenvira\r\n\r\n");
}

TEST_F(GetTVDevicePortsTest, ACastControlRequestCarriesItsDictionary) {
  box_.answer = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
  NXGetTVDevicePorts::tolmCastWithIP("127.0.0.1", box_.server.localPort(),
                                     defaults::Value(defaults::Value::Dict{{"cmd", "setup"}}), 15,
                                     record());
  ASSERT_TRUE(pump([&] { return results_.size() == 1; }));
  EXPECT_EQ(results_[0], 1);
  EXPECT_FALSE(info_);
  EXPECT_EQ(box_.received.rfind("POST /tolm-cast HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(box_.received.find("Content-Type: application/plist+xml\r\n"), std::string::npos);
  EXPECT_NE(box_.received.find("<string>setup</string>"), std::string::npos);
}

TEST_F(GetTVDevicePortsTest, APortIsTakenAsItsLow16Bits) {
  const int64_t port = box_.server.localPort();
  for (const int64_t given : {port + 2 * 65536, port - 65536}) {
    box_.received.clear();
    box_.answer = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
    NXGetTVDevicePorts::closeCastWithNoticeTVWithIP("127.0.0.1", given, 5, record());
    ASSERT_TRUE(pump([&] { return !results_.empty(); })) << given;
    EXPECT_EQ(results_.back(), 1) << given;
    EXPECT_EQ(box_.received.rfind("POST /close_cast RTSP/1.0\r\n", 0), 0u) << given;
    results_.clear();
  }
}

TEST_F(GetTVDevicePortsTest, EveryArrivalLogsAllThatIsBuffered) {
  std::vector<std::string> log;
  MIVLog::redirectMIVLogToTarget([&](const std::string& line, unsigned) { log.push_back(line); });
  const std::string reply = "RTSP/1.0 401 Bad Request\r\n\r\n";
  box_.answer = {reply.substr(0, 12), reply.substr(12)};
  NXGetTVDevicePorts::getTVDeviceMacWithIP("127.0.0.1", box_.server.localPort(), 5, record());
  ASSERT_TRUE(pump([&] { return results_.size() == 1; }));
  MIVLog::redirectMIVLogToTarget(nullptr);
  EXPECT_EQ(results_[0], 5);
  std::vector<std::string> buffered;
  const std::string mark = "RiravaDoru Method: takeApartForPacketFromData, Line: ";
  for (const auto& line : log) {
    const size_t at = line.find(mark);
    if (at == std::string::npos) continue;
    const std::string said = " 收到的内容 ";
    const size_t text = line.find(said, at);
    ASSERT_NE(text, std::string::npos) << line;
    const size_t from = text + said.size();
    buffered.push_back(line.substr(from, line.find(" }--", from) - from));
  }
  // The chunks may arrive together; the last line holds the whole reply.
  ASSERT_FALSE(buffered.empty());
  EXPECT_EQ(buffered.back(), reply);
  if (buffered.size() == 2) EXPECT_EQ(buffered.front(), reply.substr(0, 12));
}

TEST_F(GetTVDevicePortsTest, AClosedConnectionGivesZeroAndSilenceGivesTheTimeOut) {
  box_.close = true;
  NXGetTVDevicePorts::closeCastWithNoticeTVWithIP("127.0.0.1", box_.server.localPort(), 5,
                                                  record());
  ASSERT_TRUE(pump([&] { return results_.size() == 1; }));
  EXPECT_EQ(results_[0], 0);
  box_.close = false;
  box_.answer = {};
  NXGetTVDevicePorts::getTVDeviceMacWithIP("127.0.0.1", box_.server.localPort(), 5, record());
  ASSERT_TRUE(pump([&] { return box_.received.find("GET /mac_address") != std::string::npos; }));
  queue_.advance(4999ms);
  EXPECT_EQ(results_.size(), 1u);
  queue_.advance(1ms);
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_EQ(results_[1], -1);
  NXGetTVDevicePorts::getTVDeviceMacWithIP("127.0.0.1", 0, 5, record());
  EXPECT_EQ(results_.back(), 0);
}

// A reply cut off by its connection's end (the box's close, or the time-out)
// belongs to that connection alone: the next request's reply, on a
// connection of its own, is read whole.
TEST_F(GetTVDevicePortsTest, APartReplyLeftByAnEndedConnectionDoesNotSpoilTheNext) {
  const std::string whole = plistReply(defaults::Value(defaults::Value::Dict{{"tolmport", 5466}}));
  for (const bool boxCloses : {true, false}) {
    SCOPED_TRACE(boxCloses ? "closed by the box" : "timed out");
    results_.clear();
    box_.received.clear();
    box_.answer = {whole.substr(0, whole.size() - 20)};
    box_.closeAfterAnswer = boxCloses;
    NXGetTVDevicePorts::getTVDeviceMacWithIP("127.0.0.1", box_.server.localPort(), 5, record());
    if (!boxCloses) {
      ASSERT_TRUE(pump([&] { return box_.received.find("\r\n\r\n") != std::string::npos; }));
      queue_.runUntil([] { return false; }, dispatch::Millis(100));  // the part reply arrives
      queue_.advance(5000ms);
    }
    ASSERT_TRUE(pump([&] { return results_.size() == 1; }));
    EXPECT_EQ(results_[0], boxCloses ? 0 : -1);
    box_.answer = {whole};
    box_.closeAfterAnswer = false;
    NXGetTVDevicePorts::getTVDevicePortsWithIP("127.0.0.1", box_.server.localPort(), true, 0, 5,
                                               record());
    ASSERT_TRUE(pump([&] { return results_.size() == 2; }));
    EXPECT_EQ(results_[1], 1);
    const defaults::Value* port = info_ ? info_->find("tolmport") : nullptr;
    EXPECT_EQ(port ? port->intValue() : 0, 5466);
  }
}

}  // namespace
}  // namespace casting
