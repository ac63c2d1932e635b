#include "casting/mirror/raop_socket_client.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "casting/test_tools/box/scripted_rtsp_peer.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

using Lines = std::vector<std::string>;

struct Events : RaopSocketClientDelegate {
  void connectSucceedToHost(const std::string&, uint16_t) override { ++connected; }
  void disconnect() override { ++disconnects; }
  void responseStreamInfoDic(const defaults::Value& d) override { stream.push_back(d); }
  void responseAudioInfoDic(const defaults::Value& d) override { audio.push_back(d); }
  void responseCastingOccupy(bool o) override { occupied.push_back(o); }
  int connected = 0, disconnects = 0;
  std::vector<defaults::Value> stream, audio;
  std::vector<bool> occupied;
};

std::string binaryPlist(const defaults::Value& v) {
  const auto bytes = defaults::toBinaryPropertyList(v);
  return std::string(bytes->begin(), bytes->end());
}

class RaopClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("raop_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    defaults::UserDefaults::setDirectory(dir_);
    ASSERT_TRUE(box_.start());
    client_.delegate = &events_;
    client_.deviceMac = "a1b2c3";
    client_.sampleRate = "44100";
    client_.channels = "2";
    client_.sampleFmt = "s16";
    client_.defVolume = 30;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  bool pump(const std::function<bool()>& done) { return queue_.runUntil(done); }
  void connect() {
    client_.connectToServerWithIp("127.0.0.1", box_.port());
    ASSERT_TRUE(pump([&] { return events_.connected == 1 && !box_.requests.empty(); }));
  }

  std::filesystem::path dir_;
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"main", &clock_};
  dispatch::ScopedMainQueue main_{queue_};
  box::ScriptedRtspPeer box_{queue_};
  Events events_;
  RaopSocketClient client_{&queue_};
};

TEST_F(RaopClientTest, TheFullSequenceThenKeepAlivesUntilFourGoUnanswered) {
  const auto streamInfo = defaults::Value(defaults::Value::Dict{{"mirroringPort", 7100}});
  const auto info = defaults::Value(defaults::Value::Dict{
      {"displays", defaults::Value::Array{defaults::Value(
                       defaults::Value::Dict{{"width", 1920}, {"height", 1080}})}}});
  bool answering = true;
  box_.script = [&](const std::string& request) -> std::string {
    if (!answering) return {};
    if (request.rfind("GET /stream", 0) == 0)
      return box::ScriptedRtspPeer::ok("Content-Type: application/x-apple-binary-plist\r\n",
                                       binaryPlist(streamInfo));
    if (request.rfind("GET /info", 0) == 0) return box::ScriptedRtspPeer::ok({}, binaryPlist(info));
    if (request.find("/41/audio") != std::string::npos && request.rfind("SETUP", 0) == 0)
      return box::ScriptedRtspPeer::ok(
          "Transport: RTP/AVP/UDP;unicast;server_port=6010;timing_port=6011;control_port=6012\r\n");
    return box::ScriptedRtspPeer::ok();
  };
  connect();
  ASSERT_TRUE(pump([&] { return box_.requests.size() == 8; }));
  EXPECT_EQ(
      box_.firstLines(),
      (Lines{"GET /stream RTSP/1.0", "GET /info RTSP/1.0",
             "ANNOUNCE rtsp://127.0.0.1/11634020164747084845 RTSP/1.0",
             "SETUP rtsp://127.0.0.1/41/audio RTSP/1.0", "SETUP rtsp://127.0.0.1/41/video RTSP/1.0",
             "RECORD rtsp://127.0.0.1/41/audio RTSP/1.0",
             "SET_PARAMETER rtsp://127.0.0.1/41 RTSP/1.0", "OPTIONS * RTSP/1.0"}));
  // The stream request names the client "MAC" when none is set.
  EXPECT_NE(box_.requests[0].find("X-Apple-Client-Name: MAC\r\n"), std::string::npos);
  EXPECT_NE(box_.requests[0].find("TransmissionType: TCP\r\n"), std::string::npos);
  // The announcement's length is its SDP's.
  const std::string sdp = RaopSocketClient::sdp("127.0.0.1");
  EXPECT_NE(box_.requests[2].find("Content-Length: " + std::to_string(sdp.size()) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(box_.requests[2].substr(box_.requests[2].size() - sdp.size()), sdp);
  EXPECT_NE(box_.requests[3].find("Audio-Tpye: sample_rate=44100;channels=2;sample_fmt=s16\r\n"),
            std::string::npos);
  EXPECT_EQ(box_.requests[6].substr(box_.requests[6].size() - 12), "volume: 30\r\n");
  ASSERT_EQ(events_.stream.size(), 1u);
  EXPECT_EQ(events_.stream[0].find("mirroringPort")->intValue(), 7100);
  ASSERT_EQ(events_.audio.size(), 1u);
  EXPECT_EQ(events_.audio[0].find("serverPort")->intValue(), 6010);
  EXPECT_EQ(events_.audio[0].find("timingPort")->intValue(), 6011);
  EXPECT_EQ(events_.audio[0].find("controlPort")->intValue(), 6012);
  EXPECT_EQ(defaults::UserDefaults::standard().integer("recorderWidth"), 1920);
  EXPECT_EQ(defaults::UserDefaults::standard().integer("recorderHeight"), 1080);

  // Keep-alives every 3 s; answered ones reset the count. The first one's
  // answer is read before the clock moves on, or it could arrive after the
  // box stops answering and reset the count the test is watching.
  ASSERT_TRUE(pump([&] { return client_.heartBeatCount() == 0; }));
  queue_.advance(dispatch::Millis(3000));
  ASSERT_TRUE(pump([&] { return box_.requests.size() == 9 && client_.heartBeatCount() == 0; }));
  answering = false;
  // Whatever the box still had on its way lands before the unanswered ticks.
  queue_.runUntil([] { return false; }, dispatch::Millis(50));
  for (int tick = 1; tick <= 3; ++tick) {
    queue_.advance(dispatch::Millis(3000));
    EXPECT_EQ(client_.heartBeatCount(), tick);
  }
  EXPECT_EQ(events_.disconnects, 0);
  queue_.advance(dispatch::Millis(3000));
  EXPECT_EQ(events_.disconnects, 1);  // with the fourth tick after the last answer
  EXPECT_FALSE(client_.keepsAlive());
}

TEST_F(RaopClientTest, BusyBoxes) {
  // 310 with isOccupyCast: taken as the stream reply, on to the info request.
  box_.script = [](const std::string& r) -> std::string {
    return r.rfind("GET /stream", 0) == 0 ? "RTSP/1.0 310 Occupied\r\n\r\n" : std::string();
  };
  client_.isOccupyCast = true;
  connect();
  ASSERT_TRUE(pump([&] { return box_.requests.size() == 2; }));
  EXPECT_EQ(box_.firstLines()[1], "GET /info RTSP/1.0");
  EXPECT_TRUE(events_.occupied.empty());

  // Without it: busy, and nothing more is sent.
  client_.isOccupyCast = false;
  client_.takeApartForPacketFromData(
      {'R', 'T', 'S', 'P', '/', '1', '.', '0', ' ', '3', '1', '0', '\r', '\n', '\r', '\n'});
  client_.takeApartForPacketFromData(std::vector<uint8_t>(
      {'R', 'T', 'S', 'P', '/', '1', '.', '0', ' ', '4', '5', '3', '\r', '\n', '\r', '\n'}));
  EXPECT_EQ(events_.occupied, (std::vector<bool>{true, false}));
  queue_.runUntil([] { return false; }, dispatch::Millis(50));
  EXPECT_EQ(box_.requests.size(), 2u);
}

TEST_F(RaopClientTest, TheCallersRequestsGoOutAsWritten) {
  box_.script = [](const std::string&) { return std::string(); };
  connect();
  client_.flush();
  client_.tearDown();
  ASSERT_TRUE(pump([&] { return box_.requests.size() == 3; }));
  EXPECT_EQ(box_.requests[1],
            "FLUSH rtsp://127.0.0.1//11634020164747084845 RTSP/1.0\r\nCSeq: 0\r\nSession: 1\r\n"
            "RTP-Info: seq=25009;rtptime=1148010660\r\nClient-Instance: 56B29BB6CB904862\r\n"
            "DACP-ID: 815107E2E65432A8\r\nActive-Remote: 6203958427\r\nContent-Length: 0\r\n"
            "User-Agent: VelacordMirror/1.1\r\n\r\n");
  EXPECT_EQ(box_.requests[2],
            "TEARDOWN rtsp://127.0.0.1/41 RTSP/1.0\r\nCSeq: 0\r\nX-Apple-Device-ID: 0xa1b2c3\r\n"
            "DACP-ID: 815107E2E65432A8\r\nActive-Remote: 6203958427\r\nContent-Length: 0\r\n"
            "User-Agent: VelacordMirror/1.1\r\n\r\n");
  EXPECT_EQ(client_.sendCommand(), "TEARDOWN");
  client_.disconnectTheCurrentNetwork();
  ASSERT_TRUE(pump([&] { return events_.disconnects == 1; }));
}

TEST_F(RaopClientTest, EveryRequestOfTheSequenceGoesOutLineByLine) {
  box_.script = [](const std::string&) { return box::ScriptedRtspPeer::ok(); };
  client_.clientName = "Desk";
  client_.isOpenUdpSend = true;
  // The system's product version; off a Mac its setting stands for it.
  defaults::UserDefaults::standard().set("ProductVersion", std::string("13.4.1"));
  connect();
  ASSERT_TRUE(pump([&] { return box_.requests.size() == 8; }));
  const std::string ua = "User-Agent: VelacordMirror/1.1\r\n";
  const std::string remote = "DACP-ID: 815107E2E65432A8\r\nActive-Remote: 6203958427\r\n";
  const std::string udp =
      "Transport: RTP/AVP/UDP;unicast;mode=screen;timing_port=49944;x-events;control_port=56986;"
      "redundant=2\r\n";
  const std::string& stream = box_.requests[0];
  const std::string streamHead =
      "GET /stream RTSP/1.0\r\nX-Apple-Device-ID: 0xbe7d26c2db92\r\nX-Apple-Device-Name: dsafds\r\n"
      "X-Apple-ProtocolVersion: 0\r\nX-Apple-Client-Name: Desk\r\nContent-Length: 0\r\n"
      "X-Apple-Device-Mac: a1b2c3\r\nDeviceType: macOS-13.4.1\r\nTransmissionType: UDP\r\n"
      "Nuvox: ovanta\r\n\r\n";
  EXPECT_EQ(stream, streamHead);
  EXPECT_EQ(box_.requests[1],
            "GET /info RTSP/1.0\r\nX-Apple-ProtocolVersion: 0\r\nDACP-ID: B2261T84U644LX3\r\n"
            "Active-Remote: 7264913580\r\nUser-Agent: AirPlay/310.17\r\n\r\n");
  const std::string sdp =
      "v=0\r\no=AirTunes 41 0 IN IP4 127.0.0.1\r\ns=AirTunes\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
      "m=audio 0 RTP/AVP 96\r\na=rtpmap:96 mpeg4-generic/44100/2\r\n"
      "a=fmtp:96 mode=AAC-eld; constantDuration=480\r\na=min-latency:3750\r\n"
      "a=max-latency:3750\r\n";
  EXPECT_EQ(box_.requests[2],
            "ANNOUNCE rtsp://127.0.0.1/11634020164747084845 RTSP/1.0\r\n"
            "X-Apple-Device-ID: 0xbe7d26c2db92\r\nCSeq: 0\r\n" +
                remote + "Content-Type: application/sdp\r\nContent-Length: " +
                std::to_string(sdp.size()) + "\r\n" + ua + "\r\n" + sdp);
  EXPECT_EQ(box_.requests[3], "SETUP rtsp://127.0.0.1/41/audio RTSP/1.0\r\n" + udp +
                                  "CSeq: 0\r\nX-Apple-Device-ID: 0xa1b2c3\r\n" + remote +
                                  "Content-Length: 0\r\n"
                                  "Audio-Tpye: sample_rate=44100;channels=2;sample_fmt=s16\r\n" +
                                  ua + "\r\n");
  EXPECT_EQ(box_.requests[4],
            "SETUP rtsp://127.0.0.1/41/video RTSP/1.0\r\nTransport: RTP/AVP/TCP;unicast;mode=record"
            "\r\nCSeq: 0\r\nX-Apple-Device-ID: 0xa1b2c3\r\n" +
                remote + "Content-Length: 0\r\n" + ua + "\r\n");
  EXPECT_EQ(box_.requests[5], "RECORD rtsp://127.0.0.1/41/audio RTSP/1.0\r\n" + udp +
                                  "CSeq: 0\r\nX-Apple-Device-ID: 0xa1b2c3\r\n" + remote +
                                  "Content-Length: 0\r\n" + ua + "\r\n");
  EXPECT_EQ(box_.requests[6],
            "SET_PARAMETER rtsp://127.0.0.1/41 RTSP/1.0\r\nCSeq: 0\r\nX-Apple-Device-ID: 0xa1b2c3\r\n"
            "Session: 1\r\nRTP-Info: seq=25009;rtptime=1148010660\r\n"
            "Client-Instance: 56B29BB6CB904862\r\n" +
                remote + "Content-Type: text/parameters\r\nContent-Length: 12\r\n" + ua +
                "\r\nvolume: 30\r\n");
  EXPECT_EQ(box_.requests[7], "OPTIONS * RTSP/1.0\r\nCSeq: 0\r\nX-Apple-Device-ID: 0xa1b2c3\r\n" +
                                  remote + "Content-Length: 0\r\n" + ua + "\r\n");
}

TEST_F(RaopClientTest, TheDisplaySizeIsStoredAsTheBoxGivesIt) {
  auto& store = defaults::UserDefaults::standard();
  store.set("recorderWidth", int64_t{5});
  store.set("recorderHeight", int64_t{6});
  client_.getInfo();  // not connected: only the command is set
  const auto info = defaults::Value(defaults::Value::Dict{
      {"displays", defaults::Value::Array{defaults::Value(defaults::Value::Dict{
                       {"width", 1280}, {"height", defaults::Value("tall")}})}}});
  const std::string reply = box::ScriptedRtspPeer::ok({}, binaryPlist(info));
  client_.takeApartForPacketFromData(std::vector<uint8_t>(reply.begin(), reply.end()));
  EXPECT_EQ(store.integer("recorderWidth"), 1280);
  EXPECT_EQ(store.string("recorderHeight"), "tall");
  EXPECT_EQ(client_.sendCommand(), "ANNOUNCE");  // the sequence goes on
  // A value the first display lacks removes its key.
  client_.getInfo();
  const auto widthOnly = defaults::Value(defaults::Value::Dict{
      {"displays",
       defaults::Value::Array{defaults::Value(defaults::Value::Dict{{"width", 800}})}}});
  const std::string second = box::ScriptedRtspPeer::ok({}, binaryPlist(widthOnly));
  client_.takeApartForPacketFromData(std::vector<uint8_t>(second.begin(), second.end()));
  EXPECT_EQ(store.integer("recorderWidth"), 800);
  EXPECT_FALSE(store.object("recorderHeight"));
}

TEST_F(RaopClientTest, RepliesCutAnywhereOrWithoutALengthKeepTheirNeighboursWhole) {
  const auto info = defaults::Value(defaults::Value::Dict{
      {"displays", defaults::Value::Array{defaults::Value(
                       defaults::Value::Dict{{"width", 1920}, {"height", 1080}})}}});
  // A reply without a length, then one with a body, in one read: the first
  // ends at its empty line; the second's length is its own.
  client_.getStream();  // not connected: only the command is set
  const std::string bare = "RTSP/1.0 200 OK\r\n\r\n";
  const std::string both = bare + box::ScriptedRtspPeer::ok({}, binaryPlist(info));
  client_.takeApartForPacketFromData(std::vector<uint8_t>(both.begin(), both.end()));
  EXPECT_EQ(defaults::UserDefaults::standard().integer("recorderWidth"), 1920);
  EXPECT_EQ(client_.sendCommand(), "ANNOUNCE");
  // A read that ends inside the first word of a reply, after stray bytes.
  const std::string reply = "RTSP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
  for (const std::string& first : {std::string("RTS"), std::string("\x01junkRT")}) {
    client_.getStream();
    const std::string rest = reply.substr(first.back() == 'S' ? 3 : 2);
    client_.takeApartForPacketFromData(std::vector<uint8_t>(first.begin(), first.end()));
    client_.takeApartForPacketFromData(std::vector<uint8_t>(rest.begin(), rest.end()));
    EXPECT_EQ(client_.sendCommand(), "info") << first;  // the stream reply was taken
  }
}

TEST(RaopAudioPortsTest, TransportPortsAndTheirAbsence) {
  auto reply = [](const std::string& transport) {
    const std::string text = "RTSP/1.0 200 OK\r\nTransport: " + transport + "\r\n\r\n";
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  const auto all =
      RaopSocketClient::audioPorts(reply("RTP/AVP/UDP;server_port=6010;"
                                         "timing_port=6011;control_port=6012"));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->find("controlPort")->intValue(), 6012);
  const auto one = RaopSocketClient::audioPorts(reply("RTP;control_port=7"));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->find("serverPort")->intValue(), 0);
  EXPECT_FALSE(RaopSocketClient::audioPorts(reply("RTP/AVP/UDP;unicast;mode=screen")));
  // Each value is the integer its text begins with, as large as the box
  // writes it; no number at all counts as 0.
  const auto read = RaopSocketClient::audioPorts(
      reply("RTP/AVP/UDP;server_port=6010-6011;timing_port= 6011;control_port=99999999999"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->find("serverPort")->intValue(), 6010);
  EXPECT_EQ(read->find("timingPort")->intValue(), 6011);
  EXPECT_EQ(read->find("controlPort")->intValue(), 99999999999);
  EXPECT_FALSE(RaopSocketClient::audioPorts(reply("server_port=x;timing_port=")));
  const std::string noEnd = "RTSP/1.0 200 OK\r\nTransport: server_port=1\r\n";
  EXPECT_FALSE(RaopSocketClient::audioPorts(std::vector<uint8_t>(noEnd.begin(), noEnd.end())));
}

}  // namespace
}  // namespace casting
