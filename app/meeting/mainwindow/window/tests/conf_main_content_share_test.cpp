// The content area's share flow in a meeting of the scenario world, with
// the real tool bar and the RTC stand-in answering as each case scripts it:
// the user's own share from request to end, another member taking over, the
// board start's answers, failures of the request, zoom and the more-share
// menu.
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/model/data/zelk_meeting_share_data.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/custom_loading_widget.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

using namespace window_testing;
using Action = MultimediaStatusSelfAction;

// Fixture for the share flow. Each test calls joinMeeting itself, then drives the content area and
// reads three traces: what the server heard (selfActions), what the host was told (hostMessages,
// dialogs) and what the RTC engine was asked (host.rtcCalls). The traces pile up until cleared, so
// a test clears them after its setup and before the step it measures.
class ConfMainContentShareTest : public MainWindowTest {
 protected:
  // The host's answers are set here, before any test body runs, so they are in place by the time a
  // test joins the meeting.
  ConfMainContentShareTest() {
    for (const char* event : {"multimedia_success", "update_share_status", "show_global_float_page",
                              "close_global_float_page", "event_show_native_dialog"})
      host.answerHostEvent(event, Value());
    // The more-share menu test adds this frame's origin (320, 140) to the button's position, so a
    // change here moves the coordinates expected there.
    host.answerHostEvent("get_view_frame_on_screen", Value(rect(QRectF(320, 140, 1280, 800))));
    host.answerHostEvent("getInputAudioDeviceInfo",
                         Value(channels::EncodableMap{{"deviceName", "Mic"}}));
    host.answerHostEvent("getOutputAudioDeviceInfo",
                         Value(channels::EncodableMap{{"deviceName", "Speaker"}}));
  }

  // Calls the handler directly instead of going through the event bus, so an exception from
  // reading the data reaches the test itself. Otherwise it returns once all pending work has run.
  // A test that needs the request still waiting must call onShareStartEvent without this helper.
  void start(const Json& data) {
    content->onShareStartEvent(data);
    clock.runUntilIdle();
  }
  // What the server heard of the user's own shares, in order.
  std::vector<std::string> selfActions() const {
    std::vector<std::string> out;
    for (const auto& s : sent)
      if (s.key == "multimedia:status" && s.head("self_action") != "<none>")
        out.push_back(s.head("self_action"));
    return out;
  }
  // The dumped text is compared as a whole, so a key that is missing, extra or in another place
  // fails the comparison.
  std::vector<std::string> hostMessages(const std::string& event) const {
    std::vector<std::string> out;
    for (const auto& m : messages(event)) out.push_back(m.dump());
    return out;
  }
  // Another member's client shares or stops.
  void remote(int64_t uid, const std::string& action) {
    world.reportStatus(kMeetingCid, uid, {{"self_action", action}});
    clock.runUntilIdle();
  }
  // Brings the user into a running screen share and does nothing when one is already up, because a
  // second start would be a re-targeting. The assertion leaves only this helper, and the calling
  // test goes on with the failure recorded.
  void reachSharing() {
    if (window->style() == ConfMainWndStyle::screenShare) return;
    start(Json{{"shareType", 0}, {"captureId", 3}});
    ASSERT_EQ(window->style(), ConfMainWndStyle::screenShare);
  }
  // Undoes what the case before may have left: a running share, a selector, or a scripted refusal
  // of the RTC engine. The table's cases share one meeting and rely on this between them.
  void reachIdle() {
    if (conf().shareData.shareMember) {
      run(content->handleShareAction(Action::cancel_share));
      clock.runUntilIdle();
    }
    // A fresh selector, so that a type expected by the next case cannot come from the last one.
    content->shareSelectorInfo = ShareSelectorInfo{};
    standin.setStartContentResult(0);
    ASSERT_NE(window->style(), ConfMainWndStyle::screenShare);
  }
  std::vector<std::string> dialogs() const {
    std::vector<std::string> out;
    for (const auto& m : messages("event_show_native_dialog")) out.push_back(m.dump());
    return out;
  }
};

// Each case starts from idle or from a running screen share, performs one act and is then checked
// against the server's, the engine's and the host's traces, the window style and the selector
// type.
TEST_F(ConfMainContentShareTest, TheOwnShareFlowTable) {
  joinMeeting();
  // The content service reports an own cancel twice: from the server's reply
  // and from its echo.
  const std::string kCancelled = R"({"action":"cancel_share"})";
  struct Case {
    const char* name;
    // True when a screen share with capture id 3 must be running before act is called.
    bool fromSharing;
    std::function<void()> act;
    // Empty means that the act sends no share request of the user's own, as when a running share
    // only changes its source or when another member takes over.
    std::vector<std::string> serverHears;
    std::vector<std::string> rtc;  // content calls of the RTC engine
    std::vector<std::string> success;
    ConfMainWndStyle style;
    ShareInfoType selector;
  };
  const std::vector<Case> cases = {
      {"start a screen",
       false,
       [&] {
         start(Json{{"shareType", 0}, {"captureId", 3}, {"shareAudio", true}});
       },
       {"share_screen"},
       {"videoStartContent"},
       {R"({"action":"share_screen","shareUid":10001})"},
       ConfMainWndStyle::screenShare,
       ShareInfoType::screen},
      {"the RTC engine refuses",
       false,
       [&] {
         // The server hears of the share before the engine refuses it, so the share has to be
         // withdrawn again: share_screen, then cancel_share. The host gets the cancellation only,
         // never a success for share_screen.
         standin.setStartContentResult(-1);
         start(Json{{"shareType", 1}, {"captureId", 5}});
       },
       {"share_screen", "cancel_share"},
       {"videoStartContent", "videoStopContent", "videoStopContent"},
       {kCancelled, kCancelled},
       ConfMainWndStyle::normal,
       ShareInfoType::none},
      {"the RTC engine gives no answer",
       false,
       [&] {
         // No answer counts as a refusal: the expected traces are the same as for -1.
         standin.setStartContentResult(std::nullopt);
         start(Json{{"shareType", 0}, {"captureId", 5}});
       },
       {"share_screen", "cancel_share"},
       {"videoStartContent", "videoStopContent", "videoStopContent"},
       {kCancelled, kCancelled},
       ConfMainWndStyle::normal,
       ShareInfoType::none},
      {"another window while sharing",
       true,
       [&] {
         // Re-targeting keeps the share alive. The engine swaps its source, the server hears
         // nothing, and the host's message carries reShare in place of the sharer's uid.
         start(Json{{"shareType", 1}, {"captureId", 9}});
       },
       {},
       {"videoChangeContentSource"},
       {R"({"action":"share_screen","reShare":true})"},
       ConfMainWndStyle::screenShare,
       ShareInfoType::application},
      {"pause",
       true,
       [&] {
         // An event with only this key pauses. The server is told, but the stream, the window
         // style and the selector stay as they were.
         start(Json{{"sharePause", true}});
       },
       {"pause_share"},
       {},
       {},
       ConfMainWndStyle::screenShare,
       ShareInfoType::screen},
      {"the shared application closed",
       true,
       [&] {
         // Draining the clock also passes the dialog's delay, which is why the check after the
         // table already finds one dialog.
         content->onShareAppCloseEvent();
         clock.runUntilIdle();
       },
       {"cancel_share"},
       {"videoStopContent", "videoStopContent"},
       {kCancelled, kCancelled},
       ConfMainWndStyle::normal,
       ShareInfoType::none},
      {"another member takes over",
       true,
       [&] { remote(kAlice, "share_screen"); },
       {},
       {"videoStopContent"},
       {},
       ConfMainWndStyle::normal,
       ShareInfoType::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reachIdle();
    if (c.fromSharing) reachSharing();
    // Cleared only after the starting state is reached; otherwise the share_screen and
    // videoStartContent of reachSharing would lead the lists of the cases that begin while
    // sharing.
    clearTraffic();
    host.rtcCalls.clear();
    c.act();
    EXPECT_EQ(selfActions(), c.serverHears);
    std::vector<std::string> rtc;
    // Picks the content stream's calls by a part of their name, so a case need not list the
    // engine's other calls.
    for (const auto& m : rtcMethods())
      if (m.find("Content") != std::string::npos) rtc.push_back(m);
    EXPECT_EQ(rtc, c.rtc);
    EXPECT_EQ(hostMessages("multimedia_success"), c.success);
    EXPECT_EQ(window->style(), c.style);
    EXPECT_EQ(content->shareSelectorInfo.type, c.selector);
    // The share button is usable again after every outcome in the table, whether success, refusal,
    // pause or end. A request that left it disabled would block the next share.
    EXPECT_TRUE(bar->shareEnable());
    if (std::string(c.name) == "start a screen") {
      EXPECT_TRUE(conf().shareAudio);
      EXPECT_TRUE(conf().shareAudioSelected);
      // An entry of rtcCalls is the method's name followed by its parameters as JSON. The
      // selector's captureId 3 reaches the engine as screenId 3, and the start must be the first
      // RTC call of this case.
      EXPECT_EQ(host.rtcCalls[0].find(R"("screenId":3)") != std::string::npos, true)
          << host.rtcCalls[0];
    }
    if (std::string(c.name) == "the shared application closed") {
      EXPECT_EQ(dialogs().size(), 1u);
      EXPECT_FALSE(content->shareAppClosed);
    }
    if (std::string(c.name) == "another member takes over") {
      // Here shareType 1 means a screen, while in a start event 0 is a screen and 1 an application
      // window. The two numberings must not be mixed up.
      EXPECT_EQ(
          hostMessages("update_share_status"),
          std::vector<std::string>{
              R"({"action":"share_screen","base64ShareData":"","newCreate":false,"shareType":1,)"
              R"("shareUid":10002})"});
      EXPECT_EQ(content->shareMember->uid, kAlice);
      // The next own share is a new request, not a re-targeting.
      clearTraffic();
      start(Json{{"shareType", 0}, {"captureId", 2}});
      EXPECT_EQ(selfActions(), std::vector<std::string>{"share_screen"});
      EXPECT_EQ(window->style(), ConfMainWndStyle::screenShare);
    }
  }
  // The streamed text is evaluated only when the expectation fails, so front() is not reached on
  // an empty list.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// The user's own share of one kind replaced by one of another kind: the
// stream of the one replaced stops, and each start event is reported with
// whether it shares an application window.
TEST_F(ConfMainContentShareTest, SwitchingTheOwnShareEndsTheOneBeforeAndReportsTheStart) {
  joinMeeting();
  // Cuts each call at its first comma, so {"callIndex":0,"isContent2":false} after the method's
  // name becomes {"callIndex":0 with no closing brace. The texts compared below are cut the same
  // way and do not tell the two content streams apart.
  const auto contentCalls = [this] {
    std::vector<std::string> out;
    for (const auto& c : host.rtcCalls)
      if (c.find("Content") != std::string::npos) out.push_back(c.substr(0, c.find(',')));
    return out;
  };
  // Collects the share start reports as "state/type". An application window gives "1/1", a
  // document "1/0"; reports with another id are skipped.
  const auto shareReports = [this] {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      // The data field holds JSON as text, not as an object, hence the second parse.
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      if (params.value("rep_id", "") != "20003.9.3") continue;
      out.push_back(params["rep_params"].value("state", "") + "/" +
                    params["rep_params"].value("type", ""));
    }
    return out;
  };
  start(Json{{"shareType", 1}, {"captureId", 3}});
  ASSERT_EQ(window->style(), ConfMainWndStyle::screenShare);
  EXPECT_EQ(shareReports(), std::vector<std::string>{"1/1"});

  // An application window, then a document: the screen stream goes.
  host.rtcCalls.clear();
  clearTraffic();
  start(Json{{"shareType", 2}, {"docId", "doc-1"}, {"url", "https://kb.example/doc-1"}});
  // The server gets no cancel_share for the window being replaced; the new action alone makes the
  // switch there. The old stream must still be stopped at the engine, which the next check looks
  // for.
  EXPECT_EQ(selfActions(), std::vector<std::string>{"start_lum_share"});
  const std::string stopScreen = R"(videoStopContent {"callIndex":0)";
  const auto afterDocument = contentCalls();
  // Searched for rather than compared with the whole list, so the stop may come at any place among
  // the content calls.
  EXPECT_NE(std::find(afterDocument.begin(), afterDocument.end(), stopScreen),
            afterDocument.end());
  // A document is not shown in the screen share style, so the window goes back to normal although
  // the user is still sharing.
  EXPECT_EQ(window->style(), ConfMainWndStyle::normal);
  EXPECT_EQ(content->shareSelectorInfo.type, ShareInfoType::lumshare);
  EXPECT_EQ(shareReports(), std::vector<std::string>{"1/0"});
  EXPECT_TRUE(bar->shareEnable());

  // The document, then a screen: the service ends the document first, so
  // the screen starts as a share of its own.
  host.rtcCalls.clear();
  clearTraffic();
  start(Json{{"shareType", 0}, {"captureId", 4}});
  EXPECT_EQ(selfActions(), std::vector<std::string>{"share_screen"});
  ASSERT_FALSE(contentCalls().empty());
  // The start has to be the last content call: a stop coming after it would end the new stream.
  EXPECT_EQ(contentCalls().back(), R"(videoStartContent {"callIndex":0)");
  EXPECT_EQ(content->lastSelfShareType, ZelkMeetingShareType::none);
  EXPECT_EQ(window->style(), ConfMainWndStyle::screenShare);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// Another member's knowledge share reaches the host with its document's
// descriptor as the service sent it.
TEST_F(ConfMainContentShareTest, AnotherMembersDocumentReachesTheHostWithItsDescriptor) {
  joinMeeting();
  const std::string descriptor =
      QByteArray("tok-9|doc-9|https://kb.example/doc-9").toBase64().toStdString();
  // The descriptor is the Base64 form of three parts joined by "|". The test expects the very same
  // text in the host's message, neither decoded nor rebuilt.
  world.reportStatus(kMeetingCid, kAlice,
                     {{"self_action", "start_lum_share"}, {"share_data", descriptor}});
  clock.runUntilIdle();
  const auto status = hostMessages("update_share_status");
  ASSERT_FALSE(status.empty());
  // Only the first message is compared. It names Alice, uid 10002, as the sharer, and shareType 2
  // stands for a document.
  EXPECT_EQ(status.front(), R"({"action":"start_lum_share","base64ShareData":")" + descriptor +
                                R"(","newCreate":false,"shareType":2,"shareUid":10002})");
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(ConfMainContentShareTest, TheClosedApplicationDialogWaits200Ms) {
  joinMeeting();
  reachSharing();
  clearTraffic();
  content->onShareAppCloseEvent();
  // Stops one millisecond short of the delay to show that nothing comes early; the drain
  // afterwards passes the limit.
  clock.advance(ConfMainContentStateChangeNotifier::kShareAppCloseDialogDelayMs - 1);
  EXPECT_TRUE(dialogs().empty());
  clock.runUntilIdle();
  ASSERT_EQ(dialogs().size(), 1u);
  // The texts are looked up through S(), so the check follows the wording of the language in use.
  EXPECT_NE(dialogs()[0].find(S().conf_share_app_close()), std::string::npos) << dialogs()[0];
  EXPECT_NE(dialogs()[0].find(S().common_confirm()), std::string::npos);
}

TEST_F(ConfMainContentShareTest, APauseOrContinueNeverStartsAShare) {
  joinMeeting();
  // Nobody shares: neither pauses nor continues anything.
  for (bool pause : {true, false}) start(Json{{"sharePause", pause}, {"shareType", 0}});
  // A flag that is no truth value fails the event.
  EXPECT_ANY_THROW(start(Json{{"sharePause", "yes"}}));
  // Covers all the events above. The first two also carry shareType 0, which would start a screen
  // on its own, so a sharePause key decides what the event is, whatever its value.
  EXPECT_TRUE(selfActions().empty());
  EXPECT_TRUE(bar->shareEnable());
  reachSharing();
  clearTraffic();
  start(Json{{"sharePause", false}});  // sharing, not paused
  EXPECT_TRUE(selfActions().empty());
  start(Json{{"sharePause", true}});
  start(Json{{"sharePause", true}});  // already paused
  start(Json{{"sharePause", false}});
  // Only a real change of state reaches the server. Of the four events since clearTraffic, the
  // continue while sharing and the second pause are dropped, which leaves one pause and one
  // continue.
  EXPECT_EQ(selfActions(), (std::vector<std::string>{"pause_share", "continue_share"}));
}

TEST_F(ConfMainContentShareTest, ANewWindowWhilePausedContinuesTheShare) {
  joinMeeting();
  reachSharing();
  start(Json{{"sharePause", true}});
  clearTraffic();
  start(Json{{"shareType", 1}, {"captureId", 4}});
  // While the share is running, a new window sends the server nothing; from the paused state it
  // must send continue_share. It is still the same share, so share_screen is not sent again.
  EXPECT_EQ(selfActions(), std::vector<std::string>{"continue_share"});
  EXPECT_EQ(conf().shareData.screenShareData->shareState, ZelkShareState::sharing);
}

TEST_F(ConfMainContentShareTest, SelectorTypesPickTheAction) {
  joinMeeting();
  // An explicit 4 and a missing shareType both read as none, and a null docId is accepted like a
  // missing one.
  const std::vector<std::pair<Json, ShareInfoType>> cases = {
      {Json{{"shareType", 4}}, ShareInfoType::none},
      {Json::object(), ShareInfoType::none},
      {Json{{"shareType", 2}, {"docId", "d"}, {"url", "u"}}, ShareInfoType::lumshare},
      {Json{{"shareType", 1}, {"docId", nullptr}}, ShareInfoType::application},
  };
  for (const auto& [data, type] : cases) {
    SCOPED_TRACE(data.dump());
    const ShareSelectorInfo info =
        ConfMainContentStateChangeNotifier::_parseShareSelectorInfo(data);
    EXPECT_EQ(info.type, type);
    // None of the rows has a captureId, so each must get the default 0.
    EXPECT_EQ(info.captureId, 0);
  }
  // A type none still shares the screen.
  start(Json{{"shareType", 4}});
  EXPECT_EQ(selfActions(), std::vector<std::string>{"share_screen"});
}

// A key of another kind fails the whole request: it starts nothing and is the
// engine's reported error.
TEST_F(ConfMainContentShareTest, ASelectorKeyOfAnotherKindFailsTheRequest) {
  joinMeeting();
  // Each row has one value of the wrong JSON kind. Nothing is converted: the text "3" is no number
  // and the number 1 is no truth value.
  const Json bad[] = {
      Json{{"shareType", "0"}},
      Json{{"shareType", 0}, {"captureId", "3"}},
      Json{{"shareType", 0}, {"shareAudio", 1}},
      Json{{"shareType", 2}, {"docId", 7}},
      Json{{"shareType", 2}, {"url", Json::array()}},
  };
  for (const Json& data : bad) {
    SCOPED_TRACE(data.dump());
    EXPECT_THROW(ConfMainContentStateChangeNotifier::_parseShareSelectorInfo(data),
                 ShareSelectorFormatError);
    clearTraffic();
    uncaught.clear();
    // Fired through the bus, unlike start, so the exception does not come back to the test but
    // lands in uncaught, once for each event.
    Api2FrontImpl::getEventBus().fire(ConfMainContentStartEvent{data});
    clock.runUntilIdle();
    EXPECT_TRUE(selfActions().empty());
    EXPECT_EQ(content->shareSelectorInfo.type, ShareInfoType::none);
    EXPECT_EQ(uncaught.size(), 1u);
  }
  // uncaught is emptied at the start of each round, so this is the message of the last row alone.
  // It names the key and the kind that was found.
  EXPECT_EQ(uncaught, std::vector<std::string>{"share selector key url is a array"});
  // The type is an index into the share types.
  EXPECT_THROW(ConfMainContentStateChangeNotifier::_parseShareSelectorInfo(Json{{"shareType", 5}}),
               MeetingRangeError);
  // 4 is the last valid index and 5 the first one outside. An index out of range raises
  // MeetingRangeError, not the format error used for a wrong kind.
  EXPECT_EQ(ConfMainContentStateChangeNotifier::_parseShareSelectorInfo(Json{{"shareType", 4}})
                .type,
            ShareInfoType::none);
}

// The knowledge share's parameters: the sharer's keys only with a sharer, the
// descriptor whenever the share has its data, even an empty one.
TEST(ShareSelectorInfoTest, TheKnowledgeShareJsonLeavesOutOnlyWhatIsMissing) {
  // Needs no meeting: the JSON is built from the selector and the share data alone, so both are
  // filled in by hand.
  ZelkMeetingShareData share;
  share.lumShareData->whiteBase64 = "";
  ShareSelectorInfo selector;
  EXPECT_EQ(selector.toNativeLumShareJson(share).dump(),
            R"({"action":"start_lum_share","base64ShareData":"","newCreate":false})");
  share.lumShareData->whiteBase64 = "dG9rfGRvY3x1";
  selector.newCreate = true;
  share.shareMember = ConferenceMember::create(10002, std::nullopt, "Alice");
  EXPECT_EQ(selector.toNativeLumShareJson(share).dump(),
            R"({"action":"start_lum_share","base64ShareData":"dG9rfGRvY3x1","newCreate":true,)"
            R"("shareUid":10002})");
  // The key for the custom name appears only once the sharer has one; the dump above, with a
  // sharer but no custom name, lacks it.
  share.shareMember->customName = "Alice (guest)";
  EXPECT_EQ(selector.toNativeLumShareJson(share)["shareMemberCustomName"], "Alice (guest)");
  // Without the data object the descriptor's key disappears altogether. newCreate is still true
  // from the step above.
  share.lumShareData = nullptr;
  share.shareMember = nullptr;
  EXPECT_EQ(selector.toNativeLumShareJson(share).dump(),
            R"({"action":"start_lum_share","newCreate":true})");
}

TEST_F(ConfMainContentShareTest, AFailedRequestShowsAnErrorOnlyForTheOwnRequestType) {
  joinMeeting();
  content->shareSelectorInfo.type = ShareInfoType::application;
  bar->setShareEnable(false);
  // The pending request is for an application window, so a failed document request is not its
  // answer. The selector stays and the button goes on waiting.
  content->contentShareActionFailed(Action::start_lum_share, 403);
  EXPECT_EQ(content->shareSelectorInfo.type, ShareInfoType::application);
  EXPECT_FALSE(bar->shareEnable());
  // share_screen is the action for an application window as well as for a screen, so this failure
  // does match: the selector is reset and the button is released.
  content->contentShareActionFailed(Action::share_screen, 403);
  EXPECT_EQ(content->shareSelectorInfo.type, ShareInfoType::none);
  EXPECT_TRUE(bar->shareEnable());
  EXPECT_TRUE(logged("contentShareActionFailed MultimediaStatusSelfAction.share_screen code:403"));
}

TEST_F(ConfMainContentShareTest, ReplacedOwnStreamsStopOnlyForScreenAndKnowledgeShares) {
  joinMeeting();
  // Writes Alice's screen share straight into the meeting's model, so contentShareTypeStateChanged
  // can be called alone for each kind of share the user had before.
  conf().shareData.shareMember = conf().getMemberById(kAlice);
  conf().shareData.shareType = ZelkMeetingShareType::screen;
  // The selector's type tells which stream the user had. A screen stops the first content stream
  // and a document the second, marked by isContent2; for the other two types no RTC call at all is
  // expected here.
  const std::vector<std::pair<ShareInfoType, std::vector<std::string>>> cases = {
      {ShareInfoType::screen, {R"(videoStopContent {"callIndex":0,"isContent2":false})"}},
      {ShareInfoType::lumshare, {R"(videoStopContent {"callIndex":0,"isContent2":true})"}},
      {ShareInfoType::application, {}},
      {ShareInfoType::rezizodivi, {}},
  };
  for (const auto& [type, calls] : cases) {
    SCOPED_TRACE(enumText(type));
    host.rtcCalls.clear();
    content->shareSelectorInfo.type = type;
    content->contentShareTypeStateChanged();
    clock.runUntilIdle();
    EXPECT_EQ(host.rtcCalls, calls);
  }
}

TEST_F(ConfMainContentShareTest, NoShareLeftExitsSharingModeAndClosesShareMenus) {
  joinMeeting();
  int exits = 0;
  content->exitSharingModeHook = [&] { ++exits; };
  // Presents the more-share menu as the float page shown last, so that the end of sharing has a
  // menu to close.
  DesktopChannelManager::instance().lastShownFloatPage = "conf_more_share_menu_window";
  content->contentShareTypeStateChanged();
  clock.runUntilIdle();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(host.sentMessages("close_global_float_page").size(), 1u);
  // The channel manager is a single instance that outlives this test, so the page name is put back
  // for the tests that follow.
  DesktopChannelManager::instance().lastShownFloatPage = "blank";
}

// The parameter is the engine's answer to the board start; an empty optional stands for no answer.
class ConfMainContentBoardTest : public ConfMainContentShareTest,
                                 public ::testing::WithParamInterface<std::optional<int64_t>> {};

TEST_P(ConfMainContentBoardTest, OnlyAZeroAnswerStartsTheBoard) {
  joinMeeting();
  standin.setStartBoardResult(GetParam());
  start(Json{{"shareType", 3}});
  // An empty optional never equals 0, so a missing answer counts as not started, just like a
  // negative code.
  const bool started = GetParam() == 0;
  const auto actions = selfActions();
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.front(), "start_rezizodivi");
  // After a success the list's first and last entries are both the start. After a failure a cancel
  // must follow, because the server has already heard of the board.
  EXPECT_EQ(actions.back(), started ? "start_rezizodivi" : "cancel_rezizodivi");
  EXPECT_EQ(window->style(), started ? ConfMainWndStyle::screenShare : ConfMainWndStyle::normal);
  const auto success = messages("multimedia_success");
  // On failure the host may have got nothing or a different action first; both give false here,
  // and the test for empty guards front().
  EXPECT_EQ(!success.empty() && success.front()["action"] == "start_rezizodivi", started);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfMainContentBoardTest,
                         ::testing::Values(std::optional<int64_t>(0), std::optional<int64_t>(-1),
                                           std::optional<int64_t>(-1001),
                                           std::optional<int64_t>(-1000), std::nullopt));

TEST_F(ConfMainContentShareTest, ZoomCommandsReachTheContainerAndAlwaysReport) {
  joinMeeting();
  // Stands in for the widget that shows the shared screen and records the commands in the order
  // they come.
  class Container : public ConfMainContentStateChangeNotifier::ScaleContainer {
   public:
    void zoomIn() override { calls.push_back("in"); }
    void zoomOut() override { calls.push_back("out"); }
    void resetScale() override { calls.push_back("reset"); }
    std::vector<std::string> calls;
  };
  auto zoomAll = [&] {
    content->zoomInScreenShare();
    content->zoomOutScreenShare();
    content->resetScreenShareScale();
  };
  zoomAll();
  // Each command makes two reports, its own id and then 20003.4.6, even though no container is
  // registered yet.
  EXPECT_EQ(reportIds(), (std::vector<std::string>{"20003.4.1", "20003.4.6", "20003.4.2",
                                                   "20003.4.6", "20003.4.3", "20003.4.6"}));
  auto container = std::make_shared<Container>();
  content->registerScreenShareWidget(container);
  zoomAll();
  EXPECT_EQ(container->calls, (std::vector<std::string>{"in", "out", "reset"}));

  // The arguments are can zoom in, can zoom out, can reset and the scale. All but the second
  // differ from what is expected after unregistering, so the reset can be seen.
  content->screenShareScaleChanged(false, true, true, 5.0);
  int notified = 0;
  content->addListener([&] { ++notified; });
  // Resets the scale state at once but tells the listeners only when the clock runs: the count is
  // 0 right after the call and 1 after the drain.
  content->unregisterScreenShareWidget();
  EXPECT_EQ(notified, 0);
  clock.runUntilIdle();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(content->screenShareScale, 1.0);
  EXPECT_TRUE(content->canZoomIn);
  EXPECT_FALSE(content->canResetScale);
  container->calls.clear();
  zoomAll();
  EXPECT_TRUE(container->calls.empty());
}

TEST_F(ConfMainContentShareTest, TheMoreShareMenuOpensUnderItsButton) {
  joinMeeting();
  content->screenShareScaleChanged(true, false, true, 0.25);
  clearTraffic();
  content->showConfShareMoreMenuWindow(QRectF(100, 10, 40, 30),
                                       ZelkMeetingForceMasterType::shareScreen);
  clock.runUntilIdle();
  const auto pages = messages("show_global_float_page");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["page"], "conf_more_share_menu_window") << pages[0].dump();
  const Json params = pages[0]["param"];
  // The window's left edge 320 plus the button's right edge 100 + 40 = 140, less 12, gives 448.
  // Vertically, the window's top 140 plus the button's bottom 10 + 30 = 40 gives 180.
  EXPECT_EQ(params["originX"], 320 + 140 - 12);
  EXPECT_EQ(params["originY"], 140 + 40);
  EXPECT_EQ(params["arrowEdge"], 1);
  EXPECT_EQ(params["shareScreenScaleState"].dump(),
            R"({"canZoomIn":true,"canZoomOut":false,"canResetScale":true})");
  // The page's rectangle starts at the same left value, 448, but its top is 150, which is 30 above
  // originY.
  const Json& at = pages[0]["rect"];
  EXPECT_EQ(at["left"], 448.0);
  EXPECT_EQ(at["top"], 150.0);
  EXPECT_EQ(at["width"], 200.0);
  EXPECT_EQ(at["height"], 1.0);
  EXPECT_EQ(pages[0]["show"], false);
}

TEST_F(ConfMainContentShareTest, TheOwnKnowledgeShareOpensTheWebViewAndItsStream) {
  joinMeeting();
  conf().smartRecord.isRecording = true;  // a recording carries the share's stream
  start(Json{{"shareType", 2}, {"docId", "doc-1"}, {"url", "https://kb.example/doc-1"}});
  EXPECT_EQ(selfActions(), std::vector<std::string>{"start_lum_share"});
  const auto success = messages("multimedia_success");
  ASSERT_EQ(success.size(), 1u);
  EXPECT_EQ(success[0]["action"], "start_lum_share");
  EXPECT_EQ(success[0]["shareUid"], kSelf);
  EXPECT_EQ(success[0]["newCreate"], false);
  // Compared with the model's own descriptor, so the test does not depend on how that text is put
  // together.
  EXPECT_EQ(success[0]["base64ShareData"], conf().shareData.lumShareData->whiteBase64);
  EXPECT_FALSE(success[0].contains("shareMemberCustomName"));
  EXPECT_EQ(content->shareSelectorInfo.type, ShareInfoType::lumshare);
  EXPECT_EQ(content->shareSelectorInfo.docId, "doc-1");
  EXPECT_EQ(content->shareSelectorInfo.url, "https://kb.example/doc-1");
  EXPECT_FALSE(messages("conf_layout_switch").empty());  // the right panel's state
  ASSERT_FALSE(messages("conf_enable_lumshare_stream").empty());
  EXPECT_EQ(messages("conf_enable_lumshare_stream").back()["enable"], true);
  EXPECT_NE(window->style(), ConfMainWndStyle::screenShare);
  EXPECT_TRUE(bar->shareEnable());

  clearTraffic();
  run(content->handleShareAction(Action::cancel_lum_share));
  clock.runUntilIdle();
  ASSERT_FALSE(messages("multimedia_success").empty());
  EXPECT_EQ(messages("multimedia_success").back().dump(), R"({"action":"cancel_lum_share"})");
  // The recording flag is still set here, so it is the end of the share that switches the stream
  // off.
  EXPECT_EQ(messages("conf_enable_lumshare_stream").back()["enable"], false);
}

TEST_F(ConfMainContentShareTest, AnotherMembersShareBringsTheWindowBackFromTheFloatBall) {
  joinMeeting();
  window->setSmallStyle(ConfSmallWndStyle::floatball);
  // Only the start of a share brings the window back; other share actions of a member leave the
  // float ball alone.
  remote(kAlice, "pause_share");  // not a start: the window stays
  EXPECT_TRUE(windowActions().empty());
  remote(kAlice, "share_screen");
  EXPECT_EQ(windowActions(), std::vector<std::string>{"show {}"});
  const auto status = messages("update_share_status");
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back()["shareUid"], kAlice);
  EXPECT_EQ(content->lastSelfShareType, ZelkMeetingShareType::none);
}

TEST_F(ConfMainContentShareTest, TheRequestToastShowsOverTheFullWindowOnly) {
  widgetsApp();
  QWidget root;
  root.resize(800, 600);
  // The member list takes the right of the window: the stage is narrower.
  QWidget stage(&root);
  stage.setGeometry(0, 40, 560, 520);
  // Gives the toast a root view to be placed in. Without it no loading view is made at all, as a
  // later test shows.
  navigatorKey().attach(&root, &root);
  joinMeeting();
  window->mainContentKey().attach(&stage);
  // Before the server answers, the request waits with its toast.
  content->onShareStartEvent(Json{{"shareType", 0}});
  ASSERT_TRUE(content->shareLoadingView);
  QWidget* toast = content->shareLoadingView->overlayEntry();
  ASSERT_NE(toast, nullptr);
  const double width = content->shareLoadingView->_calculateWidth(RequestStatus::loading);
  // Centred over the stage, which is 560 wide, not over the 800 wide window, so the toast keeps
  // clear of the member list. The cast drops half a pixel.
  EXPECT_EQ(toast->x(), static_cast<int>((560 - width) / 2));
  // The position is in the root's coordinates: the stage begins at 40 and the toast lies another
  // 40 below that.
  EXPECT_EQ(toast->y(), 80);
  EXPECT_FALSE(bar->shareEnable());
  content->contentShareActionFailed(Action::share_screen, 500);
  EXPECT_NE(content->shareLoadingView->overlayEntry(), nullptr);  // the error replaced it
  EXPECT_TRUE(bar->shareEnable());
  content->updateShareSatus(RequestStatus::normal);
  EXPECT_EQ(content->shareLoadingView->overlayEntry(), nullptr);
  clock.runUntilIdle();

  run(window->changeMainWndStyle(ConfMainWndStyle::small));
  // In the small window the toast is left out, but the button still waits: the two do not depend
  // on each other.
  content->updateShareSatus(RequestStatus::loading);
  EXPECT_EQ(content->shareLoadingView->overlayEntry(), nullptr);
  EXPECT_FALSE(bar->shareEnable());
  // The root widget is a local of this test, so the key must let go of it before it is destroyed.
  navigatorKey().attach(nullptr, nullptr);
}

TEST_F(ConfMainContentShareTest, WithoutAMainStageTheRequestShowsNoToast) {
  widgetsApp();
  QWidget root;
  root.resize(800, 600);
  navigatorKey().attach(&root, &root);
  joinMeeting();
  // A root view alone is enough to create the loading view, but with no stage to measure against
  // it gets no overlay entry.
  content->updateShareSatus(RequestStatus::loading);
  ASSERT_TRUE(content->shareLoadingView);
  EXPECT_EQ(content->shareLoadingView->overlayEntry(), nullptr);
  // Once the stage is built, the next status shows over it.
  QWidget stage(&root);
  stage.setGeometry(100, 0, 600, 600);
  window->mainContentKey().attach(&stage);
  content->updateShareSatus(RequestStatus::loading);
  EXPECT_NE(content->shareLoadingView->overlayEntry(), nullptr);
  content->updateShareSatus(RequestStatus::normal);
  navigatorKey().attach(nullptr, nullptr);
}

TEST_F(ConfMainContentShareTest, WithoutARootViewThereIsNoToastButTheButtonStillWaits) {
  joinMeeting();
  content->updateShareSatus(RequestStatus::loading);
  // With no root view attached the loading view itself is missing, unlike the case above where it
  // exists without an overlay entry. Code that uses it has to allow for both.
  EXPECT_FALSE(content->shareLoadingView);
  EXPECT_FALSE(bar->shareEnable());
  content->updateShareSatus(RequestStatus::failed);
  EXPECT_TRUE(bar->shareEnable());
}

TEST_F(ConfMainContentShareTest, TheGuideStartsTheMeetingsDocument) {
  joinMeeting();
  BusinessExtra extra;
  extra.docId = "guide-doc";
  extra.url = "https://kb.example/guide";
  conf().businessExtra = extra;
  // Takes docId and url from the meeting's businessExtra and then goes the way of any other
  // document share, so the server hears start_lum_share and the selector holds the document.
  content->startLumshareByGuide();
  clock.runUntilIdle();
  EXPECT_EQ(selfActions(), std::vector<std::string>{"start_lum_share"});
  EXPECT_EQ(content->shareSelectorInfo.docId, "guide-doc");
}

TEST_F(ConfMainContentShareTest, UnpinningTheSharerAsksTheMemberListFirst) {
  joinMeeting();
  // Must do no more than write to the log, since the member panel is set only further down.
  content->unpinLumShareAction();  // no member list: nothing but a log line
  clock.runUntilIdle();
  EXPECT_TRUE(logged("unpinLumShareAction without member list"));

  auto members = ConfMemberListViewModel::create();
  content->setMemberPanel(members);
  remote(kAlice, "share_screen");
  MemberPtr alice = conf().getMemberById(kAlice);
  ASSERT_EQ(content->shareMember, alice);
  ASSERT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::shareScreen);
  // Alice's share had put shareScreen into her localForceMasterType; with a member list present,
  // unpinning sets it back to none.
  content->unpinLumShareAction();
  clock.runUntilIdle();
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::none);
  members->dispose();
}

TEST_F(ConfMainContentShareTest, ReTargetingClosesTheAnnotationAndStopsOnlyAnOwnOne) {
  joinMeeting();
  reachSharing();
  // Sponsor 10001 is the user and 10002 is Alice. The host is told in both rounds that the
  // annotation ended, but the engine is asked to stop it only when it is the user's own.
  for (const auto& [sponsor, stops] : {std::pair<std::string, int64_t>{"10001", 1}, {"10002", 0}}) {
    SCOPED_TRACE(sponsor);
    auto board = std::make_shared<ZelkRezizOdiviData>();
    board->type = ZelkRezizOdiviType::annotate;
    board->rezizOdiviId = "b1";
    board->sponsorId = sponsor;
    conf().shareData.rezizOdiviData = board;
    clearTraffic();
    host.rtcCalls.clear();
    start(Json{{"shareType", 0}, {"captureId", 8}});
    // The engine's stop event of an own board makes the content service end
    // it too, and the end is announced once more.
    std::vector<std::string> expected = {R"({"action":"cancel_rezizodivi"})",
                                         R"({"action":"share_screen","reShare":true})"};
    if (stops) expected.push_back(R"({"action":"cancel_rezizodivi"})");
    // An own board is stopped twice, once by the re-targeting and once by the content service
    // reacting to the stop event; for Alice's board the count is 0.
    EXPECT_EQ(rtcCount("stopRezizodivi"), 2 * stops);
    EXPECT_EQ(hostMessages("multimedia_success"), expected);
  }
}

TEST_F(ConfMainContentShareTest, TheShareBarsCommandsReachTheContentUntilItIsDisposed) {
  joinMeeting();
  clearTraffic();
  // Held by reference, so the checks after dispose look at the same hooks and not at an earlier
  // copy.
  auto& hooks = ConfEngineVoipMain::mainContentHooks();
  ASSERT_TRUE(hooks.zoomInScreenShare);
  hooks.zoomInScreenShare();
  hooks.zoomOutScreenShare();
  hooks.resetScreenShareScale();
  EXPECT_EQ(reportIds(), (std::vector<std::string>{"20003.4.1", "20003.4.6", "20003.4.2",
                                                   "20003.4.6", "20003.4.3", "20003.4.6"}));
  // Makes the user the sharer of a screen directly in the model, so the annotation command has a
  // share to work on without a start event adding to the traces.
  conf().shareData.shareMember = conf().currentMember();
  conf().shareData.shareType = ZelkMeetingShareType::screen;
  hooks.sharerEnableAnnotation();
  clock.runUntilIdle();
  EXPECT_EQ(selfActions(), std::vector<std::string>{"start_rezizodivi"});
  content->dispose();
  // Disposal must empty the hooks; a command kept there would still call into the disposed
  // content.
  EXPECT_FALSE(hooks.sharerEnableAnnotation);
  EXPECT_FALSE(hooks.zoomInScreenShare);
}

TEST_F(ConfMainContentShareTest, DisposalEndsTheRequestsWait) {
  joinMeeting();
  // The clock is deliberately not run, so the request is still waiting when the content is
  // disposed.
  content->onShareStartEvent(Json{{"shareType", 0}});
  EXPECT_FALSE(bar->shareEnable());
  content->dispose();
  EXPECT_TRUE(bar->shareEnable());
  // Lets the answer to the abandoned request arrive after disposal, which must not cause a
  // failure.
  clock.runUntilIdle();
}

// The host's share picker and the end of the shared application reach the
// share flow as the main window's channel turns them into bus records, and
// stop reaching it once the content is disposed.
TEST_F(ConfMainContentShareTest, TheHostsShareEventsReachTheShareFlowThroughTheChannel) {
  joinMeeting();
  ConfMainWindowChannel channel;
  // The channel takes its parameters as JSON text, as the host sends them, so this covers the
  // parsing and the bus that start passes by.
  channel.onReceiveNativeMsg("conf_start_share_action_sync",
                             Json{{"shareType", 0}, {"captureId", 3}}.dump());
  clock.runUntilIdle();
  EXPECT_EQ(selfActions(), std::vector<std::string>{"share_screen"});
  EXPECT_EQ(window->style(), ConfMainWndStyle::screenShare);
  channel.onReceiveNativeMsg("conf_share_application_close", "{}");
  clock.runUntilIdle();
  EXPECT_EQ(dialogs().size(), 1u);
  // From here on the same two messages must have no effect. The traces are cleared after disposal,
  // so whatever disposal itself sends is not counted.
  content->dispose();
  clearTraffic();
  channel.onReceiveNativeMsg("conf_start_share_action_sync",
                             Json{{"shareType", 0}, {"captureId", 4}}.dump());
  channel.onReceiveNativeMsg("conf_share_application_close", "{}");
  clock.runUntilIdle();
  EXPECT_TRUE(selfActions().empty());
  EXPECT_TRUE(dialogs().empty());
}

}  // namespace
