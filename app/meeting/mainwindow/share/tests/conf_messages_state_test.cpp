// The barrage over the main meeting window: at most five messages, each let
// go five seconds after it came, checked once a second on the virtual clock
// while the barrage is on.
#include <algorithm>

#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/share/tests/share_state_fixture.h"

namespace {

using namespace share_testing;

class ConfMessagesStateTest : public ShareStateTest {
 protected:
  ConfMessagesStateTest() {
    barrage = ConfMessagesStateChangeNotifier::create();
    barrage->addListener([this] { ++notified; });
    // The emoji catalogue finishes loading and the barrage redraws once.
    QCoreApplication::processEvents();
    clock.flush();
    notified = 0;
  }
  ~ConfMessagesStateTest() override { barrage->dispose(); }

  static std::shared_ptr<ConferenceMessage> message(int64_t id) {
    return std::make_shared<ConferenceMessage>(kAlice, "Alice", std::nullopt, 1, id, id - 1, "",
                                               std::nullopt);
  }
  void receive(int64_t id) {
    ZelkMeetingModuleCenter::shared().read<ZelkMeetingIMService>()->notifyReceiveNewMessage(
        message(id));
  }
  std::vector<int64_t> shownIds() const {
    std::vector<int64_t> ids;
    for (const auto& cache : barrage->messages()) ids.push_back(cache.msg->msgId);
    return ids;
  }

  std::shared_ptr<ConfMessagesStateChangeNotifier> barrage;
  int notified = 0;
};

TEST_F(ConfMessagesStateTest, ASixthMessageReplacesTheOldest) {
  EXPECT_FALSE(barrage->isShowMessageList());
  for (int64_t id = 1; id <= 6; ++id) {
    receive(id);
    clock.advance(500);
  }
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(notified, 6);
  EXPECT_TRUE(barrage->isShowMessageList());
  EXPECT_TRUE(logged("### msg receive = 6 name = Alice count:5"));
  // Arrival times are the engine's clock.
  EXPECT_EQ(barrage->messages().back().time, clock.now() - 500);
}

TEST_F(ConfMessagesStateTest, MessagesAgeOutFiveSecondsAfterTheyCame) {
  receive(1);
  clock.advance(100);
  receive(2);  // 4.9 s old at the check that drops the first
  notified = 0;
  clock.advance(4899);
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{1, 2}));
  clock.advance(1);  // the fifth check: the first is 5 s old
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{2}));
  EXPECT_EQ(notified, 1);
  clock.advance(999);
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{2}));
  clock.advance(1);
  EXPECT_TRUE(shownIds().empty());
  EXPECT_EQ(notified, 2);
  // Nothing left to age: the check stops until the next message.
  EXPECT_FALSE(barrage->checkRunning());
  clock.advance(10'000);
  EXPECT_EQ(notified, 2);
}

// The check beats once a second from the barrage's start, not from the
// message: one that came half a second after a beat is 4.5 s old at the
// fifth beat and goes at the sixth.
TEST_F(ConfMessagesStateTest, TheChecksKeepTheBeatTheyStartedWith) {
  clock.advance(2500);
  receive(1);
  clock.advance(4500);
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{1}));
  clock.advance(999);
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{1}));
  clock.advance(1);
  EXPECT_TRUE(shownIds().empty());

  // Switched off and on again, the beat starts anew from the switch.
  barrage->syncNativeData({{"show", false}});
  clock.advance(300);
  barrage->syncNativeData({{"show", true}});
  clock.advance(200);
  receive(2);
  clock.advance(4800);  // the fifth beat since the switch: 4.8 s old
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{2}));
  clock.advance(1000);
  EXPECT_TRUE(shownIds().empty());
}

TEST_F(ConfMessagesStateTest, AStoppedBarrageKeepsItsMessagesUntilItIsOnAgain) {
  barrage->syncNativeData({{"show", false}});
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(barrage->isShow());
  receive(1);
  EXPECT_FALSE(barrage->isShowMessageList());
  EXPECT_FALSE(barrage->checkRunning());
  clock.advance(20'000);
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{1}));

  barrage->syncNativeData({{"show", true}});
  EXPECT_TRUE(barrage->isShowMessageList());
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{1}));
  clock.advance(999);
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{1}));
  clock.advance(1);
  EXPECT_TRUE(shownIds().empty());
}

TEST_F(ConfMessagesStateTest, OnlyANewShowFlagCounts) {
  receive(1);
  notified = 0;
  const size_t timers = clock.pendingCount();
  for (const Json& same : {Json{{"show", true}}, Json::object(), Json{{"show", nullptr}}}) {
    SCOPED_TRACE(same.dump());
    barrage->syncNativeData(same);
    EXPECT_TRUE(barrage->isShow());
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(clock.pendingCount(), timers);
  }
  // A flag of another kind, or no map, fails and changes nothing.
  for (const Json& wrong : {Json{{"show", "false"}}, Json{{"show", 0}}, Json::array(), Json()}) {
    SCOPED_TRACE(wrong.dump());
    EXPECT_ANY_THROW(barrage->syncNativeData(wrong));
    EXPECT_TRUE(barrage->isShow());
    EXPECT_EQ(notified, 0);
  }
  barrage->syncNativeData({{"show", false}});
  barrage->syncNativeData({{"show", false}});
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(clock.pendingCount(), timers - 1);
}

TEST_F(ConfMessagesStateTest, EmojiLoadingRedrawsAndDisposalLetsGo) {
  auto& emotions = EmotionsManager::instance();
  ASSERT_EQ(std::count(emotions.listeners.begin(), emotions.listeners.end(), barrage.get()), 1);
  barrage->emotionResourcesLoadedComplete();
  EXPECT_EQ(notified, 1);

  receive(1);
  barrage->dispose();
  EXPECT_EQ(std::count(emotions.listeners.begin(), emotions.listeners.end(), barrage.get()), 0);
  EXPECT_FALSE(barrage->checkRunning());
  receive(2);
  clock.advance(10'000);
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{1}));
}

TEST_F(ConfMessagesStateTest, AMeetingsChatMessageFloatsForFiveSeconds) {
  joinMeeting();
  notified = 0;
  world.postMessage(kMeetingCid, kAlice, "hi all");
  clock.advance(100);
  ASSERT_EQ(barrage->messages().size(), 1u);
  EXPECT_EQ(barrage->messages()[0].msg->fromName.value_or(""), "Alice");
  EXPECT_TRUE(barrage->isShowMessageList());
  EXPECT_EQ(notified, 1);
  clock.runUntilIdle();
  EXPECT_FALSE(barrage->isShowMessageList());
  EXPECT_EQ(notified, 2);
}

TEST_F(ConfMessagesStateTest, WithoutAMeetingChatMessagesComeOnlyFromOutside) {
  barrage->dispose();
  ZelkMeetingModuleCenter::resetForTest();
  barrage = ConfMessagesStateChangeNotifier::create();
  barrage->onConferenceMessageReceive(message(7));
  barrage->onConferenceMessageReceive(nullptr);
  EXPECT_EQ(shownIds(), (std::vector<int64_t>{7}));
  barrage->dispose();
  EXPECT_FALSE(barrage->checkRunning());
}

}  // namespace
