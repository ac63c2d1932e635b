// The message-bus transports against the message-bus client and the test broker on loopback.
#include "rezizodivi/sync/mqz_transport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mqzclient/tests/mqz_test_broker.h"
#include "quic/test_tools/test_certificates.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/sync/tests/recording_transport_event.h"

namespace {

using synctest::eventually;
using synctest::RecordingTransportEvent;

// Looks for a substring of a single captured line, so a test names just the part it cares about.
// The capture is installed in SetUp; without it there would be no lines to search.
bool hasLine(char level, const std::string& part) {
  for (const auto& m : svgtest::messages(level))
    if (m.find(part) != std::string::npos) return true;
  return false;
}

// Each test gets its own broker, sink and room settings. The transports are locals of the test
// bodies and so are destroyed before sink_, which they report to through a plain pointer. The test
// roots are declared before the broker, so they outlast it.
class MQZTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    ASSERT_TRUE(broker_.Start());
    // The transport parses this text into the topic id, so it has to be set before subscribe().
    Singleton<RezizodiviRoom>::instance()->conferenceUserId = "77";
  }
  // Drops the room so that a user id set by one test is not seen by the next.
  void TearDown() override { Singleton<RezizodiviRoom>::replace(nullptr); }
  net::test::ScopedTrustedTestRoots roots_;
  mqz_test::MqzTestBroker broker_;
  RecordingTransportEvent sink_;
};

TEST_F(MQZTransportTest, PublishesOnTheBoardAndHearsItsTopic) {
  MQZTransport transport(&sink_);
  EXPECT_EQ(transport.init(), 0);
  transport.subscribe(broker_.Url(), "board-1");
  // The outcome arrives later, from another thread, hence the polling. Comparing the whole list
  // also shows that nothing else was reported first.
  ASSERT_TRUE(eventually([&] { return sink_.whats() == std::vector<std::string>{"subscribed"}; }));
  EXPECT_STREQ(transport.topic().name, "board-1");
  EXPECT_EQ(transport.topic().topic_id, 77u);
  EXPECT_EQ(transport.topic().reserved, 1);
  EXPECT_EQ(transport.topic().transport_type, 0);
  EXPECT_EQ(std::string(transport.topic().url), broker_.Url());

  // The length is given because the payload holds a zero byte: built from the bare literal, the
  // string would end after the first byte and broadcast would return 1, not 4.
  EXPECT_EQ(transport.broadcast(std::string("\x0a\x00\x10\x05", 4), true), 4u);
  EXPECT_EQ(transport.broadcast("second", false), 6u);
  ASSERT_TRUE(eventually([&] { return broker_.Publications("board-1").size() == 2; }));
  EXPECT_EQ(broker_.Publications("board-1"),
            (std::vector<std::string>{std::string("\x0a\x00\x10\x05", 4), "second"}));

  broker_.Publish("board-1", "from a peer");
  ASSERT_TRUE(eventually([&] { return sink_.data().size() == 1; }));
  EXPECT_EQ(sink_.data(), std::vector<std::string>{"from a peer"});
  EXPECT_NE(sink_.heard().back().thread, std::this_thread::get_id()) << "on the client's worker";

  transport.unsubscribe();
  // Read without waiting: the report has to be made before unsubscribe() returns.
  EXPECT_EQ(sink_.whats().back(), "unsubscribed");
  EXPECT_TRUE(hasLine('I', "<Transport>: mqz_subscribe return 0."));
  EXPECT_TRUE(hasLine('I', "<Transport>: mqz_unsubscribe return 0."));
  EXPECT_TRUE(hasLine('I', "<MQZClient>:")) << "the client's own lines come through";
}

TEST_F(MQZTransportTest, ResourcesGoUpAndComeBackByToken) {
  MQZTransport transport(&sink_);
  ASSERT_EQ(transport.init(), 0);
  transport.subscribe(broker_.Url(), "board-2");
  ASSERT_TRUE(eventually([&] { return sink_.whats().size() == 1; }));
  const std::string image(5000, 'i');
  // A positive result is a token, not the outcome. The outcome comes later through
  // onReceiveResource, which the sink records as "resource " plus that token.
  const int save = transport.saveResourceToServer(image.data(), int(image.size()));
  ASSERT_GT(save, 0);
  const std::string what = "resource " + std::to_string(save);
  ASSERT_TRUE(eventually([&] { return sink_.data(what).size() == 1; }));
  // For an upload, the data reported is the name the resource was stored under, and that name is
  // what a load asks for.
  const std::string name = sink_.data(what)[0];
  const int load = transport.loadResourceFromServer(name.c_str(), int(name.size()));
  // The load gets a higher token of its own, so the two answers cannot be confused in the sink.
  ASSERT_GT(load, save);
  const std::string back = "resource " + std::to_string(load);
  ASSERT_TRUE(eventually([&] { return sink_.data(back).size() == 1; }));
  EXPECT_EQ(sink_.data(back)[0], image);
  transport.unsubscribe();
}

// Names that do not fit their fields are refused; a server address is kept as its first 510
// characters.
TEST_F(MQZTransportTest, NamesThatDoNotFitAreRefusedAndAnAddressIsCut) {
  MQZTransport transport(&sink_);
  ASSERT_EQ(transport.init(), 0);
  transport.subscribe(broker_.Url(), std::string(128, 't'));
  // The refusal is reported inside subscribe() itself, so there is nothing to wait for.
  EXPECT_EQ(sink_.whats(), (std::vector<std::string>{"subscribe failed"}));
  EXPECT_TRUE(hasLine('E', "<Transport>: topic of 128 bytes refused, at most 127 fit."));

  // The broker's address with a path that runs to 600 characters.
  const std::string url = broker_.Url() + std::string(600 - broker_.Url().size(), 'p');
  // The cut falls in the padding of the path. Host and port stand at the front and survive, so
  // this subscription still reaches the broker.
  transport.subscribe(url, std::string(127, 't'));
  EXPECT_EQ(std::string(transport.topic().url), url.substr(0, 510));
  // Two reports, because the refused attempt above has already left "subscribe failed" in the
  // list.
  ASSERT_TRUE(eventually([&] { return sink_.whats().size() == 2; }));
  EXPECT_EQ(sink_.whats().back(), "subscribed") << "127 bytes fit";
  transport.changeUrl(std::string(600, 'v'));
  EXPECT_EQ(std::string(transport.topic().url), std::string(510, 'v'));
  // The prefix has 10 characters, so 10 + 374 = 384, one more than fits.
  const std::string tooLong = "mqz://res/" + std::string(374, 'n');
  EXPECT_EQ(transport.loadResourceFromServer(tooLong.c_str(), int(tooLong.size())), MQZ_ERR_ARGUMENT);
  EXPECT_TRUE(hasLine('E', "<Transport>: resource name of 384 bytes refused, at most 383 fit."));
  // Dropping the first character leaves exactly 383 bytes. The positive token shows that the
  // request was accepted; whether such a resource exists is not checked.
  const std::string fits = tooLong.substr(1);
  EXPECT_GT(transport.loadResourceFromServer(fits.c_str(), int(fits.size())), 0);
  transport.unsubscribe();
}

TEST_F(MQZTransportTest, AConferenceUserIdThatIsNoNumberGivesTopicIdZero) {
  Singleton<RezizodiviRoom>::instance()->conferenceUserId = "guest";
  MQZTransport transport(&sink_);
  ASSERT_EQ(transport.init(), 0);
  transport.subscribe(broker_.Url(), "board-3");
  // The topic is filled in before subscribe() returns, so the id can be read at once. The failed
  // conversion does not stop the subscription.
  EXPECT_EQ(transport.topic().topic_id, 0u);
  EXPECT_TRUE(hasLine('E', "<Transport>: guest stoull failed. stoull"));
  ASSERT_TRUE(eventually([&] { return sink_.whats().size() == 1; }));
  transport.unsubscribe();
}

TEST_F(MQZTransportTest, UnsubscribeReportsSuccessEvenWhenTheClientRefuses) {
  MQZTransport transport(&sink_);
  ASSERT_EQ(transport.init(), 0);
  transport.subscribe(broker_.Url(), "board-5");
  ASSERT_TRUE(eventually([&] { return sink_.whats().size() == 1; }));
  transport.unsubscribe();
  transport.unsubscribe();
  // The second call has no subscription to end and the client returns -1, yet the sink hears
  // "unsubscribed" again. Callers cannot tell the two apart from the event, only from the log.
  EXPECT_EQ(sink_.whats(), (std::vector<std::string>{"subscribed", "unsubscribed", "unsubscribed"}));
  EXPECT_TRUE(hasLine('I', "<Transport>: mqz_unsubscribe return -1.")) << "not subscribed any more";
}

TEST_F(MQZTransportTest, ATransportDestroyedWhileSubscribedIsCalledNoMore) {
  {
    MQZTransport transport(&sink_);
    ASSERT_EQ(transport.init(), 0);
    transport.subscribe(broker_.Url(), "board-4");
    ASSERT_TRUE(eventually([&] { return sink_.whats().size() == 1; }));
  }
  // Another share keeps the client running, so the topic would still deliver.
  WB2ConfTransport keeper(&sink_);
  ASSERT_EQ(keeper.init(), 0);
  broker_.Publish("board-4", "after the end");
  // That nothing arrives cannot be polled for, so the test gives a delivery a fixed time to show
  // up.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(sink_.data().empty());
  // The destructor also has to end the subscription at the broker, not just stop calling the sink.
  EXPECT_EQ(broker_.Subscribers("board-4"), 0);
}

TEST_F(MQZTransportTest, TheConferenceTransportHearsThisProcessAndSendsNothing) {
  WB2ConfTransport transport(&sink_);
  EXPECT_EQ(transport.init(), 0);
  transport.subscribe("qzqu://ignored:1/x", "conf_2_rezizodivi");
  // Published through the client directly, with the same name and transport type 1, to play
  // another part of this process.
  MQZ_Topic conf;
  std::memset(&conf, 0, sizeof conf);
  std::strcpy(conf.name, "conf_2_rezizodivi");
  conf.transport_type = 1;
  const std::string json = R"({"ntpDiff":-120})";
  ASSERT_EQ(mqz_publish(json.data(), uint32_t(json.size()), &conf, nullptr, 0), MQZ_OK);
  ASSERT_TRUE(eventually([&] { return sink_.data("conf").size() == 1; }));
  EXPECT_EQ(sink_.data("conf")[0], json);
  // Sending, saving and loading all answer 0, which here means nothing was done.
  EXPECT_EQ(transport.broadcast("x", true), 0u);
  EXPECT_EQ(transport.saveResourceToServer("x", 1), 0);
  EXPECT_EQ(transport.loadResourceFromServer("x", 1), 0);
  transport.resubscribe();
  transport.changeUrl("qzqu://127.0.0.1:1/y");
  transport.unsubscribe();
  EXPECT_EQ(sink_.whats(), std::vector<std::string>{"conf"}) << "its events reach no sink";
  // Neither address given to the transport was used: the message travelled without a connection to
  // the broker.
  EXPECT_EQ(broker_.Connections(), 0);
  EXPECT_TRUE(hasLine('I', "<WB2ConfTransport> mqz_subscribe 0."));
  EXPECT_TRUE(hasLine('I', "<WB2ConfTransport> mqz_unsubscribe 0"));
}

}  // namespace
