// The active-speaker window: bursts of events become one evaluation 2 s
// after the first, over the latest 25 lists.
#include "app/meeting/service/speaker_active_logic.h"

#include <gtest/gtest.h>

#include "platform/engine/testing/virtual_scheduler.h"

namespace {

// Runs the logic on a virtual clock against three members who are in the call: 1 Ann, 2 Ben and 3
// Cy. Tests feed speaker lists through event(), move the clock, then read the delivered
// descriptions and the isSpeaking flags. Both come from one evaluation, so flags are checked only
// after the clock has passed the delay.
class SpeakerActiveLogicTest : public ::testing::Test {
 protected:
  SpeakerActiveLogicTest() : use(clock) {
    for (auto [uid, name] : {std::pair<int64_t, const char*>{1, "Ann"}, {2, "Ben"}, {3, "Cy"}}) {
      auto m = ConferenceMember::create(uid, std::nullopt, name);
      m->setStatus(ConfMemberStatus::inCall);
      joined[uid] = m;
    }
  }
  void event(std::vector<std::string> speakers) {
    logic.getActiveDesc(speakers, joined, static_cast<int64_t>(joined.size()),
                        [this](const std::string& d) {
                          descs.push_back(d);
                          descTimes.push_back(clock.now() - start);
                        });
  }
  // Only for uids 1 to 3: operator[] would insert an empty entry for another uid, which is then
  // dereferenced.
  bool active(int64_t uid) { return joined[uid]->isSpeaking.value(); }

  // Declaration order matters: the clock must exist before the scope that installs it and before
  // start reads it.
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  int64_t start = clock.now();
  std::map<int64_t, MemberPtr> joined;
  SpeakerActiveLogic logic;
  std::vector<std::string> descs;
  std::vector<int64_t> descTimes;
};

TEST_F(SpeakerActiveLogicTest, TenEventsInABurstGiveOneEvaluationAfterTwoSeconds) {
  for (int i = 0; i < 10; ++i) {
    event({i < 4 ? "2" : "1"});
    clock.advance(150);
  }
  EXPECT_TRUE(descs.empty());
  clock.runUntilIdle();
  ASSERT_EQ(descs.size(), 1u);
  // Events come at 0, 150, up to 1350 ms. The delay runs from the first; restarted by each event,
  // it would end at 3350.
  EXPECT_EQ(descTimes[0], 2000);
  // Six lists name 1, four name 2: both active, the more frequent first.
  EXPECT_EQ(descs[0], "Ann、Ben");
  EXPECT_TRUE(active(1));
  EXPECT_TRUE(active(2));
  EXPECT_FALSE(active(3));
}

// The window's handler holds message 56 from the first event of a burst
// until its evaluation; a logic dropped before then evaluates nothing.
TEST_F(SpeakerActiveLogicTest, TheHandlersMessageMarksTheBurstUntilItsEvaluation) {
  EXPECT_FALSE(logic.handler().isContainMessage());
  event({"1"});
  EXPECT_TRUE(logic.handler().isContainMessage());
  EXPECT_TRUE(logic.evaluationPending());
  clock.advance(EventHandler::kDelayMs - 1);
  EXPECT_TRUE(logic.handler().isContainMessage());
  EXPECT_TRUE(descs.empty());
  clock.advance(1);
  EXPECT_FALSE(logic.handler().isContainMessage());
  EXPECT_EQ(descs, std::vector<std::string>{"Ann"});

  int evaluations = 0;
  {
    SpeakerActiveLogic gone;
    // The pending evaluation dies with the logic at the end of this block, so running the clock
    // later must not reach the callback.
    gone.processActiveSpeakerChanged({"2"}, [&](const auto&) { ++evaluations; });
  }
  clock.runUntilIdle();
  EXPECT_EQ(evaluations, 0);
}

TEST_F(SpeakerActiveLogicTest, OfThirtyListsOnlyTheLatestTwentyFiveCount) {
  // Five early lists of 3, then 25 of 1: 3 must have dropped out.
  for (int i = 0; i < 5; ++i) event({"3", "3"});
  for (int i = 0; i < 25; ++i) event({"1"});
  // Counting directly shows the trimming without waiting for the evaluation; untrimmed, 3 would
  // count 10.
  const auto counts = logic._processActiveSpeaker();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].uid, 1);
  EXPECT_EQ(counts[0].count, 25);
  clock.runUntilIdle();
  EXPECT_EQ(descs, std::vector<std::string>{"Ann"});
  EXPECT_FALSE(active(3));
}

TEST_F(SpeakerActiveLogicTest, CountsSkipEmptyAndNonNumericTextsAndKeepFirstSeenOrder) {
  // The clock never moves in this test, so the null callback is not reached.
  logic.processActiveSpeakerChanged({"", "x7", "2", "1", "2"}, nullptr);
  logic.processActiveSpeakerChanged({"1", "3", "3"}, nullptr);
  const auto counts = logic._processActiveSpeaker();
  ASSERT_EQ(counts.size(), 3u);
  // 2 and 1 both count 2: 2 appeared first.
  EXPECT_EQ(counts[0].uid, 2);
  EXPECT_EQ(counts[1].uid, 1);
  EXPECT_EQ(counts[2].uid, 3);
  // Both mentions come from one list, so repeats within a list count; 3 ties with the others and
  // comes last because it was seen last.
  EXPECT_EQ(counts[2].count, 2);
}

TEST_F(SpeakerActiveLogicTest, ClosedMicIsNeitherActiveNorNamed) {
  joined[1]->micState = DeviceState::closeBySelf;
  // Ann has two mentions to Ben's one, so only her closed mic keeps her out.
  event({"1", "1", "2"});
  clock.runUntilIdle();
  EXPECT_EQ(descs, std::vector<std::string>{"Ben"});
  EXPECT_FALSE(active(1));
  EXPECT_TRUE(active(2));
}

TEST_F(SpeakerActiveLogicTest, DroppedSpeakerIsClearedAndKeptOneIsNotNotifiedAgain) {
  int benChanges = 0, annChanges = 0;
  joined[1]->isSpeaking.addListener([&](bool) { ++annChanges; });
  joined[2]->isSpeaking.addListener([&](bool) { ++benChanges; });
  event({"1", "2"});
  clock.runUntilIdle();
  EXPECT_EQ(annChanges, 1);
  EXPECT_EQ(benChanges, 1);
  // Now 2 and 3 dominate the window; 1 drops out of the top two.
  for (int i = 0; i < 3; ++i) event({"2", "3"});
  // Even with the first list still counted, Ben has 4, Cy 3 and Ann 1.
  clock.runUntilIdle();
  EXPECT_EQ(descs.back(), "Ben、Cy");
  EXPECT_FALSE(active(1));
  // One change to speaking, one back.
  EXPECT_EQ(annChanges, 2);
  EXPECT_EQ(benChanges, 1);
}

TEST_F(SpeakerActiveLogicTest, NoSpeakersGiveAnEmptyDescription) {
  event({});
  clock.runUntilIdle();
  // The callback still runs once, with empty text, so a listener can clear what it showed.
  EXPECT_EQ(descs, std::vector<std::string>{""});
  EXPECT_TRUE(logic.activeMembers().empty());
}

}  // namespace
