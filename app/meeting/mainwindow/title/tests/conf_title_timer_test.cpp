// The title bar's custom-timer digits and mark, and its share and record
// marks.
#include <QFile>

#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/service/zelk_meeting_audio_player.h"
#include "app/services/asset_bundle.h"

namespace {

using namespace main_window_testing;

class ConfTitleTimerTest : public MainWindowStatesTest {
 protected:
  ConfTitleTimerTest() {
    S::load(Locale{"en", std::nullopt, std::nullopt});
    conference = current(ConfClientStatus::onGoing);
    title = ConfTitleBarViewModel::create();
    title->addListener([this] { ++notified; });
  }
  // There is no null check, so a test must leave a model in title. The count-down test has
  // disposed its model already, so dispose() has to stand a second call.
  ~ConfTitleTimerTest() override { title->dispose(); }

  // Joins the four digits as minutes and seconds: {0, 1, 0, 5} gives "01:05".
  static std::string digits(const ConfTemplateTimerNixieTube& t) {
    return std::to_string(t.digits[0]) + std::to_string(t.digits[1]) + ":" +
           std::to_string(t.digits[2]) + std::to_string(t.digits[3]);
  }

  std::shared_ptr<Conference> conference;
  std::shared_ptr<ConfTitleBarViewModel> title;
  int notified = 0;
};

TEST_F(ConfTitleTimerTest, DigitsColourAndMarkFollowTheRemainingTime) {
  struct Case {
    const char* name;
    bool running;
    int64_t remaining;
    std::string digits;
    NixieTubeColor color;
    ConfTimerFlag flag;
  };
  // Time left is cut down to whole seconds (59999 shows 00:59), while overtime is rounded up (-500
  // shows 00:01). Green ends below 60000 ms, and the last flag starts below 6000 ms, just when the
  // digits reach 00:05. 200 minutes stop at 99:59. A paused timer is gray with the pause flag on
  // either side of zero.
  const std::vector<Case> cases = {
      {"a minute and more", true, 61000, "01:01", NixieTubeColor::green, ConfTimerFlag::countdown},
      {"exactly a minute", true, 60000, "01:00", NixieTubeColor::green, ConfTimerFlag::countdown},
      {"under a minute", true, 59999, "00:59", NixieTubeColor::red, ConfTimerFlag::lessOneMinute},
      {"six seconds", true, 6000, "00:06", NixieTubeColor::red, ConfTimerFlag::lessOneMinute},
      {"under six seconds", true, 5999, "00:05", NixieTubeColor::red,
       ConfTimerFlag::lessFiveSecond},
      {"none left", true, 0, "00:00", NixieTubeColor::red, ConfTimerFlag::lessFiveSecond},
      {"half a second over", true, -500, "00:01", NixieTubeColor::orange, ConfTimerFlag::timeout},
      {"61 s over", true, -61000, "01:01", NixieTubeColor::orange, ConfTimerFlag::timeout},
      {"above 99:59", true, 200 * 60000, "99:59", NixieTubeColor::green, ConfTimerFlag::countdown},
      {"paused with time left", false, 30000, "00:30", NixieTubeColor::gray, ConfTimerFlag::pause},
      {"paused over time", false, -3000, "00:03", NixieTubeColor::gray, ConfTimerFlag::pause},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A period counts only while expiry is not 0, so each case sets it first. The cases share one
    // model, and each must replace what the one before it left.
    conference->customTimerEntity.expiry = 300000;
    conference->customTimerEntity.running = c.running;
    conference->customTimerEntity.ringing = true;
    title->onCustomTimerPeriod(c.remaining);
    EXPECT_EQ(digits(title->nixieTube()), c.digits);
    EXPECT_EQ(title->nixieTube().color, c.color);
    const ConfTemplateTimer& t = title->templateTimer();
    EXPECT_EQ(t.flag, c.flag);
    EXPECT_FALSE(t.idle);
    EXPECT_TRUE(t.flagShown);
    // The caption is empty while a timer exists; the idle state brings it back.
    EXPECT_EQ(t.title, "");
  }
}

TEST_F(ConfTitleTimerTest, WithoutATimerNothingChangesAndAChangeResets) {
  conference->customTimerEntity.expiry = 300000;
  conference->customTimerEntity.running = true;
  title->onCustomTimerPeriod(30000);
  const auto tube = title->nixieTube();
  // An expiry of 0 means there is no timer. The period of 10000 is then ignored: the tube keeps
  // 00:30 and the flag stays as 30000 ms left it.
  conference->customTimerEntity.expiry = 0;
  title->onCustomTimerPeriod(10000);
  EXPECT_EQ(title->nixieTube(), tube);
  EXPECT_EQ(title->templateTimer().flag, ConfTimerFlag::lessOneMinute);

  // The timer went away: idle defaults.
  title->onCustomTimerChanged();
  EXPECT_EQ(title->nixieTube(), ConfTemplateTimerNixieTube{});
  EXPECT_TRUE(title->templateTimer().idle);
  EXPECT_EQ(title->templateTimer().flag, ConfTimerFlag::unknown);
  EXPECT_EQ(title->templateTimer().title, S().meeting_custom_timer());

  // With no current conference a period has nothing to work on, so the tube stays at its defaults.
  service().currentConf.reset();
  title->onCustomTimerPeriod(10000);
  EXPECT_EQ(title->nixieTube(), ConfTemplateTimerNixieTube{});
}

TEST_F(ConfTitleTimerTest, RecordsAndTubesNotifyOnlyOnARealChange) {
  ConfTemplateTimer t = title->templateTimer();
  const int before = notified;
  t.ringing = !t.ringing;  // ringing alone does not count
  title->setTemplateTimer(t);
  EXPECT_EQ(notified, before);
  // The setter dropped the whole record, so the stored ringing is unchanged. The local copy keeps
  // the flipped value and is passed again below with a new flag.
  EXPECT_NE(title->templateTimer().ringing, t.ringing);
  t.flag = ConfTimerFlag::pause;
  title->setTemplateTimer(t);
  EXPECT_EQ(notified, before + 1);
  EXPECT_EQ(title->templateTimer().flag, ConfTimerFlag::pause);

  // No period has run in this test, so a default tube equals the stored one and notifies nobody.
  ConfTemplateTimerNixieTube tube;
  title->setNixieTube(tube);
  EXPECT_EQ(notified, before + 1);
  tube.digits[3] = 7;
  title->setNixieTube(tube);
  EXPECT_EQ(notified, before + 2);
}

TEST_F(ConfTitleTimerTest, TimerPageAndLayoutChoice) {
  int opened = 0;
  title->showTimerPage();  // no view yet
  title->timerPageCallback = [&] { ++opened; };
  title->showTimerPage();
  EXPECT_EQ(opened, 1);
  title->changeConfLayoutMode(ZelkVideoDisplayMode::gallery);
  clock.runUntilIdle();
  EXPECT_EQ(conference->videoLayoutMode, ZelkVideoDisplayMode::gallery);
}

TEST_F(ConfTitleTimerTest, TheScreenShareBarHearsEveryChangeAndTheSharersPeriods) {
  // What reaches the bar's engine: "method remaining 'operator'".
  const auto bar = [this] {
    std::vector<std::string> out;
    for (const Json& relay : hostCommands("engine_state_sync")) {
      if (relay["engineTypes"] != Json{1}) continue;
      const Json& p = relay["callParams"];
      out.push_back(relay["callMethod"].get<std::string>() + " " +
                    std::to_string(p["localRemainTimeMs"].get<int64_t>()) + " '" +
                    p["opUserName"].get<std::string>() + "'");
    }
    host.clearSent();
    return out;
  };
  bool sharingStyle = true;
  // The source holds a reference to a local variable, so it has to be removed before the test body
  // ends.
  ConfEngineBase::setScreenShareStyleSource([&] { return sharingStyle; });
  conference->customTimerEntity.expiry = 300000;
  conference->customTimerEntity.running = false;
  // A change is relayed with this ttl, a period with the value passed in. That is why 120000 and
  // 118000 appear in the expected texts below.
  conference->customTimerEntity.ttl = 120000;
  conference->customTimerEntity.opUserId = kAlice;
  host.clearSent();
  // Another member shares: the bar hears the change, not the periods.
  conference->shareData.shareMember = conference->getMemberById(kAlice);
  title->onCustomTimerChanged();
  // Not relayed while Alice shares, yet the title bar's own flag still follows it.
  title->onCustomTimerPeriod(119000);
  EXPECT_EQ(bar(), (std::vector<std::string>{"timer_changed 120000 'Alice'"}));
  EXPECT_EQ(title->templateTimer().flag, ConfTimerFlag::pause);

  // The user shares: every period too, with the operator's name.
  conference->shareData.shareMember = conference->currentMember();
  title->onCustomTimerPeriod(118000);
  EXPECT_EQ(bar(), (std::vector<std::string>{"timer_period 118000 'Alice'"}));

  // An operator who is not in the meeting has no name; a removed timer is
  // still handed over, so the bar can clear its own.
  conference->customTimerEntity.opUserId = 999;
  conference->customTimerEntity.expiry = 0;
  title->onCustomTimerChanged();
  EXPECT_EQ(bar(), (std::vector<std::string>{"timer_changed 120000 ''"}));
  EXPECT_TRUE(title->templateTimer().idle);

  // Outside the screen-share style, and without a conference, nothing.
  sharingStyle = false;
  title->onCustomTimerChanged();
  title->onCustomTimerPeriod(1000);
  // The style is switched on again so that the next two calls are held back by the missing
  // conference alone. One check afterwards covers all four calls.
  sharingStyle = true;
  service().currentConf.reset();
  title->onCustomTimerChanged();
  title->onCustomTimerPeriod(1000);
  EXPECT_TRUE(bar().empty());
  ConfEngineBase::setScreenShareStyleSource(nullptr);
}

TEST_F(ConfTitleTimerTest, FiveMinutesAskForAnExpiryOf300000Ms) {
  sent.clear();
  // 5 minutes x 60 x 1000 gives the 300000 ms expected in the heads, and true becomes "1".
  title->startCustomTimer(5, true);
  // A flush runs only what is due now, and that work can queue more, so several rounds let the
  // request get as far as being sent.
  for (int i = 0; i < 20; ++i) clock.flush();
  ASSERT_EQ(sentKeys(), (std::vector<std::string>{"multimedia:timer"}));
  // Copied into a map to look heads up by name; a missing one reads as an empty string and fails
  // its check.
  std::map<std::string, std::string> heads(sent[0].heads.begin(), sent[0].heads.end());
  EXPECT_EQ(heads["expiry"], "300000");
  EXPECT_EQ(heads["ringing"], "1");
  EXPECT_EQ(heads["action"], "set");
}

TEST_F(ConfTitleTimerTest, ShareAndRecordMarks) {
  EXPECT_FALSE(title->confSharing());
  const MemberPtr alice = conference->getMemberById(kAlice);
  alice->sharing = true;
  conference->shareData.shareMember = alice;
  conference->shareData.shareType = ZelkMeetingShareType::screen;
  // The model's marks follow the conference's share data only after this call.
  title->refreshShareState();
  EXPECT_TRUE(title->confSharing());
  EXPECT_FALSE(title->galleryEnable);
  // Clearing the share member is enough: Alice's sharing flag and the share type are still set.
  conference->shareData.shareMember = nullptr;
  title->refreshShareState();
  EXPECT_FALSE(title->confSharing());

  conference->smartRecord.isRecording = true;
  // The argument is empty, so the mark has to come from the conference's own recording state. Once
  // no conference is current, the same call turns it off.
  title->onSmartRecordStatusChanged(std::nullopt);
  EXPECT_TRUE(title->recordState);
  service().currentConf.reset();
  title->onSmartRecordStatusChanged(std::nullopt);
  EXPECT_FALSE(title->recordState);
}

}  // namespace

namespace {

// Stands in for the sound backend and writes down each call in order. Nothing ends by itself: a
// test calls complete() to finish a sound. The list belongs to the test and has to outlive the
// calls made here.
class CountDownPlayer : public RingPlayerBackend {
 public:
  explicit CountDownPlayer(std::vector<std::string>* played) : played_(played) {}
  void play(const std::string& asset, double volume) override {
    // The cast cuts off fractions, so a volume of 1.0 is written as "@1".
    played_->push_back(asset + "@" + std::to_string(static_cast<int>(volume)));
  }
  void stop() override { played_->push_back("stop"); }

 private:
  std::vector<std::string>* played_;
};

TEST_F(ConfTitleTimerTest, CountDownTicksFiveTimesThenDings) {
  std::vector<std::string> played;
  CountDownPlayer* player = nullptr;
  // The fixture's model was made before this factory was set, so it is disposed and a new one
  // created. The lambda refers to locals, which is why the factory is cleared further down.
  ringBackendFactory() = [&] {
    auto made = std::make_unique<CountDownPlayer>(&played);
    player = made.get();
    return made;
  };
  // The player is made with the model, before any sound.
  title->dispose();
  title = ConfTitleBarViewModel::create();
  ASSERT_NE(player, nullptr);
  CountDownPlayer* const made = player;
  title->playTimerCountDownAudio();  // ringing off
  EXPECT_TRUE(played.empty());

  ConfTemplateTimer t = title->templateTimer();
  // Ringing alone would be dropped by the setter; the flag changes with it, so both are stored.
  t.ringing = true;
  t.flag = ConfTimerFlag::lessFiveSecond;
  title->setTemplateTimer(t);
  title->playTimerCountDownAudio();
  EXPECT_EQ(player, made) << "the one player of the model";
  // The call above starts the first tick. Completions one to four start the other four ticks, the
  // fifth starts the ding and the sixth ends it, leaving the counter at 0.
  for (int i = 0; i < 6; ++i) player->complete("completed");
  const std::string tick = "assets/mt/mt_countdown_second.wav@1";
  const std::string ding = "assets/mt/mt_countdown_ding.wav@1";
  EXPECT_EQ(played, (std::vector<std::string>{tick, tick, tick, tick, tick, ding}));
  EXPECT_EQ(title->countDownCounter, 0);
  title->dispose();
  EXPECT_EQ(played.back(), "stop");
  ringBackendFactory() = nullptr;

  // Both sounds are WAV files in the bundle, where the player looks for them.
  for (const char* asset : {"assets/mt/mt_countdown_second.wav", "assets/mt/mt_countdown_ding.wav"}) {
    QFile file(AssetBundle::filePath(QString::fromUtf8(asset)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << asset << " is not in the bundle";
    // A WAV header has "RIFF" in bytes 0 to 3, a size in 4 to 7 and "WAVE" in 8 to 11, so 12 bytes
    // are enough.
    const QByteArray head = file.read(12);
    EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") << asset;
  }
}

}  // namespace
