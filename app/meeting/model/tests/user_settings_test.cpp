/*
 * Checks the settings kept per user, the audio device description and the entities for network
 * tips and quick rejection against a faked host. Answers are put into the `ab` map, a task is
 * driven to its end with the fixture's clock, and the test then looks at the result, the stored
 * bytes or the log lines. The entities decode their text once and keep the result, so cases that
 * need another text build a new entity. Cases that count log lines clear the sent messages first,
 * because the log is read from what the host was sent.
 */
#include <algorithm>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/model/config/net_tips_entity.h"
#include "app/meeting/model/config/reject_config.h"
#include "app/meeting/model/config/tips_config.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/audio_device_info.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/tests/config_test_support.h"
#include "app/services/base_wrapper_command.h"

namespace {

using Json = nlohmann::ordered_json;

// The preference host is a member, so each test works on its own one and can restart it to read
// back what was really stored.
class UserSettingsTest : public ConfigTest {
 protected:
  // Drives a task to its end from the test thread: the clock has to run before get(), since the
  // work advances only when the clock does. Whatever the task leaves in the future is taken by
  // get().
  template <class T>
  T run(QCoro::Task<T>&& task) {
    auto f = engine::toFuture(std::move(task));
    clock.runUntilIdle();
    // A void task has no value to return, yet get() is still called so that its outcome is taken
    // and not dropped.
    if constexpr (std::is_void_v<T>) {
      f.get();
    } else {
      return f.get();
    }
  }
  PreferenceHost prefs;
};

TEST_F(UserSettingsTest, SettingsArePerUserAndTyped) {
  using S = ZelkAppConfigStorage;
  // The current user here has id 42, which follows the name after a colon, so two users of one
  // store do not share a setting.
  EXPECT_EQ(S::_userSaveKey("ReductionGuideShowed"), "ReductionGuideShowed:42");
  // Nothing is stored under this name yet, so the fallback passed as second argument comes back.
  EXPECT_TRUE(run(S::getBoolValueFromUserSharePref("voip_video_mirror_switch", true)));
  EXPECT_FALSE(run(S::getBoolValueIfKeyExist()));
  // This write is what makes the keyless existence check turn from false to true.
  EXPECT_TRUE(run(S::setBoolValueToUserSharePref("EnableNoiseReduction_v2", false)));
  EXPECT_TRUE(run(S::getBoolValueIfKeyExist()));  // a stored false still exists
  // The fallback is true here, so a false result can only come from the store.
  EXPECT_FALSE(run(S::getBoolValueFromUserSharePref("EnableNoiseReduction_v2", true)));

  EXPECT_TRUE(run(S::setStringValueToUserSharePref("ar_virtual_bg_selected_item", "beach")));
  // An empty text and an empty key are both refused with false, and the refused write leaves the
  // earlier "beach" in place.
  EXPECT_FALSE(run(S::setStringValueToUserSharePref("ar_virtual_bg_selected_item", "")));
  EXPECT_FALSE(run(S::setStringValueToUserSharePref("", "x")));
  EXPECT_EQ(run(S::getStringValueFromUserSharePref("ar_virtual_bg_selected_item")), "beach");
  EXPECT_TRUE(run(S::setBoolValueVirtualBGGuide("virtual_bg_guide", true)));

  // The store holds each under the exact key, with its kind.
  struct Stored {
    const char* key;
    Value value;
  };
  // The two settings with the user's id end in ":42", while the guide flag is stored under its
  // bare name and is therefore shared by all users of the store.
  const Stored stored[] = {{"EnableNoiseReduction_v2:42", Value(false)},
                           {"ar_virtual_bg_selected_item:42", Value("beach")},
                           {"virtual_bg_guide", Value(true)}};
  // The restart comes before the reads, so the check rests on what the store kept and not on a
  // value remembered by a client.
  prefs.restart();
  for (const Stored& s : stored) {
    auto bytes = prefs.store().get(s.key);
    ASSERT_TRUE(bytes) << s.key;
    // The bytes are decoded and compared as a Value, which tells a boolean false from a text or a
    // number.
    EXPECT_EQ(channels::StandardMessageCodec().decode(*bytes), s.value) << s.key;
  }

  // Before the user is known a setting goes to ":0" and is not seen later.
  directory.current_.reset();
  EXPECT_TRUE(run(S::setBoolValueToUserSharePref("ReductionGuideShowed", true)));
  EXPECT_TRUE(prefs.store().get("ReductionGuideShowed:0"));
  User me;
  me.imid = 42;
  directory.current_ = me;
  EXPECT_FALSE(run(S::getBoolValueFromUserSharePref("ReductionGuideShowed")));
}

TEST_F(UserSettingsTest, AudioDevicesFromTheHostsDescription) {
  struct Case {
    const char* name;
    std::optional<Json> map;
    ZelkAudioSessionPort port;
    std::string deviceName;
    std::string deviceId;
    bool valid;
  };
  // The port is taken only from a number: 3 gives speaker, while the text "3" falls back to
  // normal. Without a deviceId the id is made from the port, as in "ZelkAudioSessionPort.speaker",
  // and an integer id 42 becomes the text "42". A missing isValid counts as true, but no
  // description at all gives an invalid device.
  const Case cases[] = {
      {"none", std::nullopt, ZelkAudioSessionPort::other, "", "", false},
      {"speaker", Json{{"portType", 3}}, ZelkAudioSessionPort::speaker, "Speaker",
       "ZelkAudioSessionPort.speaker", true},
      {"port as text", Json{{"portType", "3"}}, ZelkAudioSessionPort::normal, "",
       "ZelkAudioSessionPort.normal", true},
      {"integer id", Json{{"deviceId", 42}, {"deviceName", "USB Mic"}, {"isValid", false}},
       ZelkAudioSessionPort::normal, "USB Mic", "42", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null pointer stands for a host that described nothing; otherwise it points into the case,
    // which outlives the call.
    const AudioDeviceInfo info = AudioDeviceInfo::fromJson(c.map ? &*c.map : nullptr);
    EXPECT_EQ(info.portType, c.port);
    EXPECT_EQ(info.deviceName, c.deviceName);
    EXPECT_EQ(info.deviceId, c.deviceId);
    EXPECT_EQ(info.isValid, c.valid);
  }
  // A number outside the known ports is an error, unlike a portType of the wrong kind, which
  // quietly becomes normal.
  const Json outside = {{"portType", 7}};
  EXPECT_THROW(AudioDeviceInfo::fromJson(&outside), MeetingRangeError);
  EXPECT_EQ(AudioDeviceInfo::fromPortType(ZelkAudioSessionPort::bluetooth),
            AudioDeviceInfo::fromPortType(ZelkAudioSessionPort::bluetooth));
  AudioDeviceInfo other = AudioDeviceInfo::fromPortType(ZelkAudioSessionPort::bluetooth);
  // Only the port changes; name and id are still those of the bluetooth device, so the two differ
  // only if equality compares the port too.
  other.portType = ZelkAudioSessionPort::headphones;
  EXPECT_FALSE(other == AudioDeviceInfo::fromPortType(ZelkAudioSessionPort::bluetooth));
  // An integer volume is not a decimal number: it stays as the host wrote
  // it, an integer; a decimal one is set as a decimal.
  const Json volumes = {{"inputVolume", 1}, {"ouputVolume", 0.5}};
  const AudioDeviceInfo v = AudioDeviceInfo::fromJson(&volumes);
  EXPECT_TRUE(v.deviceInfo->at("inputVolume").is_number_integer());
  EXPECT_EQ(v.deviceInfo->at("inputVolume").get<int64_t>(), 1);
  EXPECT_TRUE(v.deviceInfo->at("ouputVolume").is_number_float());
  EXPECT_EQ(v.deviceInfo->at("ouputVolume").get<double>(), 0.5);
}

TEST_F(UserSettingsTest, AudioDevicesNameTheirPortKindInEnglish) {
  ::S::load(Locale{"en", std::nullopt, std::nullopt});
  // Kinds without a name of their own, such as normal and other, give an empty text rather than a
  // placeholder.
  const std::pair<ZelkAudioSessionPort, const char*> names[] = {
      {ZelkAudioSessionPort::none, ""},
      {ZelkAudioSessionPort::normal, ""},
      {ZelkAudioSessionPort::receiver, "Earpiece"},
      {ZelkAudioSessionPort::speaker, "Speaker"},
      {ZelkAudioSessionPort::headphones, "Wired headset"},
      {ZelkAudioSessionPort::bluetooth, "Bluetooth"},
      {ZelkAudioSessionPort::other, ""},
  };
  for (const auto& [port, name] : names) {
    EXPECT_EQ(AudioDeviceInfo::fromPortType(port).deviceName, name) << enumText(port);
  }
  ::S::resetForTest();
  // The messages loaded above live in global objects, so they are dropped for the tests that
  // follow.
  MessageService::instance().reset();
}

TEST_F(UserSettingsTest, EntitiesDecodeTheirSettingsOnceAndLogTheText) {
  ab["meeting_weak_network_toast_config"] = Value(std::string(R"({"enable":1})"));
  ab["meeting_reject_quick_reply_config"] = Value(std::string(R"({"toast_interval":10})"));
  NetTipsEntity tips;
  run(tips.initConfig());
  ASSERT_TRUE(tips.tipsConfig);
  EXPECT_EQ(tips.tipsConfig->enable, 1);
  RejectEntity reject;
  run(reject.initConfig());
  ASSERT_TRUE(reject.rejectConfig);
  EXPECT_EQ(reject.rejectConfig->toastInterval, 10);
  const auto lines = logLines();
  // The line holds the host's text as it came, not the decoded settings written out again.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      R"([NetTipsEntity]--[VideoConf][net]init config {"enable":1})"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      R"([RejectEntity]--[VideoConf][incoming]init config {"toast_interval":10})"),
            lines.end());
  // Once decoded, an entity keeps its settings.
  tips.tipsConfig->enable = 7;
  // 7 and 70 occur in neither text, so a second decoding would show up as 1 and 10.
  reject.rejectConfig->toastInterval = 70;
  // The count is taken before the repeated loads: an entity that already has settings must not
  // even ask the host.
  const size_t asks = abAsked.size();
  run(tips.initConfig());
  run(reject.initConfig());
  EXPECT_EQ(tips.tipsConfig->enable, 7);
  EXPECT_EQ(reject.rejectConfig->toastInterval, 70);
  EXPECT_EQ(abAsked.size(), asks);
}

TEST_F(UserSettingsTest, LoadsThatMeetKeepTheFirstAnswerAndWarnInTheirOwnContext) {
  // `info` is the line expected once; `warning` is null where the text can be decoded.
  struct Case {
    const char* name;
    const char* text;
    const char* info;
    const char* warning;
  };
  const Case cases[] = {
      {"reject replies, undecodable", "{", "[RejectEntity]--[VideoConf][incoming]init config {",
       "[RejectEntity]--[VideoConf][incoming]init config error"},
      {"reject replies, readable", R"({"toast_interval":10})",
       R"([RejectEntity]--[VideoConf][incoming]init config {"toast_interval":10})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines of the case before would otherwise be counted again.
    host.clearSent();
    ab["meeting_reject_quick_reply_config"] = Value(std::string(c.text));
    // A new entity for each case, since a loaded one would ignore the new text.
    RejectEntity reject;
    // Both ask before either answer is in.
    auto first = engine::toFuture(reject.initConfig());
    // Neither call finds settings yet, so both go to the host. The first answer in is decoded and
    // logged, and the later one must leave it alone, which is why the counts below are 1 and not
    // 2.
    auto second = engine::toFuture(reject.initConfig());
    clock.runUntilIdle();
    first.get();
    second.get();
    // Settings are present even after the undecodable "{": a failed decoding falls back instead of
    // leaving the entity empty.
    ASSERT_TRUE(reject.rejectConfig);
    const auto lines = logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(c.info)), 1);
    // Counted by part of the text, so that a warning logged under some other context is found as
    // well; the exact line is checked after it.
    const auto warnings = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("init config error") != std::string::npos;
    });
    EXPECT_EQ(warnings, c.warning ? 1 : 0);
    if (c.warning) EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(c.warning)), 1);
  }
}

TEST_F(UserSettingsTest, TheNetworkTipsOfAConferenceAndTheStatusResendRule) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool interview;
    bool enabled;
    int64_t count;
    int64_t seconds;
  };
  // Without any text the tips are on for interviews only. Once a text is given its switch decides:
  // with `enable` missing or 0 even an interview gets none. The resend values fall back one by
  // one, so a text with only a count of 2 gives 2 and the built-in 5 seconds.
  const Case cases[] = {
      {"built in, a meeting", std::nullopt, false, false, 3, 5},
      {"built in, an interview", std::nullopt, true, true, 3, 5},
      {"on for every meeting", R"({"enable":1})", false, true, 3, 5},
      {"off", R"({"enable":0})", true, false, 3, 5},
      {"no switch", R"({"retry_send_status_count":2})", true, false, 2, 5},
      {"kept for interviews", R"({"enable":1,"show_weak_network_toast_only_for_interview":1})",
       false, false, 3, 5},
      {"own resend rule",
       R"({"enable":1,"retry_send_status_count":2,"retry_send_status_interval":7})", false, true, 2,
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) {
      ab["meeting_weak_network_toast_config"] = Value(*c.text);
    } else {
      // Removed rather than set to an empty text, so that the host has no answer at all and
      // nothing is left from the case before.
      ab.erase("meeting_weak_network_toast_config");
    }
    // The interview flag reaches the entity only through the conference's meeting source.
    Conference conference;
    conference.meetingSource = c.interview ? MeetingSource::interview : MeetingSource::order;
    NetTipsEntity tips;
    EXPECT_EQ(run(tips.enableForCurrentConf(conference)), c.enabled);
    EXPECT_EQ(run(tips.getRetryTimes()), c.count);
    EXPECT_EQ(run(tips.retrySendStatusIntervalSecond()), c.seconds);
    const auto retry = run(tips.statusRetryInfo("status_media_status_change_retry"));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->command, "status");
    EXPECT_EQ(retry->retryTag, "status_media_status_change_retry");
    EXPECT_EQ(retry->retryCount, c.count);
    EXPECT_EQ(retry->initalRetryCount, c.count);
    // The setting is in seconds and the command in milliseconds: 7 becomes 7000.
    EXPECT_EQ(retry->retryInterval, c.seconds * 1000);
  }
}

TEST_F(UserSettingsTest, TipsAndRejectSettingsFromTheirAbTestTexts) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool defaults;
    bool warned;
  };
  // Readable JSON that sets nothing, such as "[1]" or "{}", gives the defaults silently. Broken
  // JSON and a value of the wrong kind give the defaults too, but with a warning, so
  // `{"enable":"1"}` does not switch anything on.
  const Case cases[] = {
      {"absent", std::nullopt, true, false},
      {"empty", "", true, false},
      {"not an object", "[1]", true, false},
      {"empty object", "{}", true, false},
      {"undecodable", "{", true, true},
      {"text where an integer goes", R"({"enable":"1"})", true, true},
      {"partial", R"({"enable":1})", false, false},
  };
  // Serves as the reference for the defaults; the values are compared through their JSON form,
  // which covers all keys written there.
  TipsConfig builtIn;
  builtIn.init();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.clearSent();
    const TipsConfig tips = configFromAbTestText<TipsConfig>(c.text, "NetTipsEntity");
    EXPECT_EQ(tips.toJson() == builtIn.toJson(), c.defaults);
    bool warned = false;
    for (const auto& line : logLines())
      warned |= line == "[NetTipsEntity]--[VideoConf][net]init config error";
    EXPECT_EQ(warned, c.warned);
  }
  // Keys missing from the text stay unset, and the accessors fill in 5 seconds and 3 tries. The
  // interview-only flag is unset as well, so the tips are on for an ordinary meeting, unlike with
  // the built-in settings.
  const TipsConfig partial = configFromAbTestText<TipsConfig>(R"({"enable":1})", "t");
  EXPECT_FALSE(partial.showWeakNetworkToastOnlyForInterview);
  EXPECT_TRUE(partial.networkTipsOn(false));
  EXPECT_EQ(partial.resendInterval(), 5);
  EXPECT_EQ(partial.resendCount(), 3);
  EXPECT_EQ(builtIn.toJson().size(), 24u);
  EXPECT_FALSE(builtIn.networkTipsOn(false));
  EXPECT_TRUE(builtIn.networkTipsOn(true));

  // A null list is no list, as a null value is for every other key.
  for (const char* text :
       {R"({"toast_interval":10})", R"({"common_replys":null,"toast_interval":10})"}) {
    SCOPED_TRACE(text);
    host.clearSent();
    const RejectConfig reject = configFromAbTestText<RejectConfig>(text, "r");
    EXPECT_FALSE(reject.commonReplys);
    // With no list the three built-in replies are shown; the empty list further down is a choice
    // of the host and shows none.
    EXPECT_EQ(reject.shownReplies().size(), 3u);
    // Each interval falls back by itself: this one is the default, while the toast interval of 10
    // comes from the text.
    EXPECT_EQ(reject.shownReplyWndInterval(), 5);
    EXPECT_EQ(reject.shownToastInterval(), 10);
    EXPECT_EQ(reject.shownSendToast(true), "Successfully send to %s");
    for (const auto& line : logLines())
      EXPECT_EQ(line.find("init config error"), std::string::npos);
  }
  const RejectConfig none = configFromAbTestText<RejectConfig>(R"({"common_replys":[]})", "r");
  EXPECT_TRUE(none.shownReplies().empty());
  // Compared as text with ordered JSON, so the order of the keys counts as well as the values.
  EXPECT_EQ(RejectConfig::defaultConfig().toJson().dump(), fixture("reject_config_defaults.json"));
  EXPECT_EQ(RejectConfig::defaultConfig().commonReplys->at(2).toString(),
            "CommonReplys{commonReplyCh: 稍等，马上到。, commonReplyEn: Hold on, be right there.}");
}

}  // namespace
