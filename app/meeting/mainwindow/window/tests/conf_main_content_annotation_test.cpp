// Annotation requests of the content area in a meeting of the scenario
// world: a viewer's mark button against the sharer's platform, version and
// board, the sharer's start, and the viewing check of every joined member.
#include "app/l10n/s.h"
#include "app/meeting/bars/conf_share_control_bar.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"

namespace {

using namespace window_testing;

// Puts the user into a meeting that Alice and Bob have already joined. The tests then write the
// share data straight into the conference, ask the content to act, and compare what outcome()
// gathers with the expected list.
class ConfMainContentAnnotationTest : public WindowStateTest {
 protected:
  ConfMainContentAnnotationTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    // Lets the others' joins settle before the user's own join starts, so that the two do not mix.
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
  }
  Conference& conf() { return *service().currentConf; }

  // Alice shares `type` from `plat` at `version`, over a board of `board`.
  void aliceShares(ZelkMeetingShareType type, std::optional<std::string> plat,
                   std::optional<std::string> version,
                   ZelkRezizOdiviType board = ZelkRezizOdiviType::none, bool allowAdd = true) {
    // Alice must be in the meeting, as the result is used unchecked. The member object itself is
    // changed, so her earlier platform and version are overwritten.
    MemberPtr alice = conf().getMemberById(kAlice);
    alice->plat = std::move(plat);
    alice->version = std::move(version);
    conf().shareData.shareMember = alice;
    conf().shareData.shareType = type;
    conf().shareData.rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();
    conf().shareData.rezizOdiviData->type = board;
    conf().shareData.rezizOdiviData->allowAdd = allowAdd;
    content->updateViewData();
    // Comes last, so that traffic from setting up the share does not count as an outcome of the
    // request that follows.
    clearTraffic();
  }
  // The share bar's start, as the meeting channel brings it from its engine.
  void startCommand() {
    // The arguments are a list: the command's name first, then its parameters, here an empty
    // object.
    channels::EncodableList args;
    args.emplace_back("conf_start_annotation");
    args.push_back(toEncodable(Json::object()));
    host.push(kMeetingToFrontCommand, Value(std::move(args)));
    clock.runUntilIdle();
  }
  // What came of the request: the toasts, "ask" for the request to the
  // sharer, "tool" for the opened tool window.
  std::vector<std::string> outcome() const {
    // The list is grouped by kind and not by time: toasts first, then the actions sent, then the
    // tool window. Expected lists with more than one entry have to follow this order.
    std::vector<std::string> out = toasts();
    for (const auto& s : sent)
      if (s.key == "multimedia:status") out.push_back(s.head("self_action"));
    // The same host command can carry other methods, so the method name is checked; a command
    // without one falls back to an empty name and is passed over.
    for (const auto& command : hostCommands("engine_state_sync"))
      if (command.value("callMethod", "") == "white_board_tool_open_window") out.push_back("tool");
    return out;
  }
};

TEST_F(ConfMainContentAnnotationTest, AViewersMarkButtonFollowsTheSharersClient) {
  using T = ZelkMeetingShareType;
  using B = ZelkRezizOdiviType;
  // The expected texts come from the same string table as the toasts, so the cases do not depend
  // on the wording.
  const std::string mobile = S().conf_annotation_not_support_mobile_share();
  const std::string web = S().conf_annotation_request_webcisco_share();
  const std::string low = S().conf_annotation_request_low_version();
  const std::string notAllowed = S().conf_annotation_request_not_allowed();
  struct Case {
    const char* name;
    T type;
    std::optional<std::string> plat, version;
    B board;
    bool allowAdd;
    MediaType media;
    std::vector<std::string> outcome;
  };
  // Versions compare as decimal numbers, not part by part: "8.10" is 8.1 and falls below 8.9,
  // while "8.95" lies above it. The limit for "mini" depends on the meeting: 8.95 is enough in
  // video, but in audio it is refused and 9.0 passes. A board share goes straight to the board's
  // allowAdd, so even "webim" at version 1 opens the tool.
  const std::vector<Case> cases = {
      {"android even when adding is allowed",
       T::screen,
       "android",
       "9.5",
       B::annotate,
       true,
       MediaType::video,
       {mobile}},
      {"iphone", T::screen, "iphone", std::nullopt, B::none, true, MediaType::video, {mobile}},
      {"web", T::screen, "webim", "9.5", B::none, true, MediaType::video, {web}},
      {"cisco", T::screen, "cisco", std::nullopt, B::none, true, MediaType::video, {web}},
      {"mac below 9", T::screen, "mac", "8.9", B::none, true, MediaType::video, {low}},
      {"mac with an empty version", T::screen, "mac", "", B::none, true, MediaType::video, {low}},
      {"mac without a version",
       T::screen,
       "mac",
       std::nullopt,
       B::none,
       true,
       MediaType::video,
       {"ask_annotation"}},
      {"mac 9.2", T::screen, "mac", "9.2", B::none, true, MediaType::video, {"ask_annotation"}},
      {"mac 9.2.1 reads as no number, like an absent version",
       T::screen,
       "mac",
       "9.2.1",
       B::none,
       true,
       MediaType::video,
       {"ask_annotation"}},
      {"mini 8.95 in video",
       T::screen,
       "mini",
       "8.95",
       B::none,
       true,
       MediaType::video,
       {"ask_annotation"}},
      {"mini 8.95 in audio", T::screen, "mini", "8.95", B::none, true, MediaType::audio, {low}},
      {"mini 8.10 reads as 8.1, below 8.9",
       T::screen,
       "mini",
       "8.10",
       B::none,
       true,
       MediaType::video,
       {low}},
      {"mini 8.09 is below 8.9", T::screen, "mini", "8.09", B::none, true, MediaType::video, {low}},
      {"mini 8.90 is 8.9",
       T::screen,
       "mini",
       "8.90",
       B::none,
       true,
       MediaType::video,
       {"ask_annotation"}},
      {"mini 9.0 in audio",
       T::screen,
       "mini",
       "9.0",
       B::none,
       true,
       MediaType::audio,
       {"ask_annotation"}},
      {"mini 8.8", T::screen, "mini", "8.8", B::none, true, MediaType::video, {low}},
      {"room system 8", T::screen, "mrlat", "8", B::none, true, MediaType::video, {low}},
      {"another client at any version",
       T::screen,
       "win",
       "1.0",
       B::none,
       true,
       MediaType::video,
       {"ask_annotation"}},
      {"an annotation that allows adding",
       T::screen,
       "mac",
       "9.1",
       B::annotate,
       true,
       MediaType::video,
       {"tool"}},
      {"an annotation that does not",
       T::screen,
       "mac",
       "9.1",
       B::annotate,
       false,
       MediaType::video,
       {notAllowed}},
      {"a board skips the client checks",
       T::rezizOdivi,
       "webim",
       "1",
       B::rezizOdivi,
       true,
       MediaType::video,
       {"tool"}},
      {"a board that allows no adding",
       T::rezizOdivi,
       "mac",
       "9",
       B::rezizOdivi,
       false,
       MediaType::video,
       {notAllowed}},
      {"a knowledge share", T::lumShare, "mac", "9", B::none, true, MediaType::video, {}},
  };
  // All cases run in one meeting, so each sets the media type and the whole share anew. A failed
  // expectation does not stop the loop, and the trace names the case it belongs to.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    conf().mediaType = c.media;
    aliceShares(c.type, c.plat, c.version, c.board, c.allowAdd);
    content->askEnableAnnotation();
    clock.runUntilIdle();
    EXPECT_EQ(outcome(), c.outcome);
  }
}

TEST_F(ConfMainContentAnnotationTest, WithoutASharerAskingOnlyLogs) {
  conf().shareData.shareMember = nullptr;
  conf().shareData.shareType = ZelkMeetingShareType::screen;
  content->updateViewData();
  // Set by hand after the update, so that the content holds a screen share without a sharer
  // whatever the update left there.
  content->shareType = ZelkMeetingShareType::screen;
  clearTraffic();
  content->askEnableAnnotation();
  clock.runUntilIdle();
  EXPECT_TRUE(outcome().empty());
  // An empty outcome alone would also fit a request that never got going; the log line shows that
  // it reached the check for the sharer.
  EXPECT_TRUE(logged("no share member"));
}

TEST_F(ConfMainContentAnnotationTest, EveryJoinedMemberWhoCannotViewGetsOneToast) {
  struct Case {
    std::optional<std::string> plat, version;
    MediaType media;
    bool views;
  };
  // Viewing has looser rules than the mark button's check of the sharer: "cisco" can view,
  // "android" can from 8.95 in video, and "mac" at 8.9 can in video but not in audio. "webim"
  // cannot even at version 10. A missing version, a missing platform and the unreadable "9.2.1"
  // all count as able to view.
  const std::vector<Case> cases = {
      {"webim", "10", MediaType::video, false},
      {"mac", "8.9", MediaType::video, true},
      {"mac", "8.9", MediaType::audio, false},
      {"android", "8.8", MediaType::video, false},
      {"iphone", std::nullopt, MediaType::audio, true},
      {"mini", "", MediaType::video, false},
      {"mini", "8.10", MediaType::video, false},
      {"iphone", "8.09", MediaType::video, false},
      {"android", "8.95", MediaType::video, true},
      {"android", "8.95", MediaType::audio, false},
      {"mac", "9.2.1", MediaType::audio, true},
      {"cisco", "1", MediaType::audio, true},
      {std::nullopt, std::nullopt, MediaType::video, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plat.value_or("none") + " " + c.version.value_or("none"));
    conf().mediaType = c.media;
    // This member is only handed to the check and does not join, so the count of joined members
    // below stays at three.
    MemberPtr m = ConferenceMember::create(30001, std::nullopt, "Guest");
    m->plat = c.plat;
    m->version = c.version;
    EXPECT_EQ(content->_checkMemberSupportView(m), c.views);
  }

  conf().mediaType = MediaType::video;
  // The list holds shared members, so this changes the meeting's own ones and leaves none of them
  // able to view.
  for (const auto& m : conf().joinedMembers) m->plat = "webim";
  const size_t joined = conf().joinedMembers.size();
  // The user, Alice and Bob. The test stops here on another count, because with nobody joined the
  // comparison below would pass on two empty lists.
  ASSERT_EQ(joined, 3u);
  clearTraffic();
  content->_checkAllSupportViewAbility();
  clock.runUntilIdle();
  EXPECT_EQ(toasts(),
            std::vector<std::string>(joined, S().conf_annotation_version_notsupport_view()));
}

TEST_F(ConfMainContentAnnotationTest, TheSharerStartsAnAnnotationOrOpensTheTool) {
  using T = ZelkMeetingShareType;
  using B = ZelkRezizOdiviType;
  struct Case {
    const char* name;
    T type;
    B board;
    std::vector<std::string> outcome;
    std::vector<std::string> reports;
  };
  // The reported source follows what is shared, not what the start leads to: "0" for a board and
  // "1" for a screen, with or without an annotation on it. With nothing shared there is neither an
  // action nor a report.
  const std::vector<Case> cases = {
      {"own board", T::rezizOdivi, B::rezizOdivi, {"tool"}, {"0"}},
      {"screen without annotation", T::screen, B::none, {"start_rezizodivi"}, {"1"}},
      {"screen with annotation", T::screen, B::annotate, {"tool"}, {"1"}},
      {"nothing shared", T::none, B::none, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The user is the sharer here. A fresh board object for each case keeps the type of the case
    // before from leaking in.
    conf().shareData.shareMember = conf().currentMember();
    conf().shareData.shareType = c.type;
    conf().shareData.rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();
    conf().shareData.rezizOdiviData->type = c.board;
    clearTraffic();
    content->sharerEnableAnnotation();
    clock.runUntilIdle();
    std::vector<std::string> out = outcome();
    // Several start actions in a row count as one. Anything else still fails: a toast in front
    // would be the entry that is kept, and a tool window at the end would stop the list from being
    // shortened.
    if (!out.empty() && out.back() == "start_rezizodivi") out.resize(1);
    EXPECT_EQ(out, c.outcome);
    std::vector<std::string> reports;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      // Some reports wrap their content as JSON text under "data", so that text is parsed a second
      // time; the others are read as they are.
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      if (params.value("rep_id", "") == "20003.13.13")
        reports.push_back(params["rep_params"].value("source", ""));
    }
    // The whole list is compared, so a start that reports twice fails as well as one that does not
    // report.
    EXPECT_EQ(reports, c.reports);
  }
}

// The screen-share bar's mark asks the main engine with "conf_start_annotation";
// the command reaches the content's own start through the meeting channel.
TEST_F(ConfMainContentAnnotationTest, TheShareBarsCommandStartsTheSharersAnnotation) {
  conf().shareData.shareMember = conf().currentMember();
  conf().shareData.shareType = ZelkMeetingShareType::screen;
  conf().shareData.rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();
  clearTraffic();
  startCommand();
  const std::vector<std::string> out = outcome();
  // Has to stop the test when nothing was sent, since front() on an empty vector is undefined.
  // Just the first entry is compared, as the start can send its action more than once.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), "start_rezizodivi");
  // With an annotation already on the screen, the tool window opens instead.
  conf().shareData.rezizOdiviData->type = ZelkRezizOdiviType::annotate;
  // Without this the start action of the first command would still be in the outcome, and the
  // exact comparison below would fail.
  clearTraffic();
  startCommand();
  EXPECT_EQ(outcome(), std::vector<std::string>{"tool"});
}

// The share bar's mark button asks through the content the window made.
TEST_F(ConfMainContentAnnotationTest, TheShareBarsMarkButtonAsksThroughTheContent) {
  widgetsApp();
  aliceShares(ZelkMeetingShareType::screen, "android", "9.5");
  ShareBarContext context;
  context.content = content;
  context.window = window;
  context.board = ConfRezizOdiviStateChangeNotifier::create();
  // Switched on by hand so that the mark button is enabled without going through the board's own
  // logic.
  context.board->annotationEnable = true;
  {
    // The inner block destroys the widget before the board state it was given is disposed.
    ConfControlAnnotationWidget mark(context);
    mark.show();
    // Stops the test here if the button is disabled; otherwise the click would do nothing and the
    // failure would seem to lie in the content.
    ASSERT_TRUE(mark.button()->enabled());
    pointer_events::click(mark.button()->mainPart());
    clock.runUntilIdle();
    EXPECT_EQ(outcome(), std::vector<std::string>{S().conf_annotation_not_support_mobile_share()});
    // The same widget stays up while the sharer's client changes. The second click must give the
    // new answer, so the decision has to be made at the click and not when the widget was built.
    aliceShares(ZelkMeetingShareType::screen, "mac", "9.5");
    pointer_events::click(mark.button()->mainPart());
    clock.runUntilIdle();
    EXPECT_EQ(outcome(), std::vector<std::string>{"ask_annotation"});
  }
  context.board->dispose();
}

}  // namespace
