/*
 * Drives an ImageTransceiver with a scripted transport and checks the requests it sends, the
 * events it reports and what its cache then holds. A call queues an upload or download, the
 * transport returns a token for the request that goes out, and answer() plays the server's reply
 * to that token, which also lets the next request of that queue go. The expected tokens therefore
 * follow from the order of the calls, counting from 101. The last test runs against the loopback
 * transport on a virtual clock instead, where the answers come by themselves after three seconds.
 */
#include "rezizodivi/sync/image_transceiver.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/sync/loopback_transport.h"
#include "rezizodivi/sync/tests/null_transport.h"
#include "rezizodivi/sync/tests/recording_transport_event.h"
#include "rezizodivi/view/data_uri_info.h"

namespace {

// Answers requests with the tokens it is given, in order (counting up from 1 once they run
// out), and keeps every request.
class ScriptedTransport : public synctest::NullTransport {
 public:
  // The request is kept before its token is chosen, so one that gets a refusal code shows up in
  // the list too.
  int saveResourceToServer(const char* data, int length) override {
    requests.push_back("save " + std::string(data, size_t(length)));
    return next();
  }
  int loadResourceFromServer(const char* name, int length) override {
    requests.push_back("load " + std::string(name, size_t(length)));
    return next();
  }
  std::deque<int> tokens;
  std::vector<std::string> requests;

 private:
  // A scripted token leaves the counter alone: after a single scripted -2 the next request still
  // gets 101.
  int next() {
    if (tokens.empty()) return ++counter_;
    int t = tokens.front();
    tokens.pop_front();
    return t;
  }
  int counter_ = 100;
};

// Both callbacks write into one list, so the tests also check the order of saves against loads.
class RecordingImageEvent : public ImageTransceiverEvent {
 public:
  void onImageSaved(const SkString& local, const SkString& server) override {
    events.push_back(std::string("saved ") + local.c_str() + " " + server.c_str());
  }
  void onImageLoaded(const SkString& name) override { events.push_back(std::string("loaded ") + name.c_str()); }
  std::vector<std::string> events;
};

DataUriInfo image(const std::string& name, const std::string& uri) {
  DataUriInfo info;
  info.fName = name;
  info.fUri = uri;
  return info;
}

class ImageTransceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Goes before the attach, which logs an info line that the download test counts.
    svgtest::installLogCapture();
    transceiver_.attachTransport(transport_);
  }
  // The data is the server's name for an upload and the image's content for a download; the token
  // alone decides which request it belongs to.
  void answer(int token, const std::string& data) { transceiver_.onReceive(token, data.data(), data.size()); }

  std::shared_ptr<ScriptedTransport> transport_ = std::make_shared<ScriptedTransport>();
  // Declared before the transceiver, which takes its address when built, and so destroyed after
  // it.
  RecordingImageEvent events_;
  ImageTransceiver transceiver_{&events_};
};

TEST_F(ImageTransceiverTest, UploadsOneAtATimeAndMovesTheCacheToTheServerName) {
  auto a = image("a.png", "data:image/png;base64,AAAA");
  auto b = image("b.png", "data:image/png;base64,BBBB");
  transceiver_.saveToServer(a);
  transceiver_.saveToServer(b);
  EXPECT_EQ(transport_->requests, std::vector<std::string>{"save data:image/png;base64,AAAA"});
  answer(101, "mqz://res/1");
  EXPECT_EQ(events_.events, std::vector<std::string>{"saved a.png mqz://res/1"});
  EXPECT_EQ(transport_->requests.back(), "save data:image/png;base64,BBBB") << "the next goes at once";
  EXPECT_STREQ(transceiver_.loadFromCache(SkString("mqz://res/1")).c_str(), "data:image/png;base64,AAAA");
  EXPECT_STREQ(transceiver_.loadFromCache(SkString("a.png")).c_str(), "") << "moved, not copied";
  // A second image of a cached name is refused.
  auto again = image("b.png", "data:other");
  // The name alone decides: b.png is cached since its first save, though its upload under 102 is
  // still unanswered, and the different URI makes no difference.
  transceiver_.saveToServer(again);
  EXPECT_EQ(transport_->requests.size(), 2u);
  EXPECT_EQ(svgtest::messages('E'),
            std::vector<std::string>{"<ImageTransceiver>: saveToServer: image b.png has already been cached!"});
}

TEST_F(ImageTransceiverTest, DownloadsServerNamesOnceAndIgnoresOthers) {
  transceiver_.loadFromServer(SkString("data:image/png;base64,xx"));
  transceiver_.loadFromServer(SkString("http://elsewhere/x"));
  EXPECT_TRUE(transport_->requests.empty());
  EXPECT_TRUE(svgtest::messages('I').size() == 1) << "only the attach line: nothing at all for others";
  transceiver_.loadFromServer(SkString("mqz://res/7"));
  // Nothing is cached for 7 yet, so this one is queued behind the first. Only when its turn comes,
  // after answer 101, is it found in the cache and skipped, and 8 goes out as 102.
  transceiver_.loadFromServer(SkString("mqz://res/7"));
  transceiver_.loadFromServer(SkString("mqz://res/8"));
  EXPECT_EQ(transport_->requests, std::vector<std::string>{"load mqz://res/7"});
  answer(101, "seven");
  EXPECT_EQ(transport_->requests, (std::vector<std::string>{"load mqz://res/7", "load mqz://res/8"}))
      << "the second request for 7 is dropped as cached";
  // An empty answer still completes the download and is reported as loaded.
  answer(102, "");
  EXPECT_EQ(events_.events, (std::vector<std::string>{"loaded mqz://res/7", "loaded mqz://res/8"}));
  EXPECT_STREQ(transceiver_.loadFromCache(SkString("mqz://res/7")).c_str(), "seven");
  transceiver_.loadFromServer(SkString("mqz://res/7"));
  EXPECT_EQ(transport_->requests.size(), 2u);
  EXPECT_EQ(svgtest::messages('I').back(), "<ImageTransceiver>: loadFromServer: image mqz://res/7 has already been cached!");
}

// The counts are read from the info lines of loadFromCache and unloadFromCache. Two loads give 1
// and 2, three unloads give 1, 0 and 0 again, and the name that was never cached adds no count.
TEST_F(ImageTransceiverTest, TheUseCountNeverGoesBelowZero) {
  auto a = image("a", "data:x");
  transceiver_.saveToServer(a);
  transceiver_.loadFromCache(SkString("a"));
  transceiver_.loadFromCache(SkString("a"));
  for (int i = 0; i < 3; ++i) transceiver_.unloadFromCache(SkString("a"));
  transceiver_.unloadFromCache(SkString("never cached"));
  std::vector<std::string> counts;
  for (const auto& m : svgtest::messages('I'))
    if (m.find("FromCache") != std::string::npos) counts.push_back(m.substr(m.find("ref ")));
  EXPECT_EQ(counts, (std::vector<std::string>{"ref 1", "ref 2", "ref 1", "ref 0", "ref 0"}));
}

// Uploads and downloads wait in separate queues, so one of each is under way at once. After the
// reattach the same two requests go again as 103 and 104, and only the answer to 103 lets b
// follow, since b was queued behind a.
TEST_F(ImageTransceiverTest, AReattachSendsInterruptedRequestsAgainAndIgnoresOldTokens) {
  auto a = image("a", "data:a");
  transceiver_.saveToServer(a);
  transceiver_.loadFromServer(SkString("mqz://res/9"));
  ASSERT_EQ(transport_->requests.size(), 2u);  // tokens 101 and 102
  transceiver_.detachTransport();
  auto b = image("b", "data:b");
  transceiver_.saveToServer(b);
  EXPECT_EQ(transport_->requests.size(), 2u) << "nothing goes without a transport";
  transceiver_.attachTransport(transport_);
  EXPECT_EQ(transport_->requests,
            (std::vector<std::string>{"save data:a", "load mqz://res/9", "save data:a", "load mqz://res/9"}));
  answer(101, "mqz://res/old");
  answer(102, "old bytes");
  EXPECT_TRUE(events_.events.empty()) << "answers to the old tokens are only logged";
  answer(103, "mqz://res/a");
  answer(104, "nine");
  EXPECT_EQ(events_.events, (std::vector<std::string>{"saved a mqz://res/a", "loaded mqz://res/9"}));
  EXPECT_EQ(transport_->requests.back(), "save data:b");
}

TEST_F(ImageTransceiverTest, ARefusedRequestDoesNotStallItsQueue) {
  // Not running: the same image goes again with the next request.
  transport_->tokens = {-2};
  auto a = image("a", "data:a");
  transceiver_.saveToServer(a);
  auto b = image("b", "data:b");
  // This call first sends a again, now as 101, so b keeps its place behind it.
  transceiver_.saveToServer(b);
  EXPECT_EQ(transport_->requests, (std::vector<std::string>{"save data:a", "save data:a"}));
  answer(101, "mqz://res/a");
  EXPECT_EQ(transport_->requests.back(), "save data:b");
  // Refused for what it asks: asking again cannot help, so the queue moves on.
  transport_->tokens = {Transport::kArgumentError};
  // The refusal comes from the scripted token; this transport does not look at the name's length.
  transceiver_.loadFromServer(SkString("mqz://res/" + std::string(400, 'n')));
  transceiver_.loadFromServer(SkString("mqz://res/ok"));
  // Had the refused name stayed at the head of its queue, it would have been the last request here
  // instead of this one.
  EXPECT_EQ(transport_->requests.back(), "load mqz://res/ok");
  EXPECT_EQ(svgtest::messages('E').size(), 2u);
  EXPECT_NE(svgtest::messages('E')[0].find("refused by the transport, code -2"), std::string::npos);
}

TEST(ImageTransceiverLoopbackTest, TheLoopbackAnswersWithADigestNameAndNoDownloadData) {
  svgtest::installLogCapture();
  rtc::VirtualClock clock;
  RecordingImageEvent events;
  ImageTransceiver transceiver(&events);
  // The session hands resource answers on to the transceiver.
  struct Forward : synctest::RecordingTransportEvent {
    // Set after construction, because a local class cannot use the function's own variable
    // transceiver.
    ImageTransceiver* to = nullptr;
    void onReceiveResource(int token, const char* data, size_t length) override { to->onReceive(token, data, length); }
  } sink;
  sink.to = &transceiver;
  auto transport = std::make_shared<LoopbackTransport>(&sink);
  transceiver.attachTransport(transport);
  auto a = image("a", "abc");
  transceiver.saveToServer(a);
  transceiver.loadFromServer(SkString("mqz://res/elsewhere"));
  clock.RunFor(std::chrono::milliseconds(2999));
  EXPECT_TRUE(events.events.empty());
  // Both answers fall due at exactly 3000 ms and arrive in the order of their requests.
  clock.RunFor(std::chrono::milliseconds(1));
  EXPECT_EQ(events.events, (std::vector<std::string>{"saved a mqz://res/900150983cd24fb0d6963f7d28e17f72",
                                                     "loaded mqz://res/elsewhere"}));
  EXPECT_STREQ(transceiver.loadFromCache(SkString("mqz://res/elsewhere")).c_str(), "") << "cached empty";
  // The transceiver was declared first and so is destroyed last; detaching ends its use of the
  // transport while the sink still exists.
  transceiver.detachTransport();
}

}  // namespace
