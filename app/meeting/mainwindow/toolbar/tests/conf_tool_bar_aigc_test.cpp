/*
 * Drives the tool bar's AI minutes through a fixture and checks what comes out of it: dialogs,
 * service calls, toasts, reports, logs and messages to the host. A test makes a conference
 * current, queues dialog answers before the action that opens the dialog, acts on the bar and runs
 * the clock until idle, because much of the bar's work is detached and finishes only then. The
 * fixture's records grow during a test, so loops that compare them whole clear them first. The bar
 * and the service's content list also keep their state from one step to the next, and several
 * checks build on what an earlier step left behind.
 */
#include <gtest/gtest.h>

#include "app/meeting/mainwindow/toolbar/tests/minutes_fixture.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "platform/engine/uncaught_errors.h"

namespace toolbar_testing {
namespace {

// The minutes' items as the service holds them, from their JSON forms.
AigcContentList contentItems(std::vector<Json> items) {
  // A form the service turns into null is skipped, so the result can be shorter than the input and
  // positions need not match.
  AigcContentList out;
  // Taken by value because a key may be added to it; the caller's items stay as written.
  for (Json item : items) {
    if (!item.contains("deleted")) item["deleted"] = false;
    if (auto content = QeBMConfAIGCContentBase::getAigcItemByJson(item)) out.push_back(content);
  }
  return out;
}

class ToolBarAigcTest : public MinutesTest {
 protected:
  // Looks the service up again on each call. The pointer can be empty, so a test that keeps it
  // asserts on it before use.
  std::shared_ptr<ZelkMeetingAigcService> minutes() {
    return ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  }
  // The click handler is a task. Detaching it and running the clock to idle carries it past its
  // dialog to the end, so callers can check results right after this returns.
  void click() {
    engine::detach(bar->processAIGCEntryClick());
    clock.runUntilIdle();
  }
  // The booked meeting has its document, so the notes open at once.
  std::shared_ptr<Conference> booked(bool selfHost = false) {
    auto conference = current(ConfClientStatus::onGoing, selfHost);
    conference->bookingInfo.appointmentId = 1;
    conference->bookingInfo.id = 2;
    return conference;
  }
};

TEST_F(ToolBarAigcTest, EntryClickByRoleAndState) {
  // The three lists are compared whole and in order, so an empty one demands that nothing of that
  // kind happened.
  struct Case {
    const char* name;
    bool selfHost;
    bool cohost;
    bool encrypt;
    std::vector<std::string> titles;
    std::vector<std::string> calls;
    std::vector<std::string> toasts;
  };
  // Host and co-host start the minutes, anyone else asks for them. The encrypted row is a host,
  // who could otherwise start, so it shows that encryption outweighs the role: no dialog, no call,
  // one toast.
  const std::vector<Case> cases = {
      {"participant asks", false, false, false, {"Prompt"}, {"askAigc"}, {}},
      {"co-host starts", false, true, false, {"Enable「AI Insights」?"}, {"startAigc"}, {}},
      {"host starts", true, false, false, {"Enable「AI Insights」?"}, {"startAigc"}, {}},
      {"encrypted",
       true,
       false,
       true,
       {},
       {},
       {"Enhanced encrypted conference mode currently does not support 「AI Insights」 "
        "function"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = current(ConfClientStatus::onGoing, c.selfHost);
    conference->currentMember()->isCohost = c.cohost;
    conference->encrypt = c.encrypt;
    // Without clearing, the second row would also find the first row's title and call and fail the
    // exact comparison.
    host.clearSent();
    dialogs.clear();
    calls.clear();
    // Queued before the click, since the dialog takes its answer while the clock runs. 1 is the
    // index of the confirming button.
    answer(1);
    click();
    // The encrypted row opens no dialog and leaves its answer unused; dropped here, it cannot
    // answer a later one.
    script.clear();
    EXPECT_EQ(dialogTitles(), c.titles);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(toastTexts(), c.toasts);
    // The click is reported even when encryption turns it down. This has to be an ASSERT, as the
    // next check reads element 0.
    ASSERT_FALSE(reportsOf("12001.2.26").empty());
    EXPECT_EQ(reportsOf("12001.2.26")[0]["type"], "1");
  }
  // While on, the entry opens and closes the panel.
  current(ConfClientStatus::onGoing);
  // Set directly on the bar, so the panel is still closed when the first click comes and the two
  // clicks show it, then hide it.
  bar->setAigcState(AIGCButtonState::on);
  dialogs.clear();
  click();
  EXPECT_TRUE(bar->showAigcBar());
  click();
  EXPECT_FALSE(bar->showAigcBar());
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(ToolBarAigcTest, ASecondAskerMeetsTheOpenDialogAndClosingRefuses) {
  current(ConfClientStatus::onGoing, true);
  // Bob asks while Alice's dialog is open: the one answer serves both.
  answer(-1, [&] {
    // Runs while Alice's dialog is up. Bob's request is not queued either, so no dialog of his own
    // follows once hers closes.
    bar->onShowAskAigcDialog("Bob");
    EXPECT_FALSE(bar->aigcAskDialogIdle());
    EXPECT_TRUE(bar->pendingRequests().empty());
  });
  // Not used by Alice's dialog, which takes the -1 queued first. It waits for Bob's second request
  // below and is the "Yes" there.
  answer(1);
  bar->onShowAskAigcDialog("Alice");
  clock.runUntilIdle();
  EXPECT_EQ(dialogTexts(),
            (std::vector<std::string>{"Alice requests to activate 「AI Insights」\nAgree?"}));
  EXPECT_EQ(dialogs[0]["buttons"], (Json::array({"No", "Yes"})));
  EXPECT_EQ(dialogs[0]["title"], "Remind");
  // -1 stands for a dialog closed without a button, and that counts as a refusal. One reply goes
  // out although two people asked.
  EXPECT_EQ(calls, (std::vector<std::string>{"replyAigc no"}));
  EXPECT_TRUE(bar->aigcAskDialogIdle());
  EXPECT_TRUE(bar->pendingRequests().empty());
  // The next request finds the dialog closed again; "Yes" agrees.
  bar->onShowAskAigcDialog("Bob");
  clock.runUntilIdle();
  // Nothing was cleared in between, so these are totals: three requests, two dialogs, two replies.
  EXPECT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(calls, (std::vector<std::string>{"replyAigc no", "replyAigc yes"}));

  // A participant is never asked.
  auto conference = current(ConfClientStatus::onGoing, false);
  dialogs.clear();
  bar->onShowAskAigcDialog("Bob");
  clock.runUntilIdle();
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(bar->pendingRequests().empty());
}

TEST_F(ToolBarAigcTest, StatusChanges) {
  // bySelf and uid are the arguments of the status call, screenShare is the window's style before
  // it, animation and toasts are what must follow.
  struct Case {
    const char* name;
    ConferenceAigcStatus status;
    bool bySelf;
    int64_t uid;
    bool screenShare;
    AIGCAnimation animation;
    std::vector<std::string> toasts;
  };
  // The name in a toast is looked up by uid: kAlice gives "Member 10002". The user's own change
  // has a text without a name. Uid 999 belongs to no member, so its row gets no toast, yet the
  // state still changes. While sharing, no closing animation is started.
  const std::vector<Case> cases = {
      {"opened by the user",
       ConferenceAigcStatus::opened,
       true,
       kSelf,
       false,
       AIGCAnimation::start,
       {"「AI Insights」 Enabled"}},
      {"opened by Alice",
       ConferenceAigcStatus::opened,
       false,
       kAlice,
       false,
       AIGCAnimation::start,
       {"Member 10002 has activated 「AI Insights」"}},
      {"closed by Alice",
       ConferenceAigcStatus::closed,
       false,
       kAlice,
       false,
       AIGCAnimation::stop,
       {"Member 10002 has closed 「AI Insights」"}},
      {"closed by the user while sharing",
       ConferenceAigcStatus::closed,
       true,
       kSelf,
       true,
       AIGCAnimation::none,
       {"「AI Insights」 Exited"}},
      {"closed by an unknown member",
       ConferenceAigcStatus::closed,
       false,
       999,
       false,
       AIGCAnimation::stop,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = current(ConfClientStatus::onGoing);
    conference->aigcStatus = c.status;
    window->screenShare = c.screenShare;
    // Both start values matter. From none, a row expecting none proves that no animation was set;
    // from a shown guide, opening must hide it and closing must leave it.
    bar->setAigcAnimation(AIGCAnimation::none);
    bar->setShowAigcGuide(true);
    host.clearSent();
    calls.clear();
    bar->onAigcStatusChanged(c.bySelf, c.uid);
    clock.runUntilIdle();
    // Button state, panel and guide follow the status alone, whoever changed it.
    const bool opened = c.status == ConferenceAigcStatus::opened;
    EXPECT_EQ(bar->aigcAnimation(), c.animation);
    EXPECT_EQ(bar->aigcState(), opened ? AIGCButtonState::on : AIGCButtonState::off);
    EXPECT_EQ(bar->showAigcBar(), opened);
    EXPECT_EQ(bar->showAigcGuide(), !opened);
    EXPECT_EQ(toastTexts(), c.toasts);
    // The host gets exactly one message per change; clearing above makes the count belong to this
    // row.
    const auto sync = hostCommands("aigc_status_changed");
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_EQ(sync[0]["conf_info"]["cid"], conference->cid);
    // In the screen-share style the panel lives in its own window, which has to be closed too.
    if (c.screenShare) EXPECT_EQ(calls, (std::vector<std::string>{"closeAigcWindow"}));
  }
  // Without a running conference only a warning.
  current(ConfClientStatus::incoming)->aigcStatus = ConferenceAigcStatus::opened;
  // Set explicitly so the check does not depend on which row ran last. An incoming conference
  // counts as no current one, although its status says opened.
  bar->setAigcState(AIGCButtonState::off);
  bar->onAigcStatusChanged(true, kSelf);
  EXPECT_EQ(bar->aigcState(), AIGCButtonState::off);
  EXPECT_TRUE(logged("onAigcStatusChanged currentConf is null"));
}

TEST_F(ToolBarAigcTest, AgreeRefuseAndStop) {
  auto conference = current(ConfClientStatus::onGoing);
  bar->onAdminAgreeAigc(conference->getMemberById(kAlice));
  // State and panel change within the call, before the clock runs; the toast is read after it.
  EXPECT_EQ(bar->aigcState(), AIGCButtonState::on);
  EXPECT_TRUE(bar->showAigcBar());
  // A refusal reaches only the asker.
  conference->aigcAskUid = kBob;
  bar->onAdminRefuseAigc(conference->getMemberById(kAlice));
  conference->aigcAskUid = kSelf;
  bar->onAdminRefuseAigc(conference->getMemberById(kAlice));
  bar->onAdminRefuseAigc(conference->getMemberById(kAlice));
  clock.runUntilIdle();
  EXPECT_EQ(toastTexts(),
            (std::vector<std::string>{"Member 10002 has activated 「AI Insights」",
                                      "Host Member 10002 declined your application"}));
  EXPECT_FALSE(conference->aigcAskUid);

  // Stopping asks for confirmation first. Answer 0 declines, so the state stays on and the service
  // is not called; the single stopAigc below comes from the second attempt.
  answer(0);
  engine::detach(bar->stopAigcSilently());
  clock.runUntilIdle();
  EXPECT_EQ(bar->aigcState(), AIGCButtonState::on);
  answer(1);
  engine::detach(bar->stopAigcSilently());
  clock.runUntilIdle();
  EXPECT_EQ(bar->aigcState(), AIGCButtonState::off);
  EXPECT_FALSE(bar->showAigcBar());
  EXPECT_EQ(calls, (std::vector<std::string>{"stopAigc"}));
  EXPECT_EQ(reportsOf("12001.2.26").back()["type"], "2");
}

TEST_F(ToolBarAigcTest, InsightGuideFromTheNewestTodoOrPoint) {
  auto conference = current(ConfClientStatus::onGoing);
  auto list = minutes();
  ASSERT_TRUE(list);
  const Json todo{{"type", "todo"}, {"content", "send the plan"}};
  const Json deletedTodo{{"type", "todo"}, {"content", "gone"}, {"deleted", true}};
  const Json topic{{"type", "topic"}, {"content", "roadmap"}};
  const Json boss{{"type", "point"}, {"uid", kAlice}, {"is_boss", true}, {"content", "ship"}};
  const Json follower{{"type", "point"}, {"uid", 999}, {"is_follower", true}};
  struct Case {
    std::vector<Json> items;
    ConfSubtitleType type;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {{todo, topic, deletedTodo}, ConfSubtitleType::confAIGCInsightTODO, "At me：send the plan"},
      {{todo, boss, topic}, ConfSubtitleType::confAIGCInsightBoss, "Member 10002：ship"},
      {{follower}, ConfSubtitleType::confAIGCInsightFollower, "："},
      // Only topics: the guide stays as it was.
      {{topic, topic}, ConfSubtitleType::confAIGCInsightFollower, "："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or(""));
    // The service holds parsed records while the call passes the JSON forms; both come from the
    // same items so they agree.
    list->aigcContentList = contentItems(c.items);
    bar->onAigcListChanged(c.items, false, true);
    EXPECT_EQ(bar->confAIInsightGuide().type, c.type);
    EXPECT_EQ(bar->confAIInsightGuide().text, c.text);
  }
  EXPECT_TRUE(bar->noteGuidePending());
  // Four list changes, three of them setting a guide, leave one report of this kind.
  EXPECT_EQ(reportsOf("12001.2.23").size(), 1u);
  // Once the user closed a guide, only the "New" badge.
  bar->setInsightGuideClosed();
  list->aigcContentList = contentItems({todo});
  bar->onAigcListChanged({todo}, true, false);
  EXPECT_EQ(bar->confAIInsightGuide().type, ConfSubtitleType::confAIGCInsightMini);
  // None in the screen-share style.
  window->screenShare = true;
  // Earlier calls left the flag true, so it is lowered by hand; otherwise the check could not show
  // that this call leaves it alone.
  bar->setNoteGuidePending(false);
  bar->onAigcListChanged({todo}, true, true);
  EXPECT_FALSE(bar->noteGuidePending());
  clock.runUntilIdle();
}

// The notes hear of the user's own screenshot as the service recorded it.
TEST_F(ToolBarAigcTest, OwnScreenshotTellsTheNotesItsTimeFileAndNumber) {
  // Three fields go on to the notes; fileId and fileMd5 are dropped. What is absent or unreadable
  // becomes an empty text, not a missing key: a file given as the text "/files/9" is no map, so
  // fileUrl is "".
  const struct {
    const char* what;
    Json record;
    Json told;
  } cases[] = {
      {"a recorded screenshot",
       Json{{"aigcScreenshotNo", "7"},
            {"screenshotTime", 1700000000123},
            {"file", {{"fileId", 51}, {"fileMd5", ""}, {"fileUrl", "/files/51"}}}},
       Json{
           {"screenshotTime", 1700000000123}, {"fileUrl", "/files/51"}, {"aigcScreenshotNo", "7"}}},
      {"no file yet", Json{{"aigcScreenshotNo", "8"}, {"screenshotTime", 5}},
       Json{{"screenshotTime", 5}, {"fileUrl", ""}, {"aigcScreenshotNo", "8"}}},
      {"a file without its URL", Json{{"screenshotTime", 6}, {"file", {{"fileId", 3}}}},
       Json{{"screenshotTime", 6}, {"fileUrl", ""}, {"aigcScreenshotNo", ""}}},
      {"a file that is no map", Json{{"screenshotTime", 9}, {"file", "/files/9"}},
       Json{{"screenshotTime", 9}, {"fileUrl", ""}, {"aigcScreenshotNo", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    booked();
    // The list holds number "7" in all rows, yet the second row must tell "8": the message is
    // built from the record passed to the call.
    minutes()->aigcContentList =
        contentItems({Json{{"type", "screenShot"}, {"aigcScreenshotNo", "7"}}});
    host.clearSent();
    bar->onScreenShotListChanged(false, {c.record}, true, true);
    clock.runUntilIdle();
    EXPECT_EQ(hostMessages("conf_notify_note_aigc_add"), (std::vector<Json>{c.told}));
  }
}

TEST_F(ToolBarAigcTest, OwnScreenshotOpensTheNotesWhereThereIsRoom) {
  for (bool small : {false, true}) {
    SCOPED_TRACE(small ? "small" : "normal");
    booked();
    window->small = small;
    // The normal round leaves the notes selected, so the flag is reset for the small round to
    // prove that it stays false.
    bar->setSelectNote(false);
    minutes()->aigcContentList =
        contentItems({Json{{"type", "screenShot"}, {"aigcScreenshotNo", "5"}}});
    host.clearSent();
    bar->onScreenShotListChanged(false, {Json{{"screenshotTime", 123}, {"aigcScreenshotNo", "5"}}},
                                 true, true);
    clock.runUntilIdle();
    const auto added = hostMessages("conf_notify_note_aigc_add");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0],
              (Json{{"screenshotTime", 123}, {"fileUrl", ""}, {"aigcScreenshotNo", "5"}}));
    const auto locate = hostMessages("conf_open_note_and_locate");
    ASSERT_EQ(locate.size(), 1u);
    // A small window has no room for the panel: the notes go to a window of their own and the
    // bar's selection stays off. In a normal one it is the other way round.
    EXPECT_EQ(locate[0]["openWindow"], small);
    // A screenshot is located by its number, which goes out as the id.
    EXPECT_EQ(locate[0]["aigcModel"], (Json{{"type", "screenShot"}, {"id", "5"}}));
    EXPECT_EQ(bar->selectNote(), !small);
  }
  // Someone else's screenshot only tells the notes, with no parameters at all.
  host.clearSent();
  bar->onScreenShotListChanged(false, {Json{{"screenshotTime", 1}}}, true, false);
  clock.runUntilIdle();
  // Read as raw messages, so that absent parameters can be told from an empty map.
  const auto told = host.sentMessages("conf_notify_note_aigc_add");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].params, std::nullopt);
  EXPECT_TRUE(hostMessages("conf_open_note_and_locate").empty());
}

TEST_F(ToolBarAigcTest, ScreenShareStyleUsesTheSeparateWindow) {
  current(ConfClientStatus::onGoing);
  window->screenShare = true;
  // The same command opens the separate window or the bar's panel depending on the style, and its
  // effect is there without running the clock.
  bar->toFrontCommand("expand_aigc", Value());
  EXPECT_TRUE(bar->aigcWindowShown());
  EXPECT_FALSE(bar->showAigcBar());
  bar->toFrontCommand("close_aigc", Value());
  EXPECT_FALSE(bar->aigcWindowShown());
  EXPECT_EQ(calls, (std::vector<std::string>{"showAigcWindow", "closeAigcWindow"}));
  EXPECT_EQ(reportsOf("12001.2.24").size(), 1u);
  window->screenShare = false;
  bar->toFrontCommand("expand_aigc", Value());
  EXPECT_TRUE(bar->showAigcBar());
}

TEST_F(ToolBarAigcTest, OtherWindowsOpenTheNotesAndTemplateAtAnItem) {
  booked();
  using channels::EncodableMap;
  // Keys that are numbers become texts, one level down as well; the item is
  // read from the map as the minutes' records read it.
  const Value todo(
      EncodableMap{{Value("type"), Value("todo")},
                   {Value("aigcId"), Value("a1")},
                   {Value("segmentId"), Value("s1")},
                   {Value("contentId"), Value(int64_t{12})},
                   {Value("content"), Value("Send the slides")},
                   {Value("deleted"), Value(false)},
                   {Value(int32_t{7}), Value("seven")},
                   {Value("extra"), Value(EncodableMap{{Value(int64_t{1}), Value(true)}})}});
  bar->toFrontCommand("open_note_window_and_locate", todo);
  clock.runUntilIdle();
  // Both documents are given the item's place: its locate descriptor.
  const auto notes = hostMessages("conf_open_note_and_locate");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]["openWindow"], true);
  EXPECT_EQ(
      notes[0]["aigcModel"],
      (Json{{"type", "todo"}, {"aigcId", "a1"}, {"segmentId", "s1"}, {"aigc_content_id", 12}}));

  // Selected beforehand so that opening the template in the bar visibly takes the panel away from
  // the notes.
  bar->setSelectNote(true);
  engine::detach(bar->openMeetingTemplateAndLocate(
      Json{{"type", "point"}, {"contentId", 5}, {"deleted", false}}));
  clock.runUntilIdle();
  bar->toFrontCommand("open_meeting_template_window_and_locate", todo);
  clock.runUntilIdle();
  const auto templates = hostMessages("conf_open_meeting_template_and_locate");
  ASSERT_EQ(templates.size(), 2u);
  // The direct call uses the bar's own panel, the command from another window opens a window.
  EXPECT_EQ(templates[0]["openWindow"], false);
  EXPECT_EQ(templates[0]["aigcModel"], (Json{{"type", "point"}, {"id", "5"}}));
  EXPECT_EQ(templates[1]["openWindow"], true);
  EXPECT_EQ(
      templates[1]["aigcModel"],
      (Json{{"type", "todo"}, {"aigcId", "a1"}, {"segmentId", "s1"}, {"aigc_content_id", 12}}));
  EXPECT_TRUE(bar->selectSummary());
  EXPECT_FALSE(bar->selectNote());
  EXPECT_EQ(reportsOf("12001.2.25").size(), 2u);

  // Nothing to open: logged, the host is not asked.
  struct Case {
    const char* command;
    Value params;
    const char* log;
  };
  // The maps carry "deleted" so that reading them succeeds and only the item is missing. A plain
  // text in place of a map also ends as a null item, not as null parameters.
  const std::vector<Case> cases = {
      {"open_note_window_and_locate", Value(), "openNoteWindowAndLocate params is null"},
      {"open_note_window_and_locate",
       Value(EncodableMap{{Value("type"), Value("nope")}, {Value("deleted"), Value(false)}}),
       "openNoteWindowAndLocate item is null"},
      {"open_note_window_and_locate",
       Value(EncodableMap{{Value("type"), Value("summary")}, {Value("deleted"), Value(false)}}),
       "openNoteWindowAndLocate item is null"},
      {"open_meeting_template_window_and_locate",
       Value(EncodableMap{{Value("type"), Value("summary")}, {Value("deleted"), Value(false)}}),
       "openMeetingTemplateWindowAndLocate item is null"},
      {"open_meeting_template_window_and_locate", Value("text"),
       "openMeetingTemplateWindowAndLocate item is null"},
      {"open_meeting_template_window_and_locate", Value(),
       "openMeetingTemplateWindowAndLocate params is null"},
  };
  // Cleared once before both loops, so the checks after them that no document was opened cover
  // each command in between.
  host.clearSent();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // Two rows expect the same line; without this the second would be satisfied by the first one's
    // log.
    logs.clear();
    bar->toFrontCommand(c.command, c.params);
    clock.runUntilIdle();
    EXPECT_TRUE(logged(c.log));
  }
  // A key that cannot become text, or a map the records cannot read, fails
  // the command: no "item is null" line, and the engine's report gets it.
  const struct {
    // In turn: a list used as a key, a missing "deleted", which reads as null, and a number where
    // content must be text.
    Value params;
    const char* error;
  } failures[] = {
      {Value(EncodableMap{{Value("type"), Value("todo")},
                          {Value(channels::EncodableList{}), Value("x")}}),
       "a map key is neither a text nor a number"},
      {Value(EncodableMap{{Value("type"), Value("todo")}}),
       "\"deleted\": expected boolean, got null"},
      {Value(EncodableMap{{Value("type"), Value("todo")},
                          {Value("content"), Value(int64_t{3})},
                          {Value("deleted"), Value(false)}}),
       "\"content\": expected text, got number"},
  };
  uncaught.clear();
  for (const auto& f : failures) {
    for (const char* command :
         {"open_note_window_and_locate", "open_meeting_template_window_and_locate"}) {
      SCOPED_TRACE(std::string(command) + ": " + f.error);
      // Compared with the size afterwards to prove exactly one new error per command; the ASSERT
      // also guards the call to back().
      const size_t before = uncaught.size();
      logs.clear();
      bar->toFrontCommand(command, f.params);
      clock.runUntilIdle();
      ASSERT_EQ(uncaught.size(), before + 1);
      EXPECT_EQ(uncaught.back(), f.error);
      EXPECT_FALSE(logged("item is null"));
    }
  }
  // The six errors, three maps for two commands, were expected and are taken off the list again.
  uncaught.clear();
  EXPECT_TRUE(hostMessages("conf_open_note_and_locate").empty());
  EXPECT_TRUE(hostMessages("conf_open_meeting_template_and_locate").empty());
  // Without an item to locate, null parameters are no obstacle: the template simply opens in a
  // window.
  bar->toFrontCommand("open_meeting_template_window", Value());
  clock.runUntilIdle();
  ASSERT_EQ(hostMessages("conf_open_meeting_template").size(), 1u);
  EXPECT_EQ(hostMessages("conf_open_meeting_template")[0]["openWindow"], true);
}

}  // namespace
}  // namespace toolbar_testing
