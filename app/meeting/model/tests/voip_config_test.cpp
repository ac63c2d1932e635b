/*
 * Checks how the call settings take over the host's answers, from complete ones to malformed ones.
 * The holders are static, so the tests put the built-in values back, drop the cached answers, set
 * what the host will answer and start an update without waiting for its result. An error inside
 * such an update does not reach the caller; it is gathered in `uncaught` and counted. Several
 * tables show that values are written one at a time: a malformed key stops the update, and what
 * was read before it stays.
 */
#include "app/meeting/model/config/voip_config.h"

#include "app/meeting/model/config/questionnaire_config.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/config/voip_network_config.h"
#include "app/meeting/model/tests/config_test_support.h"
#include "app/services/dynamics_manager.h"

namespace {

using Json = nlohmann::ordered_json;

// Puts the static holders back to their built-in values. The numbers must agree with `defaults` in
// the holder test below, which expects them when the host has nothing to say.
void resetHolders() {
  VoipConfig::dualVoipOutcomingTimeout = 30;
  VoipConfig::multiVoipOutcomingTimeout = 60;
  VoipConfig::voipForwardPstnWaitTimeout = 20;
  VoipConfig::pstnOutcomingTimeout = 40;
  VoipConfig::dualVoipIncomingTimeout = 35;
  VoipConfig::multiVoipIncomingTimeout = 55;
  VoipConfig::voipMultiConfMaxMembers = 50;
  VoipConfig::batchCallEnableFlag = true;
  VoipConfig::batchCallShowTipsThresholdLimit = 100;
  VoipNetworkConfig::enableBroadcast = false;
  VoipNetworkConfig::onlyForUnmuteUser = false;
  VoipNetworkConfig::goodDelayTime = 450;
  VoipNetworkConfig::goodLostRate = 0.1;
  VoipNetworkConfig::badDelayTime = 900;
  VoipNetworkConfig::badLostRate = 0.3;
  // Reset to no value, which differs from an empty object: it means that no usable answer has
  // arrived.
  VoipABTestConfig::noiseReductionConfig.reset();
  VoipABTestConfig::interviewMeetingConfig.reset();
  VoipAigcConfig::videoSwitch = VoipAigcConfig::audioSwitch = false;
  VoipAigcConfig::ocrInterval = 0;
  QuestionnaireConfig::questionnaireMap.reset();
}

// A complete answer with every value as text. Compared numbers are one above their defaults, such
// as "31" for 30, so a holder that was not updated is noticed; the "9" entries belong to keys that
// voipValues() does not show.
Json fullVoip() {
  return Json{{"dual_voip_outcoming_timeout", "31"},
              {"multi_voip_outcoming_timeout", "61"},
              {"voip_forward_pstn_wait_timeout", "21"},
              {"voip_forward_pstn_wait_timeout_duo", "9"},
              {"pstn_outcoming_timeout", "41"},
              {"dual_voip_incoming_timeout", "36"},
              {"multi_voip_incoming_timeout", "56"},
              {"multi_voip_onlyone_timeout", "9"},
              {"wait_calling_receipt_timeout", "9"},
              {"pc_wait_calling_receipt_timeout", "9"},
              {"voip_multi_conf_max_members", "51"},
              {"voip_enable_forward_pstn", "1"},
              {"voip_topmgr_show_dial_panel", "0"},
              {"batch_call_enable_flag", "1"},
              {"batch_call_show_tips_threshold_limit", "101"}};
}

// Lists the holders in the order the expected rows use; the batch flag becomes 1 or 0.
std::vector<int64_t> voipValues() {
  return {VoipConfig::dualVoipOutcomingTimeout,       VoipConfig::multiVoipOutcomingTimeout,
          VoipConfig::voipForwardPstnWaitTimeout,     VoipConfig::pstnOutcomingTimeout,
          VoipConfig::dualVoipIncomingTimeout,        VoipConfig::multiVoipIncomingTimeout,
          VoipConfig::voipMultiConfMaxMembers,        VoipConfig::batchCallEnableFlag,
          VoipConfig::batchCallShowTipsThresholdLimit};
}

// Resets on both sides of a test: before it, because other tests may have changed the statics, and
// after it, so that its own changes do not leak.
class VoipConfigTest : public ConfigTest {
 protected:
  VoipConfigTest() { resetHolders(); }
  ~VoipConfigTest() override { resetHolders(); }
};

TEST_F(VoipConfigTest, VoipHolderFromDefaultsDynamicValuesAndMalformedOnes) {
  const std::vector<int64_t> defaults = {30, 60, 20, 40, 35, 55, 50, 1, 100};
  struct Case {
    const char* name;
    std::optional<Json> voip;  // none: the host has no value
    std::vector<int64_t> expected;
    bool fails;
  };
  // Each variant below differs from the full answer in a single key, so a changed result can be
  // put down to that key.
  Json noBatchFlag = fullVoip();
  noBatchFlag.erase("batch_call_enable_flag");
  Json numericFlag = fullVoip();
  numericFlag["batch_call_enable_flag"] = 1;
  Json noReceipt = fullVoip();
  // No holder shows this key, but the update still reads it, so leaving it out fails.
  noReceipt.erase("wait_calling_receipt_timeout");
  Json badFirst = fullVoip();
  badFirst["dual_voip_outcoming_timeout"] = "3x";
  Json numberNotText = fullVoip();
  numberNotText["pstn_outcoming_timeout"] = 41;
  // Only decimal digits: no hexadecimal, no blanks around them.
  Json hexFirst = fullVoip();
  hexFirst["dual_voip_outcoming_timeout"] = "0x1F";
  Json paddedFirst = fullVoip();
  paddedFirst["dual_voip_outcoming_timeout"] = " 31";
  // The failing rows show where reading stopped. With a number for `pstn_outcoming_timeout` the
  // three values before it are new (31, 61, 21) and the rest are defaults. With the receipt key
  // missing, six are new and the member limit stays 50. The batch flag is lenient: missing or
  // numeric, it reads as 0 and the update goes on.
  const Case cases[] = {
      {"absent", std::nullopt, defaults, false},
      {"empty object", Json::object(), defaults, false},
      {"all values", fullVoip(), {31, 61, 21, 41, 36, 56, 51, 1, 101}, false},
      {"flag missing", noBatchFlag, {31, 61, 21, 41, 36, 56, 51, 0, 101}, false},
      {"flag as number", numericFlag, {31, 61, 21, 41, 36, 56, 51, 0, 101}, false},
      {"read-only key missing", noReceipt, {31, 61, 21, 41, 36, 56, 50, 1, 100}, true},
      {"first key malformed", badFirst, defaults, true},
      {"number not text", numberNotText, {31, 61, 21, 40, 35, 55, 50, 1, 100}, true},
      {"first key hexadecimal", hexFirst, defaults, true},
      {"first key padded", paddedFirst, defaults, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetHolders();
    // Without this the answer cached for the case before would be used instead of the new one.
    dynamics_manager::cleanCache();
    uncaught.clear();
    host.clearSent();
    dyna.clear();
    // The answers were cleared above, so a case without a value leaves the host with none.
    if (c.voip) json("voip", *c.voip);
    engine::detach(VoipConfig::_updateVoipConfig());
    // The update is detached, so its error can be seen only here, as one entry in the uncaught
    // list.
    EXPECT_EQ(uncaughtNow().size(), c.fails ? 1u : 0u);
    EXPECT_EQ(voipValues(), c.expected);
    const auto lines = logLines();
    // No value and an empty object are treated alike: both keep the defaults and log the empty
    // line.
    const bool empty = !c.voip || c.voip->empty();
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "[VoipConfig]--_updateVoipConfig value isEmpty"),
        empty ? 1 : 0);
    // Expected for every value that is not empty, the failing cases included, so this line alone
    // does not tell that all keys were read.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[VoipConfig]--_updateVoipConfig success"),
              empty ? 0 : 1);
  }
}

TEST_F(VoipConfigTest, NetworkThresholdsFromTheStatusList) {
  struct Case {
    const char* name;
    Json settings;
    bool broadcast;
    int64_t goodDelay;
    double goodLoss;
    int64_t badDelay;
    double badLoss;
    bool fails;
  };
  // An entry's value "0" sets the good pair, "2" the bad pair, and "1" sets nothing. Entries are
  // taken in order, so the second good one replaces 300 and 0.05 with 350 and 0.08. The broadcast
  // flag needs the text "1"; the number 1 leaves it off. It is read before the list, so it holds
  // even when `status` is malformed, and a delay of 1000 is kept when the loss rate after it
  // cannot be read.
  const Case cases[] = {
      {"no status: only the flags", {{"enable_broadcast", "1"}}, true, 450, 0.1, 900, 0.3, false},
      {"medium entries change nothing",
       {{"status", {{{"value", "1"}, {"delay_time", "1"}, {"lost_rate", "0.9"}}}}},
       false,
       450,
       0.1,
       900,
       0.3,
       false},
      {"good and poor, the later good wins",
       {{"enable_broadcast", 1},
        {"status",
         {{{"value", "0"}, {"delay_time", "300"}, {"lost_rate", "0.05"}},
          {{"value", "2"}, {"delay_time", "1200"}, {"lost_rate", "0.5"}},
          {{"value", "0"}, {"delay_time", "350"}, {"lost_rate", "0.08"}}}}},
       false,
       350,
       0.08,
       1200,
       0.5,
       false},
      {"status not a list",
       {{"enable_broadcast", "1"}, {"status", "x"}},
       true,
       450,
       0.1,
       900,
       0.3,
       true},
      {"loss rate not a number",
       {{"status", {{{"value", "2"}, {"delay_time", "1000"}, {"lost_rate", "high"}}}}},
       false,
       450,
       0.1,
       1000,
       0.3,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetHolders();
    dynamics_manager::cleanCache();
    uncaught.clear();
    // Each case overwrites this same key, so the other answers need no clearing.
    json("voip_flag/network_status_settings", c.settings);
    engine::detach(VoipNetworkConfig::updateConfig());
    EXPECT_EQ(uncaughtNow().size(), c.fails ? 1u : 0u);
    EXPECT_EQ(VoipNetworkConfig::enableBroadcast, c.broadcast);
    EXPECT_EQ(VoipNetworkConfig::goodDelayTime, c.goodDelay);
    EXPECT_DOUBLE_EQ(VoipNetworkConfig::goodLostRate, c.goodLoss);
    EXPECT_EQ(VoipNetworkConfig::badDelayTime, c.badDelay);
    EXPECT_DOUBLE_EQ(VoipNetworkConfig::badLostRate, c.badLoss);
  }
}

TEST_F(VoipConfigTest, AbTestSwitchesAndAnswersFetchedAfresh) {
  // Built in: every switch off, the proximity sensor on.
  EXPECT_FALSE(VoipABTestConfig::noise_reduction_visible());
  EXPECT_EQ(VoipABTestConfig::getReductionGuideShowNum(), 0);
  EXPECT_EQ(VoipABTestConfig::interview_meeting_config(), Json::object());

  // Mixes kinds on purpose: two numbers that count and one text that does not, in a single answer.
  ab["noise_reduction_visible"] =
      Value(R"({"enable":1,"guide_show_num":1,"advance_reduction_mode":"1"})");
  ab["interview_meeting_cut_screen_config"] = Value("[1]");
  engine::detach(VoipABTestConfig::updateConfig());
  EXPECT_TRUE(uncaughtNow().empty());
  // The whole list is compared, so the order of the lookups is fixed too, and a new switch in the
  // update has to be added here.
  EXPECT_EQ(abAsked, (std::vector<std::string>{"can_see_offline_member", "noise_reduction_visible",
                                               "auto_restart_coreaudio", "mac_use_front_dialog",
                                               "conf_member_name_card",
                                               "interview_meeting_cut_screen_config"}));
  EXPECT_TRUE(VoipABTestConfig::noise_reduction_visible());
  EXPECT_FALSE(VoipABTestConfig::advance_reduction_mode());  // a text is not the number 1
  EXPECT_EQ(VoipABTestConfig::getReductionGuideShowNum(), 1);
  EXPECT_FALSE(VoipABTestConfig::interviewMeetingConfig);  // not an object: ignored

  // An empty answer leaves the map; "{}" replaces it.
  ab["noise_reduction_visible"] = Value("");
  // Refreshes only the noise settings, so the other switches are not part of what follows.
  engine::detach(VoipABTestConfig::updateNoiseConfig());
  clock.runUntilIdle();
  EXPECT_TRUE(VoipABTestConfig::noise_reduction_visible());
  ab["noise_reduction_visible"] = Value("{}");
  engine::detach(VoipABTestConfig::updateNoiseConfig());
  clock.runUntilIdle();
  // The whole map is replaced, not merged: the earlier `enable` of 1 is gone, and the switch goes
  // off with it.
  EXPECT_EQ(VoipABTestConfig::noiseReductionConfig, Json::object());
  EXPECT_FALSE(VoipABTestConfig::noise_reduction_visible());

  // A text in place of the count throws, whereas a text in place of a switch merely reads as off.
  VoipABTestConfig::noiseReductionConfig = Json{{"guide_show_num", "1"}};
  EXPECT_THROW(VoipABTestConfig::getReductionGuideShowNum(), MeetingTypeError);

  struct Sensor {
    Value answer;
    bool on;
  };
  // The sensor is on unless an object says otherwise: an empty answer, "{}" and the bare number 3
  // leave it on. Once `enable` is present it must be the number 1, so the text "1" turns it off.
  const Sensor sensors[] = {{Value(""), true},
                            {Value("{}"), true},
                            {Value("3"), true},
                            {Value(R"({"enable":1})"), true},
                            {Value(R"({"enable":0})"), false},
                            {Value(R"({"enable":"1"})"), false}};
  for (const Sensor& s : sensors) {
    ab["proximity_sensor"] = s.answer;
    // The switch is asked from the host on each call and not held, so a new answer counts at once.
    auto on = engine::toFuture(VoipABTestConfig::enableProximitySensor());
    clock.runUntilIdle();
    EXPECT_EQ(on.get(), s.on) << hostValueText(s.answer);
  }
}

TEST_F(VoipConfigTest, ServerRecordValuesReadInOrderUntilAMalformedOne) {
  using V = std::vector<int64_t>;  // meeting enable, resolution, layout; live resolution, layout
  const V defaults = {1, 0, 0, 0, 0};
  // The values differ from each other and from the defaults, so one written to the wrong holder is
  // noticed.
  const Json meeting{{"enable", "0"}, {"resolution", "2"}, {"layout", "3"}};
  const Json live{{"enable", "1"}, {"resolution", "4"}, {"layout", "5"}};
  struct Case {
    const char* name;
    std::optional<Json> setting;
    V expected;
    bool fails;
  };
  // The meeting part is read first. With the live part missing its values 0, 2, 3 are already
  // stored when the update fails; with the meeting part missing the live values are not reached.
  // In the last row the live resolution 4 is kept and only the layout stays 0.
  const Case cases[] = {
      {"absent", std::nullopt, defaults, false},
      {"both objects", Json{{"meeting", meeting}, {"live", live}}, {0, 2, 3, 4, 5}, false},
      {"live missing", Json{{"meeting", meeting}}, {0, 2, 3, 0, 0}, true},
      {"meeting missing", Json{{"live", live}}, defaults, true},
      {"live layout malformed",
       Json{{"meeting", meeting}, {"live", {{"resolution", "4"}, {"layout", "x"}}}},
       {0, 2, 3, 4, 0},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // resetHolders() does not cover these statics, so they are set back before each case and once
    // more after the last.
    VoipServerRecordSettings::meetingEnable = true;
    VoipServerRecordSettings::meetingResolution = VoipServerRecordSettings::meetingLayout = 0;
    VoipServerRecordSettings::liveResolution = VoipServerRecordSettings::liveLayout = 0;
    dynamics_manager::cleanCache();
    uncaught.clear();
    dyna.clear();
    if (c.setting) json("voip_server_record_setting", *c.setting);
    engine::detach(VoipServerRecordSettings::_voip_server_record_setting());
    EXPECT_EQ(uncaughtNow().size(), c.fails ? 1u : 0u);
    EXPECT_EQ((V{VoipServerRecordSettings::meetingEnable, VoipServerRecordSettings::meetingResolution,
                 VoipServerRecordSettings::meetingLayout, VoipServerRecordSettings::liveResolution,
                 VoipServerRecordSettings::liveLayout}),
              c.expected);
  }
  VoipServerRecordSettings::meetingEnable = true;
  VoipServerRecordSettings::meetingResolution = VoipServerRecordSettings::meetingLayout = 0;
  VoipServerRecordSettings::liveResolution = VoipServerRecordSettings::liveLayout = 0;
}

TEST_F(VoipConfigTest, FeatureHoldersAndQuestionnaireAskedUntilAMapArrives) {
  // Only "1" switches these on; the text "true" leaves the audio switch off.
  json("voip_aigc_setting", {{"video_switch", "1"}, {"audio_switch", "true"}});
  dyna[":voip_aigc_setting/ocr_frequency/@interval"] = Value("3");
  // Here the text "true" does count as on, unlike for the audio switch above, so the two settings
  // cannot share one reading rule.
  dyna["voip_show_recording_entry/7"] = Value("true");
  engine::detach(VoipAigcConfig::updateConfig());
  engine::detach(VoipSmartRecordConfig::updateConfig());
  EXPECT_TRUE(uncaughtNow().empty());
  EXPECT_TRUE(VoipAigcConfig::videoSwitch);
  EXPECT_FALSE(VoipAigcConfig::audioSwitch);
  EXPECT_EQ(VoipAigcConfig::ocrInterval, 3);
  EXPECT_TRUE(VoipSmartRecordConfig::showRecordingEntry);

  engine::detach(QuestionnaireConfig::updateConfig());
  clock.runUntilIdle();
  engine::detach(QuestionnaireConfig::updateConfig());
  clock.runUntilIdle();
  // No answer arrived, so the second update asked again instead of taking the first try as final.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "voip_questionnaire"), 2);
  map("voip_questionnaire", {{"switch", "2"}, {"meeting", "0"}, {"members", ""}});
  for (int i = 0; i < 3; ++i) {
    engine::detach(QuestionnaireConfig::updateConfig());
    clock.runUntilIdle();
  }
  // Three more updates add a single lookup, 2 + 1 = 3: once a map is held, it is not asked for
  // again.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "voip_questionnaire"), 3);
  // The constructor reads the static map, so an object reflects the map as it was when built. The
  // text "2" counts as on, and an empty member count reads as 0.
  QuestionnaireConfig settings;
  EXPECT_TRUE(settings.switch_);
  EXPECT_FALSE(settings.meeting);
  EXPECT_EQ(settings.members, 0);
  QuestionnaireConfig::questionnaireMap = Json{{"switch", "x"}};
  EXPECT_THROW(QuestionnaireConfig(), MeetingFormatError);
}

TEST_F(VoipConfigTest, QuestionnaireSettingsAreDecimalTexts) {
  struct Case {
    const char* text;
    bool error;
    bool on;
    int64_t members;
  };
  // The switch and the count share one number rule: an optional sign and decimal digits, with an
  // empty text read as 0. Blanks, "0x10", "1.5" and a lone "-" are errors. The switch is on for
  // the positive numbers here, so "-1" gives a count of -1 and a switch that is off.
  const Case cases[] = {{"0", false, false, 0},  {"", false, false, 0},   {"-1", false, false, -1},
                        {"2", false, true, 2},   {"x", true, false, 0},   {"0x10", true, false, 0},
                        {" 2", true, false, 0},  {"2 ", true, false, 0},  {"1.5", true, false, 0},
                        {"-", true, false, 0},   {"+3", false, true, 3}};
  for (const Case& c : cases) {
    // The same text goes into both keys, so one row checks the switch and the count together.
    QuestionnaireConfig::questionnaireMap = Json{{"switch", c.text}, {"members", c.text}};
    if (c.error) {
      EXPECT_THROW(QuestionnaireConfig(), MeetingFormatError) << c.text;
      continue;
    }
    QuestionnaireConfig settings;
    EXPECT_EQ(settings.switch_, c.on) << c.text;
    EXPECT_EQ(settings.members, c.members) << c.text;
  }
  QuestionnaireConfig::questionnaireMap.reset();
}

TEST_F(VoipConfigTest, CredentialAnswersNeverReachTheLog) {
  // A recognisable marker, so that a search of the log lines can show whether any of it got
  // through.
  const std::string secret = "S3CRET-sk";
  struct Case {
    const char* key;
    Value answer;
  };
  // A map where a text is expected: this takes the path that logs a wrong answer type, where the
  // answer itself must be left out.
  channels::EncodableMap wrongKind;
  wrongKind.set(Value("sk"), Value(secret));
  const Case cases[] = {
      {"live_lss_api_auth_code/sk", Value(wrongKind)},
      {"voip_ai_minutes_settings", Value(wrongKind)},
      {"voip_ai_minutes_settings", Value(channels::EncodableList{Value(secret)})},
  };
  for (const Case& c : cases) {
    host.clearSent();
    // Two cases share a key, so the second would otherwise be served from the cache and log
    // nothing new.
    dynamics_manager::cleanCache();
    dyna[c.key] = c.answer;
    if (std::string(c.key) == "voip_ai_minutes_settings")
      engine::detach(VoipAiMinutesConfig::updateConfig());
    else
      engine::detach(VoipConfig::live_lss_api_auth_code_sk());
    clock.runUntilIdle();
    const auto lines = logLines();
    // With no lines at all the search for the marker would pass without checking anything, and
    // back() would have no element to return.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("返回类型错误"), std::string::npos) << lines.back();
    for (const auto& line : lines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  // A JSON answer keeps everything but the secret in the line.
  EXPECT_EQ(dynamics_manager::loggedAnswer(
                "voip_ai_minutes_settings",
                Value(R"({"appkey":{"ak":"A","sk":"S3CRET-sk"},"reminder_switch":"1"})")),
            R"({"appkey":{"ak":"A","sk":"<redacted>"},"reminder_switch":"1"})");
  // A key that holds no credentials is logged as it came, even when the text is not JSON.
  EXPECT_EQ(dynamics_manager::loggedAnswer("voip", Value("n/a")), "n/a");
}

}  // namespace
