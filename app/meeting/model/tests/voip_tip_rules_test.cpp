/*
 * Checks the rules that decide when a tip is shown: parsing the host's form, keeping a local copy
 * in the preference store and testing whether a rule is due. A pass asks for the rules in a fixed
 * order and parses them, and only when all have parsed does it compare them with the local copies.
 * Those copies outlive a restart and are rewritten when the rule's revoke number changes. The
 * parsed rules sit in static maps, which the fixture clears around each test.
 */
#include <cstdint>

#include "app/meeting/model/config/voip_tip_rules_config.h"
#include "app/meeting/model/tests/config_test_support.h"

namespace {

using Json = nlohmann::ordered_json;

// Has to be one of ruleKeys(), because the tests read back the copy that a pass writes under it.
const std::string kFirst = "B0EF6A4C-8654-4051-90D1-B0A21F0BBE4C";

class TipRulesTest : public ConfigTest {
 protected:
  TipRulesTest() { clearMaps(); }
  ~TipRulesTest() override { clearMaps(); }
  // Keeps the keys and empties their values in both static maps, so no rule parsed by an earlier
  // test is found.
  static void clearMaps() {
    for (const auto& key : VoipTipRulesConfig::ruleKeys()) {
      VoipTipRulesConfig::_originMap()[key].reset();
      VoipTipRulesConfig::ruleMap()[key].reset();
    }
  }
  void serverRule(const std::string& key, const Json& rule) { map("voip_tip_rules/" + key, rule); }
  // One complete update as the client would run it. The cache is dropped first, so a rule changed
  // since the last pass is really fetched again.
  void pass() {
    dynamics_manager::cleanCache();
    engine::detach(VoipTipRulesConfig::updateConfig());
    clock.runUntilIdle();
  }
  // The local copy as the host's store holds it.
  std::optional<std::string> stored(const std::string& key) {
    // Read through the client, not from the static maps, so the result is what the store gives
    // back.
    auto value = engine::toFuture(prefs.client().getString(key));
    clock.runUntilIdle();
    return value.get();
  }
  PreferenceHost prefs;
};

TEST_F(TipRulesTest, ServerFormsParseWithDefaultsAndFailures) {
  struct Case {
    const char* name;
    Json server;
    std::string local;  // the local copy's JSON text, "" for a failure
  };
  const std::string defaults =
      R"({"enable":true,"effectDate":1672531200,"expireDate":null,"expirePeriod":0,"revoke":1,)"
      R"("frequency":"once","closeMode":0,"holdTime":0})";
  // `substr(15)` cuts off `{"enable":true,`, which is 15 characters long, so the rest of the
  // defaults can follow a false. Only the exact text "1" enables a rule; "true" and "1 " disable
  // it without an error. Malformed numbers and wrong kinds fail instead. `plat` must be text but
  // does not appear in the local copy.
  const Case cases[] = {
      {"empty", Json::object(), defaults},
      {"enable 0", {{"enable", "0"}}, R"({"enable":false,)" + defaults.substr(15)},
      {"enable true", {{"enable", "true"}}, R"({"enable":false,)" + defaults.substr(15)},
      {"enable with blank", {{"enable", "1 "}}, R"({"enable":false,)" + defaults.substr(15)},
      {"all set",
       {{"enable", "1"},
        {"effect_date", "100"},
        {"expire_period", "7"},
        {"expire_date", "900"},
        {"frequency", "always"},
        {"hold_time", "5"},
        {"plat", "mac"},
        {"revoke", "3"},
        {"close_mode", "2"}},
       R"({"enable":true,"effectDate":100,"expireDate":900,"expirePeriod":7,"revoke":3,)"
       R"("frequency":"always","closeMode":2,"holdTime":5})"},
      {"close mode 3", {{"close_mode", "3"}}, ""},
      {"date not decimal", {{"effect_date", "soon"}}, ""},
      {"revoke hexadecimal", {{"revoke", "0x2"}}, ""},
      {"hold time with blanks", {{"hold_time", " 5 "}}, ""},
      {"frequency not text", {{"frequency", 1}}, ""},
      {"plat not text", {{"plat", 2}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.local.empty()) {
      EXPECT_ANY_THROW(VoipTipRulesConfig::_parseAttributes(c.server, kFirst));
    } else {
      // The text is compared as a whole, so the order and the kinds of the local keys are fixed as
      // well.
      EXPECT_EQ(VoipTipRulesConfig::_parseAttributes(c.server, kFirst).toLocalJson().dump(),
                c.local);
    }
  }
}

TEST_F(TipRulesTest, RulesAreMirroredIntoTheStoreAndKeptAcrossARestart) {
  for (const auto& key : VoipTipRulesConfig::ruleKeys()) serverRule(key, {{"revoke", "1"}});
  pass();
  EXPECT_TRUE(uncaught.empty());
  // Seven lookups, in the fixed order.
  std::vector<std::string> expected;
  for (const auto& key : VoipTipRulesConfig::ruleKeys())
    expected.push_back("voip_tip_rules/" + key);
  // Also shows that each rule is asked for once in a pass.
  EXPECT_EQ(asked, expected);
  const std::string copy = *stored(kFirst);
  EXPECT_EQ(copy, R"({"enable":true,"effectDate":1672531200,"expireDate":null,"expirePeriod":0,)"
                  R"("revoke":1,"frequency":"once","closeMode":0,"holdTime":0})");
  for (const auto& key : VoipTipRulesConfig::ruleKeys()) EXPECT_TRUE(stored(key)) << key;

  // Another host process on the same file still has the copies; a changed
  // rule with the same revoke keeps the old copy.
  prefs.restart();
  EXPECT_EQ(*stored(kFirst), copy);
  // The longer hold time alone does not count as a change, since revoke is still 1.
  serverRule(kFirst, {{"revoke", "1"}, {"hold_time", "9"}});
  pass();
  EXPECT_EQ(*stored(kFirst), copy);

  // A new revoke rewrites the copy.
  serverRule(kFirst, {{"revoke", "2"}, {"hold_time", "9"}});
  pass();
  EXPECT_TRUE(uncaught.empty());
  prefs.restart();
  // The host sends revoke as text, and the local copy holds it as a number.
  EXPECT_EQ(Json::parse(*stored(kFirst)).at("revoke"), 2);
  EXPECT_EQ(Json::parse(*stored(kFirst)).at("holdTime"), 9);
}

TEST_F(TipRulesTest, AFailingRuleStopsThePassAndLeavesLaterRules) {
  const auto& keys = VoipTipRulesConfig::ruleKeys();
  serverRule(keys[0], {{"hold_time", "4"}});
  // 3 is not a known close mode, so parsing the second rule throws after the first one has been
  // stored in the map.
  serverRule(keys[1], {{"close_mode", "3"}});
  pass();
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_EQ(VoipTipRulesConfig::_originMap()[keys[0]]->holdTime, 4);
  EXPECT_FALSE(VoipTipRulesConfig::_originMap()[keys[2]]);
  // No rule was evaluated, so nothing was mirrored.
  EXPECT_FALSE(stored(keys[0]));

  // A local copy that is not an object fails the evaluation.
  serverRule(keys[1], Json::object());
  // Readable JSON, but a list; it is encoded the way the store keeps its values, so that the
  // failure comes from the content and not from the bytes.
  prefs.store().set(keys[0], channels::StandardMessageCodec().encode(Value("[1]")));
  uncaught.clear();
  pass();
  EXPECT_EQ(uncaught.size(), 1u);
}

TEST_F(TipRulesTest, APeriodTooLongToCountInSecondsEvaluatesLikeAnyOther) {
  // The smallest number of days whose seconds no longer fit: times 86400 it exceeds INT64_MAX,
  // while one day less still fits.
  serverRule(kFirst, {{"expire_period", "106751991167301"}});
  pass();  // writes the local copy
  pass();  // evaluates it
  EXPECT_TRUE(uncaught.empty());
  EXPECT_EQ(Json::parse(*stored(kFirst)).at("expirePeriod"), 106751991167301);
}

TEST_F(TipRulesTest, DueWindows) {
  struct Case {
    Json copy;
    int64_t now;
    bool due;
  };
  // All copies start at 1000 and differ in frequency, period and expiry date, so `now` can be read
  // against that start.
  auto copy = [](const char* frequency, int64_t period, Json expire) {
    return Json{{"enable", true},         {"effectDate", 1000}, {"expireDate", expire},
                {"expirePeriod", period}, {"revoke", 1},        {"frequency", frequency},
                {"closeMode", 0},         {"holdTime", 0}};
  };
  // A rule is due strictly after its start and strictly before its end: 1000 is too early, 1001 is
  // due. Seven days are 604800 seconds, so the last due moment is one second before 1000 + 604800.
  // An expiry date of 2000 ends the rule although its period would run longer, and a period of 0
  // sets no end.
  const Case cases[] = {
      {copy("once", 0, nullptr), 1000, false},
      {copy("once", 0, nullptr), 1001, true},
      {copy("none", 0, nullptr), 5000, false},
      {copy("once", 7, nullptr), 1000 + 604800 - 1, true},
      {copy("once", 7, nullptr), 1000 + 604800, false},
      {copy("always", 7, 2000), 1999, true},
      {copy("always", 7, 2000), 2000, false},
      // A period too long to count in seconds has no end; a negative one ends
      // before it starts.
      {copy("once", INT64_MAX / 86400 + 1, nullptr), 2000, true},
      {copy("once", INT64_MAX, nullptr), INT64_MAX - 1, true},
      {copy("once", INT64_MIN / 86400 - 1, nullptr), 2000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VoipTipRulesConfig::isDue(c.copy, c.now), c.due) << c.copy.dump() << " " << c.now;
  Json late = copy("once", 1, nullptr);
  // Here the period itself fits, but start plus 86400 would not, so the window is open to the end
  // of the range.
  late["effectDate"] = INT64_MAX - 10;
  EXPECT_FALSE(VoipTipRulesConfig::isDue(late, INT64_MAX - 10));
  EXPECT_TRUE(VoipTipRulesConfig::isDue(late, INT64_MAX - 9));
  Json bad = copy("once", 0, nullptr);
  bad["closeMode"] = 3;
  // The copy is rejected even at time 0, before its start, so an early `now` does not hide a
  // malformed rule.
  EXPECT_THROW(VoipTipRulesConfig::isDue(bad, 0), MeetingRangeError);
}

}  // namespace
