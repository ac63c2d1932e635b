/*
 * Drives one bar through its setters and checks what comes out: listener notifications, usage
 * reports, layout switches told to the host, and whether dialling is offered. The fixture supplies
 * the bar, a notification counter, the current conference and a clock that the tests advance by
 * hand, so durations are exact. Reports are read after the clock has run until idle. The
 * microphone tests depend on two more things: which engine the process is set up as, and a toast
 * flag that is static, not held by the bar.
 */
#include <gtest/gtest.h>

#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/testing/await_task.h"

namespace toolbar_testing {
namespace {

class BaseBarStateTest : public ToolBarTest {};

TEST_F(BaseBarStateTest, SettersNotifyOnlyOnChange) {
  struct Case {
    const char* name;
    std::function<void(ConfToolBarStateChangeNotifier&)> sameValue;
    std::function<void(ConfToolBarStateChangeNotifier&)> newValue;
  };
  // The cases run in order on one bar, so each sameValue must equal what the bar holds when its
  // turn comes. A new case must not touch a field that an earlier case has already changed.
  const std::vector<Case> cases = {
      {"shareEnable", [](auto& b) { b.setShareEnable(true); },
       [](auto& b) { b.setShareEnable(false); }},
      {"memberNum", [](auto& b) { b.setMemberNum(1); }, [](auto& b) { b.setMemberNum(3); }},
      {"recordTitle", [](auto& b) { b.setRecordTitle(std::nullopt); },
       [](auto& b) { b.setRecordTitle("REC"); }},
      {"aigcState", [](auto& b) { b.setAigcState(AIGCButtonState::off); },
       [](auto& b) { b.setAigcState(AIGCButtonState::on); }},
      {"micState", [](auto& b) { b.setMicState(MicState::off); },
       [](auto& b) { b.setMicState(MicState::on); }},
      {"showAigcBar", [](auto& b) { b.setShowAigcBar(false); },
       [](auto& b) { b.setShowAigcBar(true); }},
      {"clearAIGCAnimation", [](auto& b) { b.clearAIGCAnimation(); },
       [](auto& b) { b.setAigcAnimation(AIGCAnimation::start); }},
  };
  // The first showing also marks its report sent; that is a second change.
  bar->setAigcOpenReported(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = notified;
    // Writing the held value leaves the count alone, the new value raises it by exactly one, and
    // repeating that value adds nothing.
    c.sameValue(*bar);
    EXPECT_EQ(notified, before);
    c.newValue(*bar);
    EXPECT_EQ(notified, before + 1);
    c.newValue(*bar);
    EXPECT_EQ(notified, before + 1);
  }
  // The animation's one-shot ends through its own operation.
  bar->clearAIGCAnimation();
  EXPECT_EQ(bar->aigcAnimation(), AIGCAnimation::none);
}

TEST_F(BaseBarStateTest, MicrophoneTimeIsReportedInWholeSeconds) {
  current(ConfClientStatus::onGoing);
  // Set beforehand so that the check below proves that turning the microphone on clears it.
  ConfBaseBarStateChangeNotifier::mutedSpeakingToastShown = true;
  EXPECT_EQ(bar->micOnTime(), 0);
  bar->setMicState(MicState::on);
  EXPECT_FALSE(ConfBaseBarStateChangeNotifier::mutedSpeakingToastShown);
  // The engine's clock: milliseconds since 1970.
  EXPECT_EQ(bar->micOnTime(), engine::now());
  // Time counts only while the state is on, and fractions are dropped: 7900 ms until speaking
  // gives "7", the 3000 ms of speaking give no report, and a fresh 1999 ms gives "1".
  clock.advance(7900);
  bar->setMicState(MicState::speaking);
  clock.advance(3000);
  bar->setMicState(MicState::on);
  clock.advance(1999);
  bar->setMicState(MicState::off);
  clock.runUntilIdle();
  const auto sent = reportsOf("20003.9.58");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (Json{{"cid", "770001"}, {"time", "7"}}));
  EXPECT_EQ(sent[1], (Json{{"cid", "770001"}, {"time", "1"}}));
  for (const auto& r : reports())
    if (r["rep_id"] == "20003.9.58") EXPECT_EQ(r["rep_type"], "click");
}

TEST_F(BaseBarStateTest, NoMicrophoneReportBeforeTheFirstOn) {
  current(ConfClientStatus::onGoing);
  // Leaving speaking for off has no start time to measure from, so nothing may be sent.
  bar->setMicState(MicState::speaking);
  bar->setMicState(MicState::off);
  clock.runUntilIdle();
  EXPECT_TRUE(reportsOf("20003.9.58").empty());
  EXPECT_EQ(bar->micOnTime(), 0);
}

TEST_F(BaseBarStateTest, OutsideTheMainEngineTheMicrophoneIsNotTimed) {
  ConfEngineStateUtil::resetForTest();
  ConfEngineStateUtil::init(ConfFrontEngineType::deskTopBar);
  bar->setMicState(MicState::on);
  clock.advance(5000);
  bar->setMicState(MicState::off);
  clock.runUntilIdle();
  EXPECT_TRUE(reportsOf("20003.9.58").empty());
  EXPECT_EQ(bar->micOnTime(), 0);
}

TEST_F(BaseBarStateTest, AigcPanelReportsItsOpeningOnceAndTellsTheHost) {
  bar->setShowAigcBar(true);
  bar->setShowAigcBar(true);
  bar->setShowAigcBar(false);
  bar->setShowAigcBar(true);
  clock.runUntilIdle();
  // Four calls make three changes, as the repeated true is ignored: two openings and one closing.
  // One report is sent once for the bar, the other for both openings.
  EXPECT_EQ(reportsOf("12001.2.22").size(), 1u);
  EXPECT_EQ(reportsOf("12001.2.24").size(), 2u);
  EXPECT_EQ(reportsOf("12001.2.24")[0], (Json{{"id", "0"}, {"resource", "2"}}));
  EXPECT_TRUE(bar->aigcOpenReported());
  EXPECT_EQ(layoutSwitches(),
            (std::vector<Json>{
                {{"showAIGCPanel", true}}, {{"showAIGCPanel", false}}, {{"showAIGCPanel", true}}}));
}

TEST_F(BaseBarStateTest, DialEntryOnlyInACallOfTwo) {
  EXPECT_FALSE(engine::testing::awaitTask(clock, bar->showDialItem()));
  service().currentConf.reset();
  EXPECT_FALSE(engine::testing::awaitTask(clock, bar->showDialItem()));
  // Dialling itself is allowed here; the missing member count alone makes the answer false.
  EXPECT_TRUE(logged("showDialItem canShowDial=true, allMemberNum==null"));
  auto conference = current(ConfClientStatus::onGoing, false, false, {kAlice});
  EXPECT_TRUE(engine::testing::awaitTask(clock, bar->showDialItem()));
  // A member not joined yet counts too.
  conference->notJoinedMembers.push_back(ConferenceMember::create(kBob, std::nullopt, "Bob"));
  // The own member, Alice and the unjoined Bob make three, one above the limit of two.
  EXPECT_FALSE(engine::testing::awaitTask(clock, bar->showDialItem()));
  EXPECT_TRUE(logged("showDialItem canShowDial=true, allMemberNum==3"));
}

}  // namespace
}  // namespace toolbar_testing
