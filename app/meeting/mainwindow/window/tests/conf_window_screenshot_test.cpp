// The AI-minutes screenshot button on the virtual clock: its disappear
// timer, the guide after 80 s for 5 s once per meeting id, the checks
// before a capture, and which view or host capture gives the picture.
#include <QImage>
#include <QWidget>

#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/booking_info.h"

namespace {

using namespace window_testing;
using channels::EncodableList;
using channels::EncodableMap;
using engine::testing::ScriptedHost;
using A = ConfShotBtnAnimationType;

// Tests the screenshot button, its guide and the capture of the AI minutes in a joined meeting,
// with time moved by hand. The constructor replaces the outside world: an in-memory key-value
// store, a hook that collects uploads, and a host that answers capture requests with a fixed
// picture. Tests change the conference directly, notify the window state, and then read its
// animation type, its logs or the collected uploads. Several of the switches and hooks are static,
// so the destructor puts them back for the next test.
class ScreenShotTest : public WindowStateTest {
 protected:
  ScreenShotTest() {
    widgetsApp();
    directory.current_->isAnonymous = false;
    VoipAigcConfig::videoSwitch = true;
    VoipAigcConfig::audioSwitch = true;
    // The store belongs to the fixture, not to the window state, so it survives makeStates(); the
    // once-per-meeting test relies on that. "get" takes the bare key and answers an empty value
    // for an unknown one, "set" takes a list of key and value and overwrites.
    host.answerMethods("velacord/key_value", [this](const channels::MethodCall& call) {
      if (call.method == "get") {
        auto it = store.find(call.arguments.as<std::string>());
        return ScriptedHost::MethodReply::success(it == store.end() ? Value() : it->second);
      }
      if (call.method == "set") {
        const auto& args = call.arguments.as<EncodableList>();
        store[args[0].as<std::string>()] = args[1];
        return ScriptedHost::MethodReply::success(Value(true));
      }
      return ScriptedHost::MethodReply::success();
    });
    ConfScreenShotMinutesActions::installed().startScreenShot = [this](std::string bytes) {
      uploads.push_back(std::move(bytes));
    };
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    // Other requests on this channel get a list with one empty value, so nativeTypes records
    // captures only.
    host.answer(kMeetingToHostWithResponse, [this](const Value& args) -> std::optional<Value> {
      const auto& list = args.as<EncodableList>();
      if (list.size() == 2 && list[0] == Value("get_screen_shot")) {
        nativeTypes.push_back(fromEncodable(list.at(1)).value("type", "?"));
        return Value(
            EncodableList{Value(EncodableMap{{Value("image"), Value(std::string("/9j/AA=="))}})});
      }
      return Value(EncodableList{Value()});
    });
    // Drops the messages that joining caused, so tests see only their own.
    clearTraffic();
  }
  // Takes an absolute time and advances by the difference, so each step is measured from the
  // test's start however far the clock has already moved. The time must not lie in the past.
  void advanceTo(int64_t at) { clock.advance(at - clock.now()); }
  ~ScreenShotTest() override {
    // The upload hook captures this fixture; left installed, it would point to a destroyed object
    // in the next test.
    ConfScreenShotMinutesActions::installed() = {};
    VoipAigcConfig::videoSwitch = false;
    VoipAigcConfig::audioSwitch = false;
  }
  // Needs a joined conference, as it dereferences currentConf without a check.
  Conference& conf() { return *service().currentConf; }
  // The status is written before the notification, because the callback carries no value and the
  // window reads the conference itself.
  void openMinutes() {
    conf().aigcStatus = ConferenceAigcStatus::opened;
    window->onConferenceInfoDidChanged();
  }
  void capture(bool shortcut = false) {
    run(window->aigcScreenShotAciton(shortcut));
    clock.runUntilIdle();
  }
  // A missing key and an empty list both give an empty result.
  std::vector<std::string> guideStore() const {
    std::vector<std::string> out;
    auto it = store.find("screen_shot_guide_showed");
    if (it == store.end()) return out;
    for (const auto& v : it->second.as<EncodableList>()) out.push_back(v.as<std::string>());
    return out;
  }

  std::map<std::string, Value> store;
  // The "type" of each capture the host was asked for, in order, or "?" when the request had none.
  std::vector<std::string> nativeTypes;
  std::vector<std::string> uploads;
};

TEST_F(ScreenShotTest, TheButtonShowsWithTheMinutesAndHidesAfterThreeSeconds) {
  EXPECT_EQ(window->animationType(), A::hidden);
  // Read before the minutes open, so the bounds are exact: still shown at 2999 ms, gone at 3000
  // ms.
  const int64_t start = clock.now();
  openMinutes();
  EXPECT_EQ(window->animationType(), A::show);
  advanceTo(start + 2999);
  EXPECT_EQ(window->animationType(), A::show);
  advanceTo(start + 3000);
  EXPECT_EQ(window->animationType(), A::hidden);
  // Closed minutes hide it and stop the guide.
  window->setAnimationType(A::show);
  conf().aigcStatus = ConferenceAigcStatus::closed;
  window->onConferenceInfoDidChanged();
  EXPECT_EQ(window->animationType(), A::hidden);
  // Well past the 80 s after which the guide would come; a guide timer left running would have
  // fired by now.
  advanceTo(start + 100000);
  EXPECT_FALSE(window->screenShotGuideShown());
}

TEST_F(ScreenShotTest, TheGuideAddsItsMeetingToAListOfAnyLength) {
  // A thousand ids are stored first. The result must have 1001 with "1" still in front, so the new
  // id is appended and no old one is dropped to make room.
  EncodableList stored;
  for (int i = 1; i <= 1000; ++i) stored.emplace_back(std::to_string(i));
  store["screen_shot_guide_showed"] = Value(stored);
  window->setShowScreenShotGuide(true);
  // The list is written through an asynchronous channel call, which has to run before the store is
  // read.
  clock.flush();
  const auto ids = guideStore();
  ASSERT_EQ(ids.size(), 1001u);
  EXPECT_EQ(ids.front(), "1");
  EXPECT_EQ(ids.back(), std::to_string(kMeetingCid));
}

TEST_F(ScreenShotTest, TheMinutesServiceShowsTheButton) {
  auto minutes = ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  ASSERT_TRUE(minutes);
  // Set without calling onConferenceInfoDidChanged, so the button can only appear through the
  // service's notification.
  conf().aigcStatus = ConferenceAigcStatus::opened;
  minutes->notifyAigcStatusChanged(false, std::nullopt);
  EXPECT_EQ(window->animationType(), A::show);
  // A disposed window state hears nothing more.
  window->setAnimationType(A::hidden);
  window->dispose();
  minutes->notifyAigcStatusChanged(false, std::nullopt);
  EXPECT_EQ(window->animationType(), A::hidden);
  makeStates();
}

TEST_F(ScreenShotTest, TheGuideShowsAfterEightySecondsForFiveOncePerMeeting) {
  // Times from here: the button goes at 3 s, the guide stands from 80 s to 85 s, and the button
  // set anew at 85 s goes at 90 s.
  const int64_t start = clock.now();
  openMinutes();
  advanceTo(start + 79999);
  EXPECT_FALSE(window->showScreenShotGuide());
  advanceTo(start + 80000);
  EXPECT_TRUE(window->showScreenShotGuide());
  // The button had already hidden itself at 3 s; the guide brings it back, since it needs
  // something to point at.
  EXPECT_EQ(window->animationType(), A::show);
  clock.flush();
  // The id is stored when the guide appears, not when it ends.
  EXPECT_EQ(guideStore(), std::vector<std::string>{std::to_string(kMeetingCid)});
  advanceTo(start + 84999);
  EXPECT_TRUE(window->showScreenShotGuide());
  advanceTo(start + 85000);
  EXPECT_FALSE(window->showScreenShotGuide());
  // After the guide the button stays 5 s.
  window->setAnimationType(A::show);
  // Set at 85,000 with a 5 s timer, so it ends at 90,000; the usual 3 s would have ended at
  // 88,000.
  advanceTo(start + 89999);
  EXPECT_EQ(window->animationType(), A::show);
  advanceTo(start + 90000);
  EXPECT_EQ(window->animationType(), A::hidden);
  // Not again in this notifier's life.
  window->setShowScreenShotGuide(true);
  EXPECT_FALSE(window->showScreenShotGuide());

  // A new notifier in the same meeting reads the stored id and shows none.
  window->dispose();
  makeStates();
  // Makes the new state look up the stored ids; the answer is asynchronous, hence the idle run
  // before the check.
  window->onConferenceStateChanged();
  clock.runUntilIdle();
  // screenShotGuideShown() tells whether this meeting has had its guide, showScreenShotGuide()
  // whether one is on screen now.
  EXPECT_TRUE(window->screenShotGuideShown());
  const int64_t again = clock.now();
  openMinutes();
  advanceTo(again + 200000);
  EXPECT_FALSE(window->showScreenShotGuide());
}

TEST_F(ScreenShotTest, RefusedCapturesLogTheirReason) {
  // setUp makes the change that causes the refusal, on top of the baseline the loop restores; log
  // is the line that must appear.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    const char* log;
  };
  // The small-window case leaves the minutes closed and still expects the small-window line, so
  // that check does not depend on open minutes. The later cases open the minutes first, as they
  // would otherwise be refused for that reason.
  const std::vector<Case> cases = {
      {"minutes not open", [] {}, "[ScreenShot] aigc未开启"},
      {"small window", [this] { window->setStyle(ConfMainWndStyle::small); },
       "[ScreenShot] 处于小窗口"},
      {"interview",
       [this] {
         openMinutes();
         conf().meetingSource = MeetingSource::interview;
         // The user owns the résumé: an interviewer, who sees the minutes.
         auto detail = std::make_shared<InterviewInfo>();
         detail->resumeOwnerID = kSelf;
         conf().bookingInfo.interviewDetail = detail;
       },
       "[ScreenShot] 面试会不支持截图"},
      {"host without screenshots",
       [this] {
         openMinutes();
         command("conf_feature_support", Json{{"screenshot", false}});
       },
       "[ScreenShot] 系统不支持截图"},
      {"too often",
       [this] {
         openMinutes();
         ConfScreenShotMinutesActions::installed().isScreenShotOften = [] { return true; };
       },
       "[ScreenShot] 截图太频繁了"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one window and one conference, so each round restores everything an earlier
    // setUp may have changed.
    conf().aigcStatus = ConferenceAigcStatus::closed;
    conf().meetingSource = MeetingSource::order;
    window->setStyle(ConfMainWndStyle::normal);
    command("conf_feature_support", Json{{"screenshot", true}});
    ConfScreenShotMinutesActions::installed().isScreenShotOften = nullptr;
    c.setUp();
    // Cleared after setUp, so the line has to come from the capture itself.
    logs.clear();
    capture();
    EXPECT_TRUE(logged(c.log));
    EXPECT_TRUE(uploads.empty());
  }
  // The rate check comes after the small-window check: no toast there.
  window->setStyle(ConfMainWndStyle::small);
  // The last case still holds: the minutes are open and the rate check answers true. Only the
  // window style now decides whether the toast appears.
  host.clearSent();
  capture();
  EXPECT_TRUE(toasts().empty());
  window->setStyle(ConfMainWndStyle::normal);
  capture();
  EXPECT_EQ(toasts(), std::vector<std::string>{"Please do not operate frequently"});
}

TEST_F(ScreenShotTest, TheHostsFeatureFlagIsATruthValueOrItsError) {
  auto deliver = [this](const Json& params) {
    EncodableList args;
    args.emplace_back("conf_feature_support");
    args.push_back(toEncodable(params));
    host.push(kMeetingToFrontCommand, Value(std::move(args)));
    clock.runUntilIdle();
  };
  uncaught.clear();
  deliver(Json{{"screenshot", false}});
  EXPECT_FALSE(window->screenshotSupported());
  // An event without the key leaves the flag at its last value, here false.
  deliver(Json::object());
  EXPECT_FALSE(window->screenshotSupported());
  deliver(Json{{"screenshot", true}});
  EXPECT_TRUE(window->screenshotSupported());
  EXPECT_TRUE(uncaught.empty());
  // Values that a loose conversion would read as false; each must raise an error instead.
  const struct {
    Json value;
    const char* error;
  } bad[] = {{Json(0), "\"screenshot\" is a number, not a truth value"},
             {Json("false"), "\"screenshot\" is a string, not a truth value"},
             {Json(), "\"screenshot\" is a null, not a truth value"}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.value.dump());
    uncaught.clear();
    deliver(Json{{"screenshot", c.value}});
    // The flag keeps the true it was last given, and the error reaches the uncaught handler once.
    EXPECT_TRUE(window->screenshotSupported());
    ASSERT_EQ(uncaught.size(), 1u);
    EXPECT_EQ(uncaught[0], c.error);
  }
}

TEST_F(ScreenShotTest, AShortcutWhileHiddenShowsThePressedButtonEvenWhenRefused) {
  openMinutes();
  window->setAnimationType(A::hidden);
  ConfScreenShotMinutesActions::installed().isScreenShotOften = [] { return true; };
  const int64_t start = clock.now();
  window->toFrontCommand("conf_screen_shot_shortcut", Value());
  clock.flush();
  // From a hidden button the shortcut gives showAndClick, from a shown one shortcut. Both appear
  // although the rate check refuses the capture, so the animation is set whether or not a picture
  // follows.
  EXPECT_EQ(window->animationType(), A::showAndClick);
  EXPECT_TRUE(uploads.empty());
  advanceTo(start + 3000);
  EXPECT_EQ(window->animationType(), A::hidden);
  window->setAnimationType(A::show);
  window->toFrontCommand("conf_screen_shot_shortcut", Value());
  clock.flush();
  EXPECT_EQ(window->animationType(), A::shortcut);
}

TEST_F(ScreenShotTest, TheSourceOfThePicture) {
  using F = ZelkMeetingForceMasterType;
  // One layout with the plan expected for it. key points at a key owned by the window and stays
  // valid only while that window lives.
  struct Case {
    const char* name;
    ZelkVideoDisplayMode mode;
    F masterType;
    std::optional<int64_t> sharer;
    ZelkMeetingShareType shareType;
    const ViewKey* key;  // null: the host captures
    double ratio;
    const char* nativeType;
  };
  const std::vector<Case> cases = {
      {"speaker", ZelkVideoDisplayMode::speaker, F::none, std::nullopt, ZelkMeetingShareType::none,
       &window->mainContentKey(), 1, ""},
      {"gallery", ZelkVideoDisplayMode::gallery, F::none, std::nullopt, ZelkMeetingShareType::none,
       &window->galleryKey(), 1, ""},
      {"own screen share", ZelkVideoDisplayMode::gallery, F::shareScreen, kSelf,
       ZelkMeetingShareType::screen, nullptr, 1, "share_screen"},
      {"own board", ZelkVideoDisplayMode::speaker, F::rezizOdivi, kSelf,
       ZelkMeetingShareType::rezizOdivi, nullptr, 1, "white_board"},
      {"remote board", ZelkVideoDisplayMode::speaker, F::rezizOdivi, kBob,
       ZelkMeetingShareType::rezizOdivi, &window->rezizodiviViewKey(), 3, ""},
      {"remote screen", ZelkVideoDisplayMode::speaker, F::shareScreen, kBob,
       ZelkMeetingShareType::screen, &window->screenShareViewKey(), 3, ""},
      {"pinned screen, sharer gone", ZelkVideoDisplayMode::speaker, F::shareScreen, std::nullopt,
       ZelkMeetingShareType::none, nullptr, 1, "share_screen"},
      {"knowledge share", ZelkVideoDisplayMode::speaker, F::lumShare, kBob,
       ZelkMeetingShareType::lumShare, nullptr, 1, "lum_share"},
      {"pinned speaker", ZelkVideoDisplayMode::speaker, F::speaker, std::nullopt,
       ZelkMeetingShareType::none, &window->mainContentKey(), 1, ""},
  };
  MemberPtr bob = conf().getMemberById(kBob);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    conf().videoLayoutMode = c.mode;
    bob->localForceMasterType = c.masterType;
    // A case without a forced type has no forced member at all; in the others Bob is the pinned
    // one, whoever shares.
    conf().forceMasterMember = c.masterType == F::none ? nullptr : bob;
    conf().shareData.shareMember = c.sharer ? conf().getMemberById(*c.sharer) : nullptr;
    conf().shareData.shareType = c.shareType;
    const ConfScreenShotPlan plan = window->_screenShotPlan();
    ASSERT_EQ(plan.key.has_value(), c.key != nullptr);
    if (c.key) EXPECT_TRUE(*plan.key == *c.key);
    EXPECT_EQ(plan.pixelRatio, c.ratio);
    // Empty whenever a view gives the picture, so key and nativeType are never both set.
    EXPECT_EQ(plan.nativeType, c.nativeType);
    EXPECT_EQ(plan.masterType, c.masterType);
    // An empty sharer compares unequal to kSelf, so the pinned screen whose sharer has gone is no
    // own share, though the host captures it.
    EXPECT_EQ(plan.selfShare, c.sharer == kSelf);
  }
}

TEST_F(ScreenShotTest, ACaptureUploadsTheViewOrTheHostPicture) {
  openMinutes();
  // No view carries the key yet: no picture.
  capture();
  EXPECT_TRUE(uploads.empty());
  EXPECT_TRUE(logged("[ScreenShot] 未获取到截图"));

  QWidget view;
  view.resize(40, 30);
  view.setStyleSheet("background: red");
  // With no pin and no share the plan chooses the main content key, so this widget becomes the
  // source.
  window->mainContentKey().attach(&view);
  capture();
  ASSERT_EQ(uploads.size(), 1u);
  // The view is 40 x 30 and the ratio 1, so the JPEG has the same size; at the ratio 3 of remote
  // shares it would be 120 x 90.
  QImage picture = QImage::fromData(QByteArray::fromStdString(uploads[0]), "JPEG");
  EXPECT_EQ(picture.size(), QSize(40, 30));
  EXPECT_TRUE(logged(
      "[ScreenShot] 获取截图: globalKey:set masterType: ZelkMeetingForceMasterType.none "
      "isSelfShare: false"));

  // The AI minutes make the view's picture: one they cannot make says so in
  // their own words, and nothing is uploaded.
  QWidget flat;
  flat.resize(0, 0);
  window->mainContentKey().attach(&flat);
  logs.clear();
  capture();
  EXPECT_EQ(uploads.size(), 1u);
  EXPECT_TRUE(logged("[ScreenShot] pngData is null"));
  EXPECT_TRUE(logged("[ScreenShot] 未获取到截图"));
  // A usable view is attached again, so the next picture comes from the host by choice and not for
  // want of a view.
  window->mainContentKey().attach(&view);

  // The own board comes from the host, decoded from its Base64.
  conf().shareData.shareMember = conf().currentMember();
  conf().shareData.shareType = ZelkMeetingShareType::rezizOdivi;
  capture();
  // One entry in all, so none of the earlier captures asked the host, not even those that found no
  // picture.
  EXPECT_EQ(nativeTypes, std::vector<std::string>{"white_board"});
  ASSERT_EQ(uploads.size(), 2u);
  // The length is given because the last byte is zero, where a plain C string would end.
  EXPECT_EQ(uploads[1], std::string("\xff\xd8\xff\x00", 4));
}

}  // namespace
