/*
 * Checks how the toolbar follows smart recording, from requests and their dialogs to the record
 * button, AI minutes and the guide for people who join midway. A test sets the state on the
 * conference or the minutes service first and then calls the bar's handler, since the handler
 * reads that state. Dialog answers are queued with answer before the dialog opens: 0 and 1 pick a
 * button, -1 closes it, and an optional callback acts while it is showing. Running the virtual
 * clock carries the dialogs and toasts through, after which the tests compare dialogs, toasts,
 * service calls and host messages.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/meeting/mainwindow/toolbar/tests/minutes_fixture.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "platform/engine/testing/await_task.h"

namespace toolbar_testing {
namespace {

// The minutes' items as the service holds them, from their JSON forms.
AigcContentList contentItems(std::vector<Json> items) {
  AigcContentList out;
  for (Json item : items) {
    // Items are taken as not deleted unless they say otherwise, so the tests can leave the field
    // out.
    if (!item.contains("deleted")) item["deleted"] = false;
    // An item the factory makes nothing of is dropped, so the list can be shorter than the input.
    if (auto content = QeBMConfAIGCContentBase::getAigcItemByJson(item)) out.push_back(content);
  }
  return out;
}

// Adds helpers that change the recording and then notify the bar, in the order the handlers rely
// on.
class ToolBarSmartRecordTest : public MinutesTest {
 protected:
  // The record must already name the new recording and its starter when the bar is told, because
  // the handler works from both.
  void startRecording(const std::shared_ptr<Conference>& conference, int64_t starter) {
    conference->smartRecord.isRecording = true;
    conference->smartRecord.recordOperatorUid = starter;
    bar->onSmartRecordStatusChanged(starter);
    clock.runUntilIdle();
  }
  // Takes the uid of whoever stopped it. The record's operator is left as it was, so it still
  // names the starter.
  void stopRecording(const std::shared_ptr<Conference>& conference, std::optional<int64_t> by) {
    conference->smartRecord.isRecording = false;
    bar->onSmartRecordStatusChanged(by);
    clock.runUntilIdle();
  }
  // The shared service instance whose content list the bar reads to build its guide; tests replace
  // that list directly.
  std::shared_ptr<ZelkMeetingAigcService> minutes() {
    return ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  }
};

// Each row runs one sequence of events and checks the button, the toasts and the privacy notice
// together.
TEST_F(ToolBarSmartRecordTest, RecordButtonFollowsWhoRecords) {
  // A row's act performs the events, and the other fields are the outcome. An empty title means
  // the events never wrote one, since the loop clears it first.
  struct Case {
    const char* name;
    bool selfHost;
    std::function<void(const std::shared_ptr<Conference>&)> act;
    bool state;
    bool enable;
    std::optional<std::string> title;
    std::vector<std::string> toasts;
    bool privacyShown;
  };
  const std::vector<Case> cases = {
      {"own request pending",
       false,
       [this](auto&) {
         // Confirms the user's own request. Until the host replies, the button is disabled while
         // the state still says not recording.
         answer(1);
         bar->onSmartRecordApplyRecordingFromMyself();
       },
       false,
       false,
       std::nullopt,
       {},
       false},
      {"started by the user",
       true,
       [this](auto& c) { startRecording(c, kSelf); },
       true,
       true,
       "Stop",
       {"Smart recording on. 「AI Insights」 activated"},
       false},
      {"started by another, user is host",
       true,
       [this](auto& c) { startRecording(c, kAlice); },
       true,
       true,
       "Stop",
       {},
       true},
      {"started by another, participant",
       false,
       [this](auto& c) { startRecording(c, kAlice); },
       true,
       false,
       "REC",
       {},
       true},
      {"own request refused",
       false,
       [this](auto& c) {
         // Goes through the same confirmed request as the first row, so the button is disabled
         // before the refusal has to enable it again.
         answer(1);
         bar->onSmartRecordApplyRecordingFromMyself();
         clock.runUntilIdle();
         // The refusal must be in the record before the bar is notified, as a notification alone
         // shows no toast.
         c->smartRecord.replyRecordingType = ZelkSmartRecord::ReplyRecordingType::refuse;
         bar->onSmartRecordRefusedRecord(true, kAlice);
       },
       false,
       true,
       std::nullopt,
       {"The host has rejected your smart record request"},
       false},
      {"stopped by another",
       false,
       [this](auto& c) {
         // The expected toasts hold just the stop notice: a start by someone else shows the
         // privacy notice and no toast.
         startRecording(c, kAlice);
         stopRecording(c, kAlice);
       },
       false,
       true,
       "Record",
       {"The host stopped the meeting record"},
       false},
      {"own recording stopped",
       true,
       [this](auto& c) {
         // Both steps belong to the row, so its toast list holds the start notice followed by the
         // stop notice.
         startRecording(c, kSelf);
         stopRecording(c, kSelf);
       },
       false,
       true,
       "Record",
       {"Smart recording on. 「AI Insights」 activated", "Smart recording off. 「AI Insights」 closed"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = current(ConfClientStatus::onGoing, c.selfHost);
    // One bar serves all the rows. It is put back to an idle, enabled button so that a row cannot
    // pass on what the row before left behind.
    bar->setRecordTitle(std::nullopt);
    bar->setRecordEnable(true);
    bar->setRecordState(false);
    bar->setRecordPrivacyState(nullptr);
    host.clearSent();
    calls.clear();
    c.act(conference);
    clock.runUntilIdle();
    EXPECT_EQ(bar->recordState(), c.state);
    EXPECT_EQ(bar->recordEnable(), c.enable);
    EXPECT_EQ(bar->recordTitle(), c.title);
    EXPECT_EQ(toastTexts(), c.toasts);
    EXPECT_EQ(bar->recordPrivacyState()->show, c.privacyShown);
  }
}

// A recording the user starts takes AI minutes along: starting and stopping call the service once
// each and send the host one status command each.
TEST_F(ToolBarSmartRecordTest, OwnRecordingSwitchesAigcAndTellsTheHost) {
  auto conference = current(ConfClientStatus::onGoing, true);
  startRecording(conference, kSelf);
  stopRecording(conference, kSelf);
  EXPECT_EQ(calls, (std::vector<std::string>{"startAigc", "stopAigc"}));
  EXPECT_EQ(hostCommands("aigc_status_changed").size(), 2u);
  // A recording the meeting started by itself leaves AI minutes alone and
  // names the automatic start in its notice.
  calls.clear();
  // Both the flag and the automatic AI state are set before the start, so the same starter as
  // above now causes no startAigc call.
  conference->smartRecord.autoStarted = true;
  conference->smartRecord.autoAIRecord = MultimediaAutoAIRecord::started;
  conference->smartRecord.showCaptions = true;
  // Put up beforehand to show that the automatic start does not take it down.
  window->recordBar = true;
  startRecording(conference, kSelf);
  EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);
  EXPECT_EQ(bar->recordPrivacyState()->tip, "Meeting automatically started smart recording");
  EXPECT_TRUE(window->recordBar);
}

TEST_F(ToolBarSmartRecordTest, AnotherMembersRecordingSwitchesHiddenCaptionsOff) {
  current(ConfClientStatus::onGoing, false);
  // Works on the conference that current has just made the running one. Its captions were not
  // turned on, so the start adds a "captions off" call.
  startRecording(service().currentConf, kAlice);
  EXPECT_EQ(calls, (std::vector<std::string>{"captions off"}));
  EXPECT_EQ(bar->recordPrivacyState()->tip, "Host enabled smart recording");
}

// Applications that arrive while the dialog is open join the one already being asked, and a single
// answer settles them all.
TEST_F(ToolBarSmartRecordTest, OneDialogAnswersEveryApplicant) {
  auto conference = current(ConfClientStatus::onGoing, true);
  // Bob applies while Alice's dialog is showing. The "No" then refuses both in order of arrival,
  // which gives "refuse 10002,10003" from one dialog.
  answer(0, [&] { bar->onSmartRecordApplyRecordingFromOthers(kBob, false); });
  bar->onSmartRecordApplyRecordingFromOthers(kAlice, false);
  clock.runUntilIdle();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["content"],
            "Alice applies to open the smart record, do you agree to open it?");
  EXPECT_EQ(dialogs[0]["buttons"], (Json::array({"No", "Yes"})));
  EXPECT_EQ(calls, (std::vector<std::string>{"refuse 10002,10003"}));
  EXPECT_TRUE(conference->smartRecord.applicantUids.empty());
  EXPECT_FALSE(bar->smartRecordDialogShowing());

  // Closed without a button: refused as well; "Yes" accepts.
  calls.clear();
  // Closing counts as a refusal, so the applicant still gets a reply.
  answer(-1);
  bar->onSmartRecordApplyRecordingFromOthers(kAlice, false);
  clock.runUntilIdle();
  answer(1);
  bar->onSmartRecordApplyRecordingFromOthers(kBob, false);
  clock.runUntilIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"refuse 10002", "accept"}));
  // Nothing is asked while a recording runs.
  conference->smartRecord.isRecording = true;
  bar->onSmartRecordApplyRecordingFromOthers(kAlice, false);
  clock.runUntilIdle();
  // The dialogs are not cleared in this test: one from the first part and two from the second make
  // 3, and the application during the recording adds none.
  EXPECT_EQ(dialogs.size(), 3u);
}

// A directory whose cache lacks Carol: she is found only by asking, and the
// answer comes a little later, as the host's does.
class AskingDirectory : public InMemoryUserDirectory {
 public:
  explicit AskingDirectory(engine::testing::VirtualScheduler& clock) : clock_(clock) {}
  // Notes the request and answers 10 ms later on the virtual clock, naming each uid Carol. The ids
  // and the callback are captured by copy because the call has long returned when the timer fires.
  void userWithUidList(const std::vector<int64_t>& uids,
                       std::function<void(std::vector<User>)> done) override {
    asked.push_back(uids);
    clock_.singleShot(10, [uids, done] {
      std::vector<User> out;
      for (int64_t uid : uids) {
        User user;
        user.imid = uid;
        user.displayName = "Carol";
        out.push_back(user);
      }
      done(std::move(out));
    });
  }
  // One entry per call, so a repeated lookup of the same uid shows up as a second entry.
  std::vector<std::vector<int64_t>> asked;

 private:
  // Held by reference, so the scheduler must outlive the directory.
  engine::testing::VirtualScheduler& clock_;
};

// The dialog and the toast both need a name the directory has to be asked for, so neither can
// appear until the answer arrives.
TEST_F(ToolBarSmartRecordTest, AnAskerOrRefuserOutsideTheCacheIsLookedUp) {
  constexpr int64_t kCarol = 10009;
  AskingDirectory asking(clock);
  // The signed-in user is carried over, so the bar still knows who it is acting for.
  asking.current_ = directory.current_;
  MeetingUserDirectory::setCurrent(&asking);
  auto conference = current(ConfClientStatus::onGoing, true);
  answer(0);
  bar->onSmartRecordApplyRecordingFromOthers(kCarol, false);
  clock.runUntilIdle();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["content"],
            "Carol applies to open the smart record, do you agree to open it?");
  conference->smartRecord.replyRecordingType = ZelkSmartRecord::ReplyRecordingType::refuse;
  bar->onSmartRecordRefusedRecord(true, kCarol);
  clock.runUntilIdle();
  EXPECT_EQ(toastTexts(),
            (std::vector<std::string>{"Carol has rejected the smart record request"}));
  // Two lookups, one for the applicant and one for the refuser.
  EXPECT_EQ(asking.asked, (std::vector<std::vector<int64_t>>{{kCarol}, {kCarol}}));
  // The asking directory is a local object, so the fixture's one has to be put back before it goes
  // out of scope.
  MeetingUserDirectory::setCurrent(&directory);
}

// Bob's AI-minutes request arrives while Alice's recording dialog is open and has to wait. What
// becomes of it depends on how that dialog ends.
TEST_F(ToolBarSmartRecordTest, AWaitingAskDialogOpensOnlyAfterANo) {
  struct Case {
    const char* name;
    // The button for the recording dialog: 0 for "No", 1 for "Yes", -1 for closed.
    int64_t recordAnswer;
    size_t dialogs;
    // How many requests are still waiting at the end. Closing leaves 1, as the request is neither
    // shown nor dropped.
    size_t pending;
  };
  // The AI-minutes request meets the recording dialog: "No" opens its dialog
  // next; closing refuses without opening it; "Yes" starts the host's own
  // recording, which starts AI minutes and drops the request.
  const std::vector<Case> cases = {{"no", 0, 2, 0}, {"closed", -1, 1, 1}, {"yes", 1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = current(ConfClientStatus::onGoing, true);
    // What the case before left waiting is not this case's.
    bar->_clearAigcRequest();
    dialogs.clear();
    calls.clear();
    // The callback runs with the recording dialog still open, so the request must be queued rather
    // than shown.
    answer(c.recordAnswer, [&] {
      bar->onShowAskAigcDialog("Bob");
      EXPECT_EQ(bar->pendingRequests().size(), 1u);
    });
    // Meant for a second dialog, which opens only after "No"; the other two rows leave this answer
    // unused.
    answer(1);
    bar->onSmartRecordApplyRecordingFromOthers(kAlice, false);
    clock.runUntilIdle();
    // "Yes" merely accepts the application. The recording itself has to be reported to the bar,
    // and that report is what drops the waiting request.
    if (c.recordAnswer == 1) startRecording(conference, kSelf);
    ASSERT_EQ(dialogs.size(), c.dialogs);
    if (c.dialogs == 2) {
      EXPECT_EQ(dialogs[1]["content"], "Bob requests to activate 「AI Insights」\nAgree?");
      EXPECT_EQ(calls.back(), "replyAigc yes");
    }
    EXPECT_EQ(bar->pendingRequests().size(), c.pending);
    // Removes an answer that no dialog took, which the next row's first dialog would otherwise
    // receive.
    script.clear();
  }
}

// The reverse order: here the recording request is the one that waits behind the AI-minutes
// dialog.
TEST_F(ToolBarSmartRecordTest, RecordingRequestDuringAnAskDialog) {
  auto conference = current(ConfClientStatus::onGoing, true);
  // Shown once the ask dialog closes...
  answer(-1, [&] { bar->onSmartRecordApplyRecordingFromOthers(kAlice, false); });
  // Answers the second dialog. The closed first one gives "replyAigc no", and this "No" gives
  // "refuse 10002".
  answer(0);
  bar->onShowAskAigcDialog("Bob");
  clock.runUntilIdle();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(calls, (std::vector<std::string>{"replyAigc no", "refuse 10002"}));
  // ...and not at all when a recording started meanwhile.
  dialogs.clear();
  answer(1, [&] {
    bar->onSmartRecordApplyRecordingFromOthers(kAlice, false);
    // Only the record changes here and the bar is not notified, so the waiting request is skipped
    // but stays in the list, as the count of 1 below shows.
    conference->smartRecord.isRecording = true;
  });
  bar->onShowAskAigcDialog("Bob");
  clock.runUntilIdle();
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(bar->pendingRequests().size(), 1u);
}

// After a "No" the waiting request would normally open its dialog, as the table above shows. The
// user's own recording, begun while the first dialog is open, removes it instead.
TEST_F(ToolBarSmartRecordTest, OwnRecordingDropsWaitingAigcRequests) {
  auto conference = current(ConfClientStatus::onGoing, true);
  answer(0, [&] {
    bar->onShowAskAigcDialog("Bob");
    conference->smartRecord.isRecording = true;
    conference->smartRecord.recordOperatorUid = kSelf;
    // This notification is what empties the list; setting the record alone would leave the request
    // waiting.
    bar->onSmartRecordStatusChanged(kSelf);
  });
  bar->onSmartRecordApplyRecordingFromOthers(kAlice, false);
  clock.runUntilIdle();
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(bar->pendingRequests().empty());
}

// Stopping asks a cohost first and does nothing for a plain participant.
TEST_F(ToolBarSmartRecordTest, StopAndOwnRequestDialogs) {
  auto conference = current(ConfClientStatus::onGoing, false);
  bar->onSmartRecordApplyStopRecording();  // a participant is not asked
  clock.runUntilIdle();
  EXPECT_TRUE(dialogs.empty());
  conference->currentMember()->isCohost = true;
  // Closing the dialog must not stop the recording. Of the two dialogs just the "Yes" leads to a
  // call, hence the single stopRecording.
  answer(-1);
  bar->onSmartRecordApplyStopRecording();
  clock.runUntilIdle();
  answer(1);
  bar->onSmartRecordApplyStopRecording();
  clock.runUntilIdle();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0]["content"], "Are you sure to stop smart recording？");
  EXPECT_EQ(calls, (std::vector<std::string>{"stopRecording"}));
  EXPECT_EQ(reportsOf("20002.1.1").size(), 1u);

  // Declining one's own request must undo its pending state, or the button would stay disabled
  // with no reply to come.
  answer(0);
  bar->onSmartRecordApplyRecordingFromMyself();
  clock.runUntilIdle();
  EXPECT_FALSE(conference->smartRecord.isRequesting);
  EXPECT_TRUE(bar->recordEnable());
}

// Follows the summary from being made to ready, then through items that leave the guide alone,
// change it or make it fail.
TEST_F(ToolBarSmartRecordTest, JoinMidWaySummary) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->bookingInfo.appointmentId = 1;
  conference->bookingInfo.id = 2;
  auto list = minutes();
  ASSERT_TRUE(list);
  // Still being made: kept and passed on, no guide.
  bar->onJoinMidWayStatusChanged(Json{{"status", 0}, {"aigcNo", "7"}}, false);
  clock.runUntilIdle();
  EXPECT_EQ(hostMessages("conf_notify_note_joinmidway_change").back()["aigcNo"], "7");
  EXPECT_FALSE(bar->confJoinMidWayGuide());
  EXPECT_EQ(bar->joinMidWayNoteParams()["aigcNo"], "7");
  EXPECT_TRUE(logged("中途入会生成前文内容状态变化status= 0"));

  // One ready summary and the guide texts it should give. A null recent list leaves the field out
  // of the item altogether.
  struct Case {
    Json recent;
    Json related;
    std::string tip;
    std::optional<std::string> names;
  };
  // Two recent topics give "2 other topics" and one gives the singular. The names are joined with
  // "、", and an empty user list gives no names rather than an empty text.
  const std::vector<Case> cases = {
      {Json::array({{{"topic", "a"}}, {{"topic", "b"}}}),
       Json::array({{{"name", "A"}}, {{"name", "B"}}}), "2 other topics", "A、B"},
      {Json::array({{{"topic", "a"}}}), Json::array({{{"name", "A"}}}), "1 other topic", "A"},
      {Json(), Json::array(), "0 other topics", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tip);
    // Of the current topics the last one counts, so the guide must name "now" and not "old".
    Json item{{"type", "midwaySummary"},
              {"status", 1},
              {"isLatest", true},
              {"currentTopics", Json::array({{{"topic", "old"}}, {{"topic", "now"}}})}};
    if (!c.recent.is_null()) item["recentTopics"] = c.recent;
    item["relatedUserList"] = c.related;
    // The item of another type in front has to be passed over before the summary is found.
    list->aigcContentList = contentItems({Json{{"type", "topic"}}, item});
    // Lowered again so that the check at the end of the round proves this round raised it.
    bar->setNoteGuidePending(false);
    bar->onJoinMidWayStatusChanged(Json{{"status", 1}}, true);
    // Running until idle would carry the clock through pending timers and could use up the guide's
    // time. The flush leaves that timer counting for the checks after the loop.
    clock.flush();
    ASSERT_TRUE(bar->confJoinMidWayGuide());
    EXPECT_EQ(bar->confJoinMidWayGuide()->topic, "now");
    EXPECT_EQ(bar->confJoinMidWayGuide()->recentText, c.tip);
    EXPECT_EQ(bar->confJoinMidWayGuide()->userNames, c.names);
    EXPECT_TRUE(bar->noteGuidePending());
  }
  // The guide's time runs 300 s from the last ready summary.
  ASSERT_NE(bar->joinMidWayTimer(), 0u);
  // 299,999 ms leaves the timer running; one more makes 300,000 and sets its id back to 0.
  clock.advance(299999);
  EXPECT_NE(bar->joinMidWayTimer(), 0u);
  clock.advance(1);
  EXPECT_EQ(bar->joinMidWayTimer(), 0u);
  // An item not yet ready ends the scan and leaves the guide.
  const auto guide = bar->confJoinMidWayGuide();
  list->aigcContentList = contentItems({Json{{"type", "midwaySummary"}, {"status", 0}, {"isLatest", true}}});
  // The event says ready, but the item in the list still has status 0, and the item decides.
  bar->onJoinMidWayStatusChanged(Json{{"status", 1}}, false);
  // The guide is still held after its timer has run out, and its contents are unchanged.
  EXPECT_TRUE(bar->confJoinMidWayGuide()->sameAs(*guide));
  // So does one that is not the latest; one that does not say is read on,
  // and a last topic without its text names none.
  list->aigcContentList =
      contentItems({Json{{"type", "midwaySummary"}, {"status", 1}, {"isLatest", false}}});
  bar->onJoinMidWayStatusChanged(Json{{"status", 1}}, false);
  EXPECT_TRUE(bar->confJoinMidWayGuide()->sameAs(*guide));
  // Without isLatest the item is accepted. Its only topic carries a summary and no topic text, so
  // the guide is replaced by one that names just the user.
  list->aigcContentList = contentItems({Json{{"type", "midwaySummary"},
                                             {"status", 1},
                                             {"currentTopics", Json::array({{{"summary", "s"}}})},
                                             {"relatedUserList", Json::array({{{"name", "C"}}})}}});
  bar->onJoinMidWayStatusChanged(Json{{"status", 1}}, false);
  ASSERT_TRUE(bar->confJoinMidWayGuide());
  EXPECT_EQ(bar->confJoinMidWayGuide()->topic, std::nullopt);
  EXPECT_EQ(bar->confJoinMidWayGuide()->userNames, "C");
  // A topic entry that is no map, a topic or a name that is no text fail the
  // guide, which the service's caller reports; the status is not taken.
  const Json broken[] = {
      {{"currentTopics", Json::array({"now"})}},
      {{"currentTopics", Json::array({{{"topic", 5}}})}},
      {{"relatedUserList", Json::array({{{"name", "A"}}, "B"})}},
      {{"relatedUserList", Json::array({{{"name", "A"}}, {{"uid", "2"}}})}},
      {{"relatedUserList", Json::array({{{"name", 7}}})}},
  };
  // Each entry spoils one field of an otherwise ready summary, which update merges into the item.
  for (const Json& fields : broken) {
    SCOPED_TRACE(fields.dump());
    Json item{{"type", "midwaySummary"}, {"status", 1}, {"isLatest", true}};
    item.update(fields);
    list->aigcContentList = contentItems({item});
    EXPECT_THROW(bar->onJoinMidWayStatusChanged(Json{{"status", 1}, {"aigcNo", "x"}}, false),
                 MeetingTypeError);
    // The params are stored only once the guide has been built, so the "x" of a failed event must
    // not appear. A missing key reads as null, which also differs from "x".
    EXPECT_NE(bar->joinMidWayNoteParams().value("aigcNo", Json()), "x");
  }
  // Disposing empties the stored params.
  bar->dispose();
  EXPECT_EQ(bar->joinMidWayNoteParams(), Json::object());
}

// Covers short handlers that touch the red dot, the share state and the panel selection.
TEST_F(ToolBarSmartRecordTest, SmallEvents) {
  auto conference = current(ConfClientStatus::onGoing);
  // Unread messages raise no red dot while the chat is open. With it closed, 3 raises the dot and
  // 0 clears it.
  window->chatShown = true;
  bar->onUnreadMsgCountChanged(3);
  EXPECT_FALSE(bar->showChatRedDot());
  window->chatShown = false;
  bar->onUnreadMsgCountChanged(3);
  EXPECT_TRUE(bar->showChatRedDot());
  bar->onUnreadMsgCountChanged(0);
  EXPECT_FALSE(bar->showChatRedDot());

  conference->shareData.shareMember = conference->currentMember();
  // One notification for each of the two share handlers; the sharer itself is read from the
  // conference.
  notified = 0;
  bar->contentScreenShareStateChanged(MultimediaStatusSelfAction::unknown, kSelf);
  bar->contentLumShareStateChanged(MultimediaStatusSelfAction::unknown, kSelf);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(bar->shareMember(), conference->currentMember());

  notified = 0;
  // Two calls must add up to one notification, so listeners are not told of a set that changes
  // nothing.
  bar->setShowedHrSpacePrivacy(false);
  bar->setShowedHrSpacePrivacy(true);
  EXPECT_TRUE(bar->showedHrSpacePrivacy());
  EXPECT_EQ(notified, 1);

  bar->setSelectNote(true);
  notified = 0;
  // Moves the selection from the notes to the member list and sends 1 for the panel, without
  // notifying the listeners.
  bar->changeRightPanelSeletedIndex();
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(bar->selectMember());
  EXPECT_FALSE(bar->selectNote());
  EXPECT_EQ(layoutSwitches().back(), (Json{{"rightPanelSel", 1}}));
}

// What matters is who shares, not who records: Alice starts and stops the recording in both
// halves, and the stream moves only once the user is the sharer.
TEST_F(ToolBarSmartRecordTest, OwnKnowledgeShareStreamFollowsTheRecording) {
  auto conference = current(ConfClientStatus::onGoing, true);
  conference->shareData.shareType = ZelkMeetingShareType::lumShare;
  conference->shareData.shareMember = conference->getMemberById(kAlice);
  startRecording(conference, kAlice);
  stopRecording(conference, kAlice);
  // Neither counter can go below zero, so a sum of 0 shows that both are untouched.
  EXPECT_EQ(window->lumShareStreamStarts + window->lumShareStreamStops, 0);
  conference->shareData.shareMember = conference->currentMember();
  startRecording(conference, kAlice);
  stopRecording(conference, kAlice);
  EXPECT_EQ(window->lumShareStreamStarts, 1);
  EXPECT_EQ(window->lumShareStreamStops, 1);
}

// A manager reads the refuser's name, whereas the applicant in the button table is told that the
// host refused.
TEST_F(ToolBarSmartRecordTest, RefusalToastNamesTheRefuserForAManager) {
  auto conference = current(ConfClientStatus::onGoing, true);
  conference->smartRecord.replyRecordingType = ZelkSmartRecord::ReplyRecordingType::refuse;
  bar->onSmartRecordRefusedRecord(true, kBob);
  // Only a refusal the record holds is told.
  conference->smartRecord.replyRecordingType = ZelkSmartRecord::ReplyRecordingType::accept;
  bar->onSmartRecordRefusedRecord(true, kBob);
  clock.runUntilIdle();
  // Two notifications, one toast: the second finds "accept" in the record and stays silent. The
  // first keeps its toast although the record changed before the clock ran.
  EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Bob has rejected the smart record request"}));
}

// Nothing is stored before the question is asked, so the guide is due. The helper runs the clock
// until the task has its answer.
TEST_F(ToolBarSmartRecordTest, CodeReviewGuideIsDueUntilStored) {
  EXPECT_TRUE(engine::testing::awaitTask(
      clock, ConfToolBarStateChangeNotifier::getCodeReviewGuideNeedShow()));
}

}  // namespace
}  // namespace toolbar_testing
