/*
 * Drives a player-control socket against the fixture's box. SetUp registers one recorder for the
 * three delegate pointers and connects; a test then calls the socket, pumps until the matching
 * callback has come or the socket is idle, and decodes the bodies the box received. Calls may be
 * made back to back, because the socket queues requests and marks the reply it waits for with a
 * tag. Replies are shaped with setReplyBody or answerStatus, which therefore come before the
 * request they are for.
 */
#include "casting/link/positive_socket.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "casting/link/tests/link_fixture.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"

namespace casting {
namespace {

using testing::LinkFixture;
using V = defaults::Value;

struct PlayerEvents : MVTolmPositiveSocketConnectionDelegate, MVTolmPositiveSocketControlDelegate {
  void tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket&, const std::string&,
                                          uint16_t) override {
    ++connects;
  }
  void tolmBaseSocketOnError(MVTolmBaseSocket&, const LinkError& e) override {
    errors.push_back(e);
  }
  void tolmPositiveSocketPlayerInfoReply(MVTolmPositiveSocket&, const V& b) override {
    playerInfo.push_back(b);
  }
  void tolmPositiveSocketSetupVideoReply(MVTolmPositiveSocket&, const V&) override {
    ++setups;
    // Notes how many errors had arrived by then, which records the order of the two callbacks.
    errorsAtSetup.push_back(errors.size());
  }
  void tolmPositiveSocketReplyDisconnectAudio(MVTolmPositiveSocket&) override { ++teardowns; }
  void tolmPositiveSocketProgress(MVTolmPositiveSocket&, const MVTolmProgressInfo& p) override {
    progress.push_back(p);
  }
  void tolmPositiveSocketPlayResponse(MVTolmPositiveSocket&) override { ++plays; }
  int connects = 0, setups = 0, teardowns = 0, plays = 0;
  std::vector<LinkError> errors;
  std::vector<size_t> errorsAtSetup;
  std::vector<V> playerInfo;
  std::vector<MVTolmProgressInfo> progress;
};

class PositiveSocketTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    socket_.connectionDelegate = &events_;
    socket_.positiveDelegate = &events_;
    socket_.controlDelegate = &events_;
    connect();
  }
  // Counts from the current value, so it also serves for a reconnect within a test.
  void connect() {
    int before = events_.connects;
    socket_.connectToServerWithIp("127.0.0.1", box_.port());
    ASSERT_TRUE(pump([&] { return events_.connects == before + 1; }));
  }
  V lastBody(const std::string& path) {
    // Needs at least one message on the path, since back() on an empty list is undefined; callers
    // first wait for the request. A body that does not parse becomes a default value.
    auto sent = box_.messagesTo(path);
    return defaults::parsePropertyList(sent.back().body).value_or(V());
  }
  // Both conditions are needed: one request can be awaiting its reply while others are still
  // queued.
  bool idle() {
    return pump([&] { return socket_.waitReplyTag() == 0 && socket_.queuedCount() == 0; });
  }

  PlayerEvents events_;
  // Destroyed before events_, its delegate, because members go in reverse order of declaration.
  MVTolmPositiveSocket socket_;
};

TEST_F(PositiveSocketTest, PlayBodiesByMediaType) {
  socket_.uuid = "m1";
  MVTolmPlayerItem image;  // no bytes, not PNG
  socket_.tolmPlays({image}, 3);
  ASSERT_TRUE(pump([&] { return events_.plays == 1; }));
  // Copied by value, since the parsed body is a temporary that is gone after this statement.
  V item = lastBody("/tolm-play").find("items")->array()->at(0);
  EXPECT_EQ(lastBody("/tolm-play").find("media-type")->text(), "image");
  EXPECT_EQ(item.find("type")->text(), "jpeg");
  EXPECT_EQ(item.find("asset-key")->text(), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_FALSE(item.find("data"));
  EXPECT_FALSE(item.find("start-position"));

  MVTolmPlayerItem page;
  page.mediaURLString = "http://media/1";
  socket_.tolmPlays({page}, 2);
  ASSERT_TRUE(pump([&] { return events_.plays == 2; }));
  item = lastBody("/tolm-play").find("items")->array()->at(0);
  EXPECT_FALSE(item.find("start-position"));
  EXPECT_EQ(item.find("content-location")->text(), "http://media/1");

  // With type 0 the item carries its start position even when that is 0, while the unset URL is
  // left out.
  socket_.tolmPlays({MVTolmPlayerItem{}}, 0);
  ASSERT_TRUE(pump([&] { return events_.plays == 3; }));
  item = lastBody("/tolm-play").find("items")->array()->at(0);
  EXPECT_EQ(item.find("start-position")->intValue(), 0);
  EXPECT_FALSE(item.find("content-location"));

  struct Case {
    uint64_t type;
    const char* word;
  } words[] = {{4, "video"}, {5, "music"}, {9, "video"}, {1, "music"}};
  // tolmStop takes no type, so its word shows that the socket remembers the one from the last
  // play. An empty item list is still sent as an array.
  for (auto& c : words) {
    socket_.tolmPlays({}, c.type);
    socket_.tolmStop();
    ASSERT_TRUE(idle());
    EXPECT_EQ(lastBody("/tolm-play").find("media-type")->text(), c.word);
    EXPECT_EQ(lastBody("/tolm-play").find("items")->size(), 0u);
    EXPECT_EQ(lastBody("/tolm-stop").find("media-type")->text(), c.word);
  }
}

TEST_F(PositiveSocketTest, StreamSetupKeepsItsSessionSegment) {
  socket_.tolmSetupRtspVideoEventPort(5500, "1700000000");
  ASSERT_TRUE(pump([&] { return events_.setups == 1; }));
  // Copied before the reconnect, so the later comparison is with the segment of the first
  // connection.
  std::string sid = socket_.sid;
  ASSERT_EQ(sid.size(), 32u);
  auto setup = box_.messages().back();
  EXPECT_EQ(setup.method, "SETUP");
  EXPECT_EQ(setup.path, "rtsp://127.0.0.1/" + sid);
  V body = defaults::parsePropertyList(setup.body).value_or(V());
  EXPECT_EQ(body.find("event-port")->intValue(), 5500);
  EXPECT_EQ(body.find("mst")->intValue(), 2);
  EXPECT_EQ(body.find("stream-time")->text(), "1700000000");
  EXPECT_FALSE(body.find("uuid"));
  EXPECT_EQ(body.find("streams")->array()->at(0).find("type")->intValue(), 97);

  connect();  // the same socket reconnects: the segment stays
  socket_.tolmSetupRtspAudio();
  socket_.tolmDisconnectAudio();
  // The teardown was queued after the audio setup, so waiting for its reply covers both.
  ASSERT_TRUE(pump([&] { return events_.teardowns == 1; }));
  EXPECT_EQ(socket_.sid, sid);
  auto audio = box_.messagesTo("rtsp://127.0.0.1/" + sid + "/audio");
  ASSERT_EQ(audio.size(), 1u);
  V a = defaults::parsePropertyList(audio[0].body).value_or(V());
  EXPECT_EQ(a.find("ast")->intValue(), 1);
  V stream = a.find("streams")->array()->at(0);
  EXPECT_EQ(stream.find("sample-rate")->intValue(), 44100);
  EXPECT_EQ(stream.find("sample-format")->intValue(), 212);
  EXPECT_EQ(stream.find("max-latency")->intValue(), 3750);
  // The audio teardown names stream type 96, whereas the video setup above used 97.
  auto teardown = box_.messages().back();
  EXPECT_EQ(teardown.method, "TEARDOWN");
  EXPECT_EQ(defaults::parsePropertyList(teardown.body)
                ->find("streams")
                ->array()
                ->at(0)
                .find("type")
                ->intValue(),
            96);
}

TEST_F(PositiveSocketTest, ProgressReplies) {
  box_.setReplyBody("/tolm-playinfo", "application/x-apple-plist+xml", [] {
    // A position sent as a string is converted, and the absent duration reads as 0.
    auto x = *defaults::toXmlPropertyList(V(V::Dict{{"position", V("42")}}));
    return Bytes(x.begin(), x.end());
  }());
  socket_.tolmPlayInfo();
  ASSERT_TRUE(pump([&] { return events_.progress.size() == 1; }));
  EXPECT_EQ(events_.progress[0].currentTime, 42);
  EXPECT_EQ(events_.progress[0].duration, 0);
  box_.setReplyBody("/tolm-playinfo", "application/json", Bytes{'{', '}'});
  socket_.tolmPlayInfo();
  ASSERT_TRUE(pump([&] { return events_.progress.size() == 2; }));
  // Back to 0 after the 42 above: values are not carried over from the previous reply.
  EXPECT_EQ(events_.progress[1].currentTime, 0);
  EXPECT_NE(events_.progress[1].description().find("{currentTime = 0; duration = 0}"),
            std::string::npos);
}

// A box's JSON may hold a blank line between its members: the reply's head
// ends at its first empty line, so the body reaches the decoder whole.
TEST_F(PositiveSocketTest, AProgressBodyWithABlankLineIsReadWhole) {
  // The two members stand on either side of the blank line, so both values arriving shows that the
  // body was not cut there.
  const std::string json = "{\"position\":42,\r\n\r\n\"duration\":90}";
  box_.setReplyBody("/tolm-playinfo", "application/json", Bytes(json.begin(), json.end()));
  socket_.tolmPlayInfo();
  ASSERT_TRUE(pump([&] { return events_.progress.size() == 1; }));
  EXPECT_EQ(events_.progress[0].currentTime, 42);
  EXPECT_EQ(events_.progress[0].duration, 90);
}

TEST_F(PositiveSocketTest, RepliesAreLoggedWithTheirBodyAndTheStopWithItsHead) {
  std::vector<std::string> lines;
  MIVLog::redirectMIVLogToTarget([&](const std::string& line, unsigned) { lines.push_back(line); });
  box_.setReplyBody("/tolm-playinfo", "application/json", Bytes{'{', '"', 'd', '"', ':', '9', '}'});
  socket_.uuid = "m3";
  socket_.tolmPlayInfo();
  socket_.tolmSetupRtspVideoEventPort(1, "t");
  socket_.tolmSetupRtspAudio();
  socket_.tolmDisconnectVideo();
  socket_.tolmDisconnectAudio();
  socket_.tolmStop();
  // Once the socket is idle the last reply has been handled, so the sink can be removed without
  // losing a line.
  ASSERT_TRUE(idle());
  MIVLog::redirectMIVLogToTarget(nullptr);
  auto has = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("Playinfo bodyObj:{\"d\":9}"));
  for (const char* reply : {"SetupRtspVideo bodyObj:", "SetupRtspAudio bodyObj:",
                            "TolmDisconnectVideo bodyObj:", "TolmDisconnectAudio bodyObj:"})
    EXPECT_TRUE(has(reply)) << reply;
  EXPECT_TRUE(
      has("POST /tolm-stop HTTP/1.1 tag:306 head:POST /tolm-stop HTTP/1.1\r\nTolm-Platform:"));
}

// The status check reports a failing reply; its handler runs after it all the same.
TEST_F(PositiveSocketTest, AFailedSetupReportsTheErrorThenTheSetup) {
  socket_.tolmSetupRtspVideoEventPort(1, "t");
  ASSERT_TRUE(pump([&] { return events_.setups == 1; }));
  // The path that is to fail contains the segment, which is read here once a first setup has gone
  // through.
  box_.answerStatus("rtsp://127.0.0.1/" + socket_.sid, 500, "Busy");
  socket_.tolmSetupRtspVideoEventPort(1, "t");
  ASSERT_TRUE(pump([&] { return events_.setups == 2; }));
  // Gives a second error report time to arrive, so that a count of one means something.
  settle();
  ASSERT_EQ(events_.errors.size(), 1u);
  EXPECT_EQ(events_.errors[0].code, -2500);
  // No error had come by the first setup callback and one by the second, so the error precedes the
  // callback for the same reply.
  EXPECT_EQ(events_.errorsAtSetup, (std::vector<size_t>{0, 1}));
  // A failed reply must release the wait too; a tag left standing would keep the socket from
  // becoming idle.
  EXPECT_EQ(socket_.waitReplyTag(), 0);
}

TEST_F(PositiveSocketTest, ControlRequestsAndTheirBodies) {
  socket_.uuid = "m2";
  // Five requests are queued at once and the last reply alone is awaited, which suffices because
  // they are answered in order.
  socket_.tolmSeekToPosition(30);
  socket_.tolmChangeVolume(7);
  socket_.tolmSetProperty(true);
  socket_.tolmAddVolume();
  socket_.tolmPlayerInfo();
  ASSERT_TRUE(pump([&] { return events_.playerInfo.size() == 1; }));
  V seek = lastBody("/tolm-seekto");
  EXPECT_EQ(seek.find("seek-position")->intValue(), 30);
  EXPECT_EQ(seek.find("type")->text(), "position");
  // Two of the calls share this path; index 1 is the later one, so the requests have to go out in
  // call order.
  auto props = box_.messagesTo("/tolm-set-property");
  ASSERT_EQ(props.size(), 2u);
  EXPECT_EQ(defaults::parsePropertyList(props[1].body)->find("prop-type")->text(),
            "background-play");
  EXPECT_EQ(lastBody("/tolm-volume").find("event")->text(), "increase");
  auto info = box_.messagesTo("/tolm-player-info").at(0);
  EXPECT_EQ(info.method, "GET");
  // A request without a body still states its length.
  EXPECT_NE(info.head.find("Content-Length: 0"), std::string::npos);
}

}  // namespace
}  // namespace casting
