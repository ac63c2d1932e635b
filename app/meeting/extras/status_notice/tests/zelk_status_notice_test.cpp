// The status notices over a conference of the meeting service: which one
// shows when several hold, how long the timed ones stay, what is reported,
// and the box the page draws.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "app/l10n/s.h"
#include "app/meeting/extras/status_notice/zelk_staus_notice_view_model.h"
#include "app/meeting/extras/status_notice/zelk_status_notice_page.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/shell/tests/shell_test_support.h"

namespace {

using namespace meeting_testing;
using Json = nlohmann::ordered_json;

// Tips on in every meeting, with the built-in texts.
const char kTipsEverywhere[] = R"({"enable":1,"show_weak_network_toast_only_for_interview":0,
  "enable_audio_media_service_toast":1,"audio_device_toast_show_time":4,
  "media_status_toast_self_en":"The network is currently poor",
  "media_status_toast_self_zh":"当前网络质量不佳",
  "audio_media_service_toast_en":"Network unstable. Check and switch network",
  "audio_device_open_fail_en":"Failed to open audio device",
  "audio_device_input_error_en":"Audio input device error"})";

// Tests run in a fixed order: choose the tips, build the meeting, create the view model, then feed
// it events. The helpers write the new state into the conference or member first and then call the
// view model's callback, so the state is already in place when the callback runs.
class StatusNoticeTest : public MeetingWorldTest {
 protected:
  StatusNoticeTest() {
    widgetsApp();
    S::load(Locale{"en", std::nullopt, std::nullopt});
    // The lambda reads tips when the question is asked, not when the fixture is built, so a test
    // can set it in its first line. With tips null, or for another feature key, the answer is an
    // empty Value.
    host.answerHostEvent("front_call_native_ABTest", [this](const Front2NAMessage& m) {
      const auto key = Json::parse(*m.params)["featureKey"].get<std::string>();
      if (key == "meeting_weak_network_toast_config" && tips) return Value(std::string(tips));
      return Value();
    });
    directory.current_->corpId = 1;
    directory.current_->personType = 1;
  }
  // The conference and the audio restart config live outside the fixture, so both are cleared here
  // to keep one test's setup out of the next. A model still held is disposed first, while its
  // conference is still current.
  ~StatusNoticeTest() override {
    if (model) model->dispose();
    service().currentConf.reset();
    VoipABTestConfig::autoRestartCoreaudioConfig.reset();
  }

  // A meeting of the user and Bob.
  void meet(std::optional<MeetingSource> source = std::nullopt) {
    // With no source given, the meeting is not marked as an interview, so tests calling meet()
    // without one load kTipsEverywhere to get notices.
    auto c = std::make_shared<Conference>();
    c->cid = 77;
    c->meetingSource = source;
    self = put(*c, kSelf);
    self->personType = MeetingPersonType::staff;
    c->assignCurrentMember(self);
    bob = put(*c, kBob);
    service().currentConf = c;
  }
  // The same member object goes into both the map and the joined list, so a later change to self
  // or bob is seen through either.
  MemberPtr put(Conference& c, int64_t uid) {
    auto m = ConferenceMember::create(uid, std::nullopt, "");
    m->setStatus(ConfMemberStatus::inCall);
    c.allMembersMap.put(uid, m);
    c.joinedMembers.push_back(m);
    return m;
  }
  Conference& conf() { return *service().currentConf; }
  // Set tips and call meet() before this. Running the clock until idle is fine here because no
  // timed notice is up yet; later steps use settle() instead.
  void start() {
    model = ZelkStausNoticeViewModel::create();
    clock.runUntilIdle();
  }
  // The status goes in twice, on the member's networkQuality and as the callback's last argument,
  // and the two must agree.
  void selfNetwork(MemberNetworkStatus status) {
    self->networkQuality->status = status;
    model->onConferenceMemberChanged(conf(), self, std::nullopt, std::nullopt, std::nullopt, status);
    settle();
  }
  void udp(int64_t state) {
    conf().audioNetworkState = state;
    model->onSdkAudioMediaStateChanged();
    settle();
  }
  void device(int64_t value) {
    conf().audioDeviceInfo = value;
    model->onSdkAudioDeviceError();
    settle();
  }
  // What is due now, without the timers that end the notices.
  void settle() {
    // Time does not advance here. The repeated flush gives work queued during one pass a chance to
    // run in a later one.
    for (int i = 0; i < 4; ++i) clock.flush();
  }
  // The "type"s of the weak-status reports so far.
  std::vector<std::string> weakReports() const {
    // The report sits in the message parameters, or one level deeper when "data" holds it as a
    // JSON string that needs a second parse. The result keeps the order of sending, and a report
    // without a type yields an empty string.
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json p = Json::parse(m.params.value_or("{}"));
      if (p.contains("data")) p = Json::parse(p["data"].get<std::string>());
      if (p.value("rep_id", "") == "20003.15.4") out.push_back(p["rep_params"].value("type", ""));
    }
    return out;
  }

  // Null leaves the config question without an answer, which gives the defaults.
  const char* tips = nullptr;
  MemberPtr self, bob;
  std::shared_ptr<ZelkStausNoticeViewModel> model;
};

TEST_F(StatusNoticeTest, TheDefaultsKeepTheNoticesToInterviews) {
  meet(MeetingSource::order);
  start();
  // All three triggers are raised, since the interview-only default holds back the network, audio
  // media and device notices alike.
  selfNetwork(MemberNetworkStatus::bad);
  udp(3);
  device(5);
  EXPECT_EQ(model->currentNotice(), NoticeType::unknown);
  EXPECT_TRUE(model->activeNotices().empty());
  ASSERT_TRUE(conf().netTipsEntity.tipsConfig);
  EXPECT_EQ(conf().netTipsEntity.tipsConfig->showWeakNetworkToastOnlyForInterview, 1);
}

TEST_F(StatusNoticeTest, TheHigherNoticeShowsAndTheLowerComesBack) {
  tips = kTipsEverywhere;
  meet();
  start();
  selfNetwork(MemberNetworkStatus::disconnect);
  EXPECT_EQ(model->currentNotice(), NoticeType::weakNetworkSelf);
  udp(3);
  EXPECT_EQ(model->currentNotice(), NoticeType::udpError);
  // The weak network was never cleared, only covered, so ending the audio notice is enough to
  // bring it back.
  udp(0);
  EXPECT_EQ(model->currentNotice(), NoticeType::weakNetworkSelf);
  // The other party's network alone.
  selfNetwork(MemberNetworkStatus::good);
  bob->networkQuality->status = MemberNetworkStatus::bad;
  model->onJoinedMemberChanged();
  settle();
  EXPECT_EQ(model->currentNotice(), NoticeType::wekNetworkOther);
  bob->networkQuality->status = MemberNetworkStatus::medium;
  model->onJoinedMemberChanged();
  settle();
  EXPECT_EQ(model->currentNotice(), NoticeType::unknown);
  // Each change to a shown notice adds one report: "1" for the user's own network, "4" for the
  // audio state, "1" again when the own network resurfaces, "2" for Bob's network. The changes to
  // no notice add none.
  EXPECT_EQ(weakReports(), (std::vector<std::string>{"1", "4", "1", "2"}));
}

TEST_F(StatusNoticeTest, AnAudioDeviceErrorShowsForItsTimeOverTheWeakNetwork) {
  tips = kTipsEverywhere;
  meet();
  start();
  selfNetwork(MemberNetworkStatus::bad);
  device(5);
  EXPECT_EQ(model->currentNotice(), NoticeType::audioDeviceError);
  EXPECT_EQ(model->audioDeviceStatus(), 5);
  // Reported again: one notice, one timer, one report.
  clock.advance(2000);
  device(5);
  // The notice lasts 4 seconds, from audio_device_toast_show_time. Here 2000 + 1999 = 3999 ms have
  // passed since the first error, and one more ends it, so the repeated 5 did not restart the
  // timer.
  clock.advance(1999);
  EXPECT_EQ(model->currentNotice(), NoticeType::audioDeviceError);
  clock.advance(1);
  EXPECT_EQ(model->currentNotice(), NoticeType::weakNetworkSelf);
  EXPECT_EQ(model->audioDeviceStatus(), 0);
  // A new value restarts the time and is reported.
  device(6);
  clock.advance(3000);
  // The value 20 arrives 3000 ms after 6. The notice is still up 3999 ms later, 6999 ms after the
  // 6, so the first timer no longer ends it.
  device(20);
  EXPECT_EQ(model->audioDeviceStatus(), 20);
  clock.advance(3999);
  EXPECT_EQ(model->currentNotice(), NoticeType::audioDeviceError);
  clock.advance(1);
  EXPECT_EQ(model->currentNotice(), NoticeType::weakNetworkSelf);
  int deviceReports = 0;
  for (const auto& r : weakReports()) deviceReports += r != "1";
  // One report each for 5, 6 and 20. The repeated 5 adds none, and the weak network's "1" is left
  // out of the count.
  EXPECT_EQ(deviceReports, 3);
}

// The page is gone, its timer is not: when it fires it still clears the
// device notice, and the weak network, current again, is reported.
TEST_F(StatusNoticeTest, ATimerRunningAtTheDisposalStillClearsItsNotice) {
  tips = kTipsEverywhere;
  meet();
  start();
  selfNetwork(MemberNetworkStatus::bad);
  device(5);
  ASSERT_EQ(model->currentNotice(), NoticeType::audioDeviceError);
  const size_t reports = weakReports().size();
  // A weak pointer watches the model without keeping it alive, so the last check shows that
  // nothing holds it once the timer has run.
  std::weak_ptr<ZelkStausNoticeViewModel> gone = model;
  model->dispose();
  model.reset();
  clock.advance(5000);
  clock.runUntilIdle();
  const auto after = weakReports();
  ASSERT_EQ(after.size(), reports + 1);
  EXPECT_EQ(after.back(), "1");
  EXPECT_TRUE(gone.expired());
}

TEST_F(StatusNoticeTest, OnlyErrorValuesRaiseTheDeviceNotice) {
  tips = kTipsEverywhere;
  meet();
  start();
  for (int64_t value : {0, 1, 17, 19, 22}) {
    device(value);
    EXPECT_EQ(model->currentNotice(), NoticeType::unknown) << value;
  }
  // While this config is enabled, 18 raises no notice. Once it is reset, the same value does, so
  // the earlier ignored 18 does not count as a repeat.
  VoipABTestConfig::autoRestartCoreaudioConfig = Json{{"enable", 1}};
  device(18);
  EXPECT_EQ(model->currentNotice(), NoticeType::unknown);
  VoipABTestConfig::autoRestartCoreaudioConfig.reset();
  device(18);
  EXPECT_EQ(model->currentNotice(), NoticeType::audioDeviceError);
}

TEST_F(StatusNoticeTest, TheCandidateLeavesAndComesBack) {
  // No tips are loaded, so this runs on the defaults; the interview source and the single-person
  // detail make canShowBackgroundNotice() true.
  meet(MeetingSource::interview);
  conf().bookingInfo.interviewDetail = std::make_shared<InterviewInfo>();
  conf().bookingInfo.interviewDetail->interviewType = QeBMInterviewType::SignlePerson;
  ASSERT_TRUE(conf().canShowBackgroundNotice());
  start();
  ZelkStatusNoticePage page;
  bob->backgroundStatus = 1;
  model = page.viewModel();
  model->onBackgroundChange();
  EXPECT_EQ(model->currentNotice(), NoticeType::background);
  EXPECT_EQ(page._getNoticeText(), "The candidate has exited the interview interface.");
  EXPECT_EQ(page.iconPath(), "images/voip_error_notice.png");
  bob->backgroundStatus = 2;
  model->onBackgroundChange();
  EXPECT_EQ(page._getNoticeText(), "The candidate has returned to the interview interface.");
  EXPECT_EQ(page.iconPath(), "images/voip_normal_notice.png");
  EXPECT_TRUE(page.isVisibleTo(nullptr) || page.width() > 0);
  EXPECT_EQ(page.height(), ZelkStatusNoticePage::kHeight);
  // The returned notice is timed: it holds until the last millisecond before kReturnedMs and is
  // gone at kReturnedMs, when the page shrinks to nothing.
  clock.advance(ZelkStausNoticeViewModel::kReturnedMs - 1);
  EXPECT_EQ(model->currentNotice(), NoticeType::background);
  clock.advance(1);
  EXPECT_EQ(model->currentNotice(), NoticeType::unknown);
  EXPECT_EQ(page.size(), QSize(0, 0));
  // Going to no notice reports nothing; the background notice is not reported.
  EXPECT_TRUE(weakReports().empty());
  // The page is destroyed at the end of this body, before the fixture's destructor runs. Dropping
  // the pointer keeps that destructor from disposing the page's model again.
  model = nullptr;
}

// The conference service the app installs delivers the RTC engine's media
// events and the peer's status notifies to the page's view model.
TEST_F(StatusNoticeTest, TheConferenceServiceDrivesTheNotices) {
  tips = kTipsEverywhere;
  meet();
  conf().setClientStatus(ConfClientStatus::connected);
  ZelkStatusNoticePage page;
  model = page.viewModel();
  clock.runUntilIdle();
  // The first argument selects the kind of event, 2 for the audio network and 6 for the device;
  // the second is its value.
  service().teklSDKAudioMediaStateChanged(2, 3);
  settle();
  EXPECT_EQ(model->currentNotice(), NoticeType::udpError);
  EXPECT_EQ(page._getNoticeText(), "Network unstable. Check and switch network");
  service().teklSDKAudioMediaStateChanged(6, 5);
  settle();
  EXPECT_EQ(model->currentNotice(), NoticeType::audioDeviceError);
  EXPECT_EQ(page._getNoticeText(), "Failed to open audio device");
  clock.advance(4000);
  // Only the device notice timed out. The network value 3 still stands until the 1 below clears
  // it.
  EXPECT_EQ(model->currentNotice(), NoticeType::udpError);
  service().teklSDKAudioMediaStateChanged(2, 1);
  settle();
  EXPECT_EQ(model->currentNotice(), NoticeType::unknown);
  // Disposed with the page: the service calls it no more.
  model = nullptr;
}

TEST_F(StatusNoticeTest, ThePageDrawsTheNotice) {
  tips = kTipsEverywhere;
  meet();
  ZelkStatusNoticePage page;
  clock.runUntilIdle();
  self->networkQuality->status = MemberNetworkStatus::bad;
  page.viewModel()->onConferenceMemberChanged(conf(), self, std::nullopt, std::nullopt,
                                              std::nullopt, MemberNetworkStatus::bad);
  // Running until idle does not remove this notice, because the weak network one lasts as long as
  // its condition.
  clock.runUntilIdle();
  EXPECT_EQ(page._getNoticeText(), "The network is currently poor");
  EXPECT_EQ(page.height(), 32);
  EXPECT_GT(page.width(), 2 * 14 + 14 + 4);
  EXPECT_EQ(_getAudioDeviceErrorText(18, true), "Audio input device error");
  // A value without a text gives nullopt, in line with 19 raising no notice above.
  EXPECT_EQ(_getAudioDeviceErrorText(19, true), std::nullopt);
  const QImage shot = page.grab().toImage();
  // The picture goes to the folder named by the environment variable, or to the temp folder if it
  // is unset. It is for viewing; the test checks the grabbed image itself.
  const QString out = qEnvironmentVariable("VELACORD_PICTURES", QDir::tempPath());
  shot.save(out + "/status_notice.png");
  // The sample is taken 4 pixels in from the right edge at half of the 32 pixel height, where the
  // box's fill is expected.
  EXPECT_EQ(shot.pixelColor(page.width() - 4, 16), QColor(63, 63, 66));
}

}  // namespace
