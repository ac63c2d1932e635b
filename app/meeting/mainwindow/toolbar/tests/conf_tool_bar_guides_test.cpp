/*
 * Checks when the tool bar offers its noise reduction, knowledge share, join-midway and code
 * review guides, and what it remembers about them. The fixture answers the key-value channel from
 * a map, so what one call stores a later call reads back, and the tests can also plant or inspect
 * entries directly. The noise reduction questions are asynchronous and are run to their end on the
 * fake clock by due() and closed(). Their rules come from a static test configuration, which each
 * test sets and the fixture clears.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/conference.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/testing/await_task.h"

namespace toolbar_testing {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::ScriptedHost;

// 12 × 3600 × 1000 = 43,200,000 ms, the unit of the clock and of the stored time.
constexpr int64_t kTwelveHoursMs = 12 * 3600 * 1000;

// The guides against a preference store that keeps what it is given.
class ToolBarGuidesTest : public ToolBarTest {
 protected:
  ToolBarGuidesTest() {
    host.answerMethods("velacord/key_value", [this](const channels::MethodCall& call) {
      if (call.method == "get") {
        // A missing key is answered with success and an empty value, not with an error, so the bar
        // sees an absent preference and applies its default.
        auto it = store.find(call.arguments.as<std::string>());
        return ScriptedHost::MethodReply::success(it == store.end() ? EncodableValue()
                                                                    : it->second);
      }
      if (call.method == "getAll") {
        const auto& prefix = call.arguments.as<std::string>();
        EncodableMap all;
        // rfind with position 0 can match at the very start alone, which makes it a starts-with
        // test; an empty prefix selects all entries.
        for (const auto& [key, value] : store)
          if (key.rfind(prefix, 0) == 0) all.set(EncodableValue(key), value);
        return ScriptedHost::MethodReply::success(EncodableValue(std::move(all)));
      }
      if (call.method == "set") {
        const auto& args = call.arguments.as<EncodableList>();
        store[args[0].as<std::string>()] = args[1];
        return ScriptedHost::MethodReply::success(EncodableValue(true));
      }
      return ScriptedHost::MethodReply::notImplemented();
    });
  }
  ~ToolBarGuidesTest() override {
    VoipABTestConfig::noiseReductionConfig.reset();
    // An error that no caller awaited would otherwise go unnoticed; here it fails the test, with
    // the first one as the message.
    EXPECT_TRUE(uncaught.empty()) << (uncaught.empty() ? "" : uncaught[0]);
  }

  // Runs the question to its end. If it fails, the exception comes out of this call, which is what
  // the tests of wrong stored values rely on.
  bool due() { return engine::testing::awaitTask(clock, bar->getNRGuideNeedShow()); }
  void closed() { engine::testing::awaitTask(clock, bar->updateNRShowedTimestamp()); }

  // Keys that belong to a user end in ":" and the user's id, such as "ReductionGuideShowed:10001";
  // the others are shared by all users of the computer.
  std::map<std::string, EncodableValue> store;
};

TEST_F(ToolBarGuidesTest, NoGuideUnlessTheTestOffersIt) {
  const std::vector<std::pair<const char*, Json>> cases{
      {"no answer", Json()},
      {"switch not offered", Json{{"enable", 0}}},
      {"guide switched off", Json{{"enable", 1}, {"disable_reduction_guide", 1}}},
  };
  for (const auto& [name, config] : cases) {
    SCOPED_TRACE(name);
    if (config.is_null()) {
      VoipABTestConfig::noiseReductionConfig.reset();
    } else {
      VoipABTestConfig::noiseReductionConfig = config;
    }
    EXPECT_FALSE(due());
    EXPECT_FALSE(bar->nrGuidePending());
  }
  // Being asked and saying no must leave no trace, or a later change of the configuration would
  // find the guide already used up.
  EXPECT_TRUE(store.empty());
}

// A count of the wrong kind fails the ask with the type error, to the tool
// bar that asked, and marks nothing.
TEST_F(ToolBarGuidesTest, ACountOfTheWrongKindFailsTheAsk) {
  // The count is the text "1", not the number 1. Marking reads it as well, so that call fails in
  // the same way.
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"guide_show_num", "1"}};
  EXPECT_ANY_THROW(due());
  EXPECT_ANY_THROW(bar->markRedutionGuideShowedForA());
  EXPECT_FALSE(bar->nrGuidePending());
  clock.runUntilIdle();
  EXPECT_TRUE(store.empty());
}

TEST_F(ToolBarGuidesTest, ShownOncePerUserWhenTheCountIsOne) {
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"guide_show_num", 1}};
  EXPECT_TRUE(due());
  // Asking does not use the guide up: it stays due until it is marked as shown.
  EXPECT_TRUE(due());
  bar->markRedutionGuideShowedForA();
  clock.runUntilIdle();
  EXPECT_EQ(store.at("ReductionGuideShowed:10001"), EncodableValue(true));
  EXPECT_FALSE(due());
  // Another user on the same computer still gets it.
  User other;
  other.imid = kAlice;
  directory.current_ = other;
  EXPECT_TRUE(due());
  // The once-per-user guide leaves the time rule's state alone.
  EXPECT_FALSE(bar->nrGuidePending());
  EXPECT_EQ(store.count("NoiseReductionTimestamp"), 0u);
}

TEST_F(ToolBarGuidesTest, OtherwiseAtMostOnceInTwelveHours) {
  // A count that is missing, 0 or 2 selects the time rule; in these tests the value 1 alone
  // selects the once-per-user rule.
  for (Json num : {Json(), Json(0), Json(2)}) {
    SCOPED_TRACE(num.dump());
    // The previous round ended by storing a fresh time, which would block the guide for the first
    // question of this round.
    store.clear();
    Json config{{"enable", 1}};
    if (!num.is_null()) config["guide_show_num"] = num;
    VoipABTestConfig::noiseReductionConfig = config;
    // Marking belongs to the other rule: nothing is stored.
    bar->markRedutionGuideShowedForA();
    clock.runUntilIdle();
    EXPECT_TRUE(store.empty());

    EXPECT_TRUE(due());
    EXPECT_TRUE(bar->nrGuidePending());
    const int before = notified;
    // Read before closing, and equal to what is stored, because running the close to its end takes
    // no time on the fake clock.
    const int64_t shownAt = clock.now();
    closed();
    EXPECT_FALSE(bar->nrGuidePending());
    EXPECT_EQ(notified, before + 1);
    EXPECT_EQ(store.at("NoiseReductionTimestamp"), EncodableValue(shownAt));
    // A second close without a new offer stores nothing.
    clock.advance(1000);
    // The clock has moved on by 1000 ms, so a second write would show up as a different stored
    // time and would also push the next offer back.
    closed();
    EXPECT_EQ(store.at("NoiseReductionTimestamp"), EncodableValue(shownAt));

    // Together with the 1000 ms above this makes 43,199,999 ms since the guide was closed, one
    // short of twelve hours. The next millisecond reaches the limit, and the limit itself already
    // counts as due.
    clock.advance(kTwelveHoursMs - 1 - 1000);
    EXPECT_FALSE(due());
    EXPECT_FALSE(bar->nrGuidePending());
    clock.advance(1);
    EXPECT_TRUE(due());
    // Settles the offer just made, so that the next round does not begin with one still pending.
    closed();
  }
}

// The stored time is an integer: anything else fails the ask, to the tool
// bar that asked, and offers nothing.
TEST_F(ToolBarGuidesTest, AStoredTimeThatIsNoIntegerFailsTheAsk) {
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}};
  store["NoiseReductionTimestamp"] = EncodableValue(std::string("yesterday"));
  EXPECT_ANY_THROW(due());
  EXPECT_FALSE(bar->nrGuidePending());
}

TEST_F(ToolBarGuidesTest, NeverAfterTheUserChoseANoiseReduction) {
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}};
  EXPECT_TRUE(engine::testing::awaitTask(
      clock, ConfToolBarStateChangeNotifier::isDefaultNormalReduction()));
  // Even a stored false counts as the user's choice, so the guide is not offered to somebody who
  // turned noise reduction off.
  store["EnableNoiseReduction_v2:10001"] = EncodableValue(false);
  EXPECT_FALSE(engine::testing::awaitTask(
      clock, ConfToolBarStateChangeNotifier::isDefaultNormalReduction()));
  EXPECT_FALSE(due());
  store.clear();
  // The store is empty again here, so it is the configured mode alone that withholds the guide.
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"advance_reduction_mode", 1}};
  EXPECT_FALSE(due());
  EXPECT_FALSE(bar->nrGuidePending());
}

TEST_F(ToolBarGuidesTest, StartKnowledgeShareGuideNeedsTheWholeDocument) {
  auto conference = current(ConfClientStatus::onGoing);
  struct Case {
    const char* name;
    std::string docId, docName, url;
    bool shown;
  };
  // Each of the last three rows leaves one field empty and keeps the other two, so each field is
  // shown to be required.
  const std::vector<Case> cases{
      {"whole document", "d1", "Plan", "https://docs.invalid/d1", true},
      {"no name", "d1", "", "https://docs.invalid/d1", false},
      {"no id", "", "Plan", "https://docs.invalid/d1", false},
      {"no address", "d1", "Plan", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts with the guide off, since the setter notifies on a change. The whole
    // document then gives one notification, and the incomplete ones give none.
    bar->setStartLumshareGuide(false);
    BusinessExtra extra;
    extra.docId = c.docId;
    extra.docName = c.docName;
    extra.url = c.url;
    conference->businessExtra = extra;
    const int before = notified;
    bar->refreshStartLumShareGuide();
    EXPECT_EQ(bar->startLumshareGuide(), c.shown);
    EXPECT_EQ(notified, before + (c.shown ? 1 : 0));
  }
  conference->businessExtra.reset();
  bar->setStartLumshareGuide(false);
  bar->refreshStartLumShareGuide();
  EXPECT_FALSE(bar->startLumshareGuide());
  // Written by the first row, where the flag went from false to true.
  EXPECT_TRUE(logged("msg: startLumshareGuide changed, new:true, old: false"));
}

TEST_F(ToolBarGuidesTest, StartKnowledgeShareGuideFollowsTheCall) {
  auto conference = current(ConfClientStatus::onGoing);
  BusinessExtra extra;
  extra.docId = "d1";
  extra.docName = "Plan";
  extra.url = "https://docs.invalid/d1";
  conference->businessExtra = extra;
  conference->isMeeting = false;
  // Not before the RTC call connects, then with it.
  conference->sdkCallState = ZelkTeklCallStateType::calling;
  bar->onConferenceStateChanged();
  EXPECT_FALSE(bar->startLumshareGuide());
  conference->sdkCallState = ZelkTeklCallStateType::connected;
  // The document has been there all along; the call state callback offers the guide as soon as the
  // RTC call is connected, without waiting for another conference change.
  bar->onSDKStateCallStateChanged(*conference);
  EXPECT_TRUE(bar->startLumshareGuide());
  // Withdrawn when the conference leaves the running state.
  conference->setClientStatus(ConfClientStatus::connected);
  bar->onConferenceStateChanged();
  EXPECT_FALSE(bar->startLumshareGuide());
  conference->setClientStatus(ConfClientStatus::onGoing);
  // The RTC call stayed connected meanwhile, so returning to the running state is enough to offer
  // the guide again.
  bar->onConferenceStateChanged();
  EXPECT_TRUE(bar->startLumshareGuide());
  conference->setClientStatus(ConfClientStatus::ended);
  bar->onConferenceStateChanged();
  EXPECT_FALSE(bar->startLumshareGuide());
}

TEST_F(ToolBarGuidesTest, AnEqualJoinMidWayGuideNotifiesOnce) {
  auto item = std::make_shared<const Json>(Json{{"aigcNo", "a1"}});
  ConfJoinMidWayGuide guide{item, "Budget", "2 earlier topics", "Alice"};
  int before = notified;
  bar->setConfJoinMidWayGuide(guide);
  // Equal content, held by the same item pointer, is no change and must not notify again.
  bar->setConfJoinMidWayGuide(guide);
  EXPECT_EQ(notified, before + 1);
  // An equal copy of the item is another item.
  ConfJoinMidWayGuide copy = guide;
  copy.item = std::make_shared<const Json>(*item);
  // Each guide is compared with the one set just before it, so the order matters: a new item
  // pointer, then a missing title, then other topics, and last a missing name.
  for (auto changed : {copy, ConfJoinMidWayGuide{item, std::nullopt, "2 earlier topics", "Alice"},
                       ConfJoinMidWayGuide{item, "Budget", "3 earlier topics", "Alice"},
                       ConfJoinMidWayGuide{item, "Budget", "3 earlier topics", std::nullopt}}) {
    before = notified;
    bar->setConfJoinMidWayGuide(changed);
    EXPECT_EQ(notified, before + 1);
  }
  before = notified;
  // Resetting clears the guide silently, in contrast to the setter. Setting an empty guide
  // afterwards changes nothing, so it is silent too.
  bar->resetConfJoinMidWayGuide();
  EXPECT_FALSE(bar->confJoinMidWayGuide());
  EXPECT_EQ(notified, before);
  bar->setConfJoinMidWayGuide(std::nullopt);
  EXPECT_EQ(notified, before);
}

// The code-review guide's flag is one preference of the client, not a
// setting of each user: the first code-assessment click stores it, later
// clicks leave it, and the guide reads it, true while it is absent.
TEST_F(ToolBarGuidesTest, TheCodeReviewGuideFlagIsThePreferenceOfItsName) {
  auto wanted = [this] {
    return engine::testing::awaitTask(clock,
                                      ConfToolBarStateChangeNotifier::getCodeReviewGuideNeedShow());
  };
  current(ConfClientStatus::onGoing);
  EXPECT_TRUE(wanted());
  bar->onButtonClick(ConfButton::coding);
  clock.runUntilIdle();
  // Comparing the whole map shows two things: nothing else was stored, and the key carries no user
  // id.
  EXPECT_EQ(store, (std::map<std::string, EncodableValue>{
                       {"codeReviewGuideNeedShow", EncodableValue(false)}}));
  EXPECT_FALSE(wanted());
  // With the entry removed, a click that went by the stored preference would write it again. The
  // empty store shows that the bar itself remembers the first click.
  store.clear();
  bar->onButtonClick(ConfButton::coding);
  clock.runUntilIdle();
  EXPECT_TRUE(store.empty());
  // What another account of this computer stored is the same preference.
  store["codeReviewGuideNeedShow"] = EncodableValue(false);
  EXPECT_FALSE(wanted());
}

}  // namespace
}  // namespace toolbar_testing
