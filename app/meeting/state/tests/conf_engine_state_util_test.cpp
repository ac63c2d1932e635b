// The engine's meeting identity against the scripted host: registration,
// the main engine's notice, the relay record and the init-complete answer.
#include "app/meeting/state/conf_engine_state_util.h"

#include <gtest/gtest.h>

#include "app/meeting/state/conf_engine_params.h"
#include "app/services/json_params.h"
#include "app/meeting/state/tests/engine_state_fixture.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableList;
using channels::EncodableValue;

// Takes the desk bar's place in engineMap, so a test can count how often an init notice is passed
// on to supEngineInitComplete.
class CountingDeskBar : public ConfEngineDeskTopBar {
 public:
  void supEngineInitComplete() override { ++ready; }
  int ready = 0;
};

class EngineStateTest : public EngineStateFixture {};

// The codes are what travels between engines as "engineType" and "engineTypes", so reordering or
// inserting a type changes the messages as well as the enum. Adding one needs a new row here and a
// new bound in the last check.
TEST_F(EngineStateTest, TypesHaveCodesPositionsAndTextForms) {
  struct Case {
    ConfFrontEngineType type;
    int64_t code;
    const char* text;
  } cases[] = {
      {ConfFrontEngineType::voipMain, 0, "ConfFrontEngineType.voipMain"},
      {ConfFrontEngineType::deskTopBar, 1, "ConfFrontEngineType.deskTopBar"},
      {ConfFrontEngineType::rezizOdiviMain, 2, "ConfFrontEngineType.rezizOdiviMain"},
      {ConfFrontEngineType::rezizOdiviTool, 3, "ConfFrontEngineType.rezizOdiviTool"},
      {ConfFrontEngineType::enterPrepare, 4, "ConfFrontEngineType.enterPrepare"},
      {ConfFrontEngineType::videoSetting, 5, "ConfFrontEngineType.videoSetting"},
      {ConfFrontEngineType::chatIM, 6, "ConfFrontEngineType.chatIM"},
      {ConfFrontEngineType::calledWindow, 7, "ConfFrontEngineType.calledWindow"},
      {ConfFrontEngineType::memberList, 8, "ConfFrontEngineType.memberList"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typeCodeOf(c.type), c.code);
    EXPECT_EQ(positionOf(c.type), c.code);
    EXPECT_EQ(engineTypeText(c.type), c.text);
    // The way back from a code has to land on the same type, so a received 6 becomes chatIM again.
    EXPECT_EQ(engineTypeAt(c.code), c.type);
  }
  // The nine types fill positions 0 to 8, which makes 9 the first position without a type. It
  // gives an empty result here, not an exception.
  EXPECT_FALSE(engineTypeAt(9).has_value());
}

// formJson fails in two ways that callers must tell apart: an empty result when the type or a text
// id is missing, and an exception when a text id comes with a type that cannot be used.
TEST_F(EngineStateTest, EngineInfoJsonRoundTripsAndRefusesWhatIsNotAnIdentity) {
  const ConfEngineInfo info{ConfFrontEngineType::chatIM, "id-1"};
  EXPECT_EQ(info.toJson(), (Json{{"engineType", 6}, {"engineId", "id-1"}}));
  const auto back = ConfEngineInfo::formJson(info.toJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->_engineType, ConfFrontEngineType::chatIM);
  EXPECT_EQ(back->_engineId, std::optional<std::string>("id-1"));
  // The last case has both a type and an id of the wrong kind and still gives an empty result, so
  // an id that is no text settles the matter before the type's kind is looked at.
  for (const Json& bad : {Json(), Json::object(), Json{{"engineType", nullptr}, {"engineId", "x"}},
                          Json{{"engineType", 1}}, Json{{"engineType", 1}, {"engineId", 5}},
                          Json{{"engineType", "x"}, {"engineId", 5}}}) {
    EXPECT_FALSE(ConfEngineInfo::formJson(bad)) << bad.dump();
  }
  // An identity whose id is a text but whose type is no position of a type.
  for (const Json& bad :
       {Json{{"engineType", 42}, {"engineId", "x"}}, Json{{"engineType", -1}, {"engineId", "x"}},
        Json{{"engineType", 9}, {"engineId", "x"}}, Json{{"engineType", "4"}, {"engineId", "x"}},
        Json{{"engineType", 4.5}, {"engineId", "x"}}, Json{{"engineType", 4.0}, {"engineId", "x"}},
        Json{{"engineType", true}, {"engineId", "x"}}, Json::array({4, "x"}), Json("x")}) {
    // The type must be stored as an integer: 4.0 is refused although its value is whole, and "4"
    // is not parsed. A non-null value that is not an object, such as the array or the bare text,
    // throws too.
    EXPECT_THROW(ConfEngineInfo::formJson(bad), HostMessageFormatError) << bad.dump();
  }
  // 8 is the highest position that is accepted, the counterpart of the refused 9 above.
  const auto last = ConfEngineInfo::formJson(Json{{"engineType", 8}, {"engineId", "m"}});
  ASSERT_TRUE(last);
  EXPECT_EQ(last->_engineType, ConfFrontEngineType::memberList);
}

// No init runs here. Asking for the type, or whether a proxy belongs to this engine, throws when
// there is no identity, while _currentEngineInfo and runsInOwnEngine can be called at any time.
TEST_F(EngineStateTest, BeforeAnyRouteTheIdentityIsUnset) {
  EXPECT_FALSE(ConfEngineStateUtil::_currentEngineInfo()._engineType.has_value());
  EXPECT_THROW(ConfEngineStateUtil::currentEngineType(), EngineIdentityUnset);
  EXPECT_THROW(ConfEngineStateUtil::instance().voipMain->isFromSelfEngine(), EngineIdentityUnset);
  EXPECT_FALSE(ConfEngineStateUtil::instance().voipMain->runsInOwnEngine());
}

TEST_F(EngineStateTest, ASideEngineRegistersThenTellsTheMainEngine) {
  ConfEngineStateUtil::init(ConfFrontEngineType::deskTopBar);
  // Nothing is relayed before the host has answered the registration.
  EXPECT_TRUE(host.sentOn(kMeetingToHostCommand).empty());
  // The map is filled only after the host's answer, so this check has to stay ahead of the calls
  // below, by whose end the map holds its entries.
  EXPECT_TRUE(ConfEngineStateUtil::instance().engineMap.empty());
  const auto sent = hostCommands();
  const auto registrations = host.sentMessages("engine_state_sync_register");
  ASSERT_EQ(registrations.size(), 1u);
  // The parameters are compared as text, so key order and spacing count as well as the values.
  EXPECT_EQ(*registrations[0].params, R"({"type":1})");
  EXPECT_EQ(registrations[0].msgType, std::optional<std::string>("front_msg_type_normal"));
  // The registration itself is not among these commands. The single entry is the notice to the
  // main engine, wrapped in engine_state_sync.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "engine_state_sync");
  EXPECT_EQ(sent[0].second["callMethod"], "conf_engine_init_complate");
  // The receiver is listed outside the parameters and the sender inside them: 0 is voipMain being
  // told, 1 is the desk bar that has just started.
  EXPECT_EQ(sent[0].second["engineTypes"], Json::array({0}));
  EXPECT_EQ(sent[0].second["callParams"]["engineType"], 1);
  EXPECT_EQ(sent[0].second["callParams"]["engineId"], ConfEngineStateUtil::currentEngineId());
  // Eight of the nine types get an object. The one left out is memberList, which is why code that
  // looks up an engine here must cope with a missing entry.
  EXPECT_EQ(ConfEngineStateUtil::instance().engineMap.size(), 8u);
  EXPECT_EQ(ConfEngineStateUtil::instance().engineMap.count(ConfFrontEngineType::memberList), 0u);
}

TEST_F(EngineStateTest, ASettingsEngineIsNamedByItsTypeAndAFreshRandomUuid) {
  ConfEngineStateUtil::init(ConfFrontEngineType::videoSetting);
  // The id is read before the host has answered, and compared at the end with the one in the
  // notice. It is therefore fixed during init and not made anew for each message.
  const std::string id = ConfEngineStateUtil::currentEngineId();
  const std::string prefix = "ConfFrontEngineType.videoSetting_";
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The assertion also guards the substr below.
  ASSERT_EQ(id.rfind(prefix, 0), 0u) << id;
  const std::string uuid = id.substr(prefix.size());
  ASSERT_EQ(uuid.size(), 36u) << uuid;
  // The 36 characters are 32 hex digits and four hyphens in groups of 8, 4, 4, 4 and 12, which
  // puts the hyphens at 8, 13, 18 and 23.
  for (size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(uuid[i], '-') << uuid;
  // Version 4, the random kind.
  EXPECT_EQ(uuid[14], '4') << uuid;
  // Position 19 opens the fourth group, whose top two bits are fixed at 10 in this UUID variant.
  // That leaves 8, 9, a or b, and only lower-case letters pass.
  EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
  const auto registrations = host.sentMessages("engine_state_sync_register");
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(*registrations[0].params, R"({"type":5})");
  clock.runUntilIdle();
  ASSERT_EQ(hostCommands().size(), 1u);
  EXPECT_EQ(hostCommands()[0].second["callParams"]["engineId"], id);
}

// A registration the host refuses is the engine's uncaught error: the
// window never tells the main engine and answers no relayed command.
TEST_F(EngineStateTest, ARefusedRegistrationEndsInTheUncaughtReportAndNothingFollows) {
  // The refusal has to be scripted before init, because init is what sends the registration.
  host.failHostEvent("engine_state_sync_register", "refused", "no engines here");
  ConfEngineStateUtil::init(ConfFrontEngineType::chatIM);
  clock.runUntilIdle();
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_TRUE(hostCommands().empty());
  EXPECT_TRUE(ConfEngineStateUtil::instance().engineMap.empty());
}

TEST_F(EngineStateTest, ListenersAreHeardInTheirOrderUntilTheyGoOrAreTakenOff) {
  // Each listener writes its name into one shared list, so the list shows the order of the calls
  // as well as who was called.
  struct Named : ConfEngineEventListener {
    Named(std::vector<std::string>& heard, std::string name) : heard(heard), name(std::move(name)) {}
    void confEngineStateSyncEvent() override { heard.push_back(name); }
    std::vector<std::string>& heard;
    std::string name;
  };
  std::vector<std::string> heard;
  auto& proxy = *ConfEngineStateUtil::instance().chatIM;
  auto first = std::make_shared<Named>(heard, "first");
  auto second = std::make_shared<Named>(heard, "second");
  auto third = std::make_shared<Named>(heard, "third");
  proxy.registerListener(first);
  proxy.registerListener(second);
  proxy.registerListener(third);
  proxy.notifyListener();
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "third"}));
  // Taken off while alive, and gone: neither hears the next notice.
  heard.clear();
  proxy.unregisterListener(second);
  // This drops the test's only reference to the third listener. It falls silent without being
  // unregistered, so registering does not keep a listener alive; the owner has to hold it.
  third.reset();
  proxy.notifyListener();
  EXPECT_EQ(heard, std::vector<std::string>{"first"});
  // The second listener still exists here, so its silence came from unregisterListener and not
  // from its end.
  EXPECT_EQ(second->name, "second");
}

TEST_F(EngineStateTest, TheMainEngineRegistersWithoutNoticeAndAnswersSideEngines) {
  ConfEngineStateUtil::init(ConfFrontEngineType::voipMain);
  EXPECT_TRUE(hostCommands().empty());
  auto& util = ConfEngineStateUtil::instance();
  auto bar = std::make_shared<CountingDeskBar>();
  // The counting bar replaces the entry made during init, so it goes in only after registration
  // has finished.
  util.engineMap[ConfFrontEngineType::deskTopBar] = bar;
  // The host delivers the side engine's notice as a meeting command.
  auto command = [](const std::string& name, Json params) {
    // A meeting command travels as a list of two items, the command name and then its parameters.
    EncodableList args;
    args.emplace_back(name);
    args.push_back(toEncodable(params));
    return Value(std::move(args));
  };
  host.push(kMeetingToFrontCommand,
            command("conf_engine_init_complate", Json{{"engineType", 1}, {"engineId", "b"}}));
  // memberList has no entry in the map, so its notice is dropped without an error.
  host.push(kMeetingToFrontCommand,
            command("conf_engine_init_complate", Json{{"engineType", 8}, {"engineId", "m"}}));
  // With no type the identity reads as empty, and the notice is ignored instead of reported.
  host.push(kMeetingToFrontCommand, command("conf_engine_init_complate", Json{{"engineId", "x"}}));
  clock.runUntilIdle();
  EXPECT_EQ(bar->ready, 1);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(EngineStateTest, AnInitNoticeWhoseTypeIsNoEngineReachesTheUncaughtReport) {
  ConfEngineStateUtil::init(ConfFrontEngineType::voipMain);
  clock.runUntilIdle();
  auto& util = ConfEngineStateUtil::instance();
  auto bar = std::make_shared<CountingDeskBar>();
  util.engineMap[ConfFrontEngineType::deskTopBar] = bar;
  // Each identity has a text id and an unusable type, the combination for which formJson throws
  // instead of returning empty.
  for (const Json& params : {Json{{"engineType", "1"}, {"engineId", "b"}},
                             Json{{"engineType", 1.5}, {"engineId", "b"}},
                             Json{{"engineType", 12}, {"engineId", "b"}}}) {
    EncodableList args;
    args.emplace_back("conf_engine_init_complate");
    args.push_back(toEncodable(params));
    host.push(kMeetingToFrontCommand, Value(std::move(args)));
  }
  clock.runUntilIdle();
  EXPECT_EQ(bar->ready, 0);
  // Each bad notice leaves its own report, in the order pushed, so one failure does not stop the
  // handling of the next.
  ASSERT_EQ(uncaught.size(), 3u);
  EXPECT_EQ(uncaught[0], "\"engineType\" is a string, not an integer");
  EXPECT_EQ(uncaught[1], "\"engineType\" is a number, not an integer");
  EXPECT_EQ(uncaught[2], "\"engineType\" 12 names no engine");
}

TEST_F(EngineStateTest, HostErrorsOfTheRelayEndAsUncaughtErrors) {
  // A reply that is a list of three items is read as an error: code, message and details. The
  // first two become "denied: no" in the report.
  host.answer(kMeetingToHostCommand, [](const Value&) {
    return std::optional<Value>(EncodableList{Value("denied"), Value("no"), Value()});
  });
  // No engine has been initialised, so relaying a command does not depend on this engine's own
  // identity.
  ConfEngineStateUtil::callMeetingMethod(std::nullopt, {ConfFrontEngineType::chatIM}, "m");
  clock.runUntilIdle();
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_EQ(uncaught[0], "denied: no");
}

// A relayed number an integer cannot hold is the sender's error, like a
// value of another kind, never a conversion with no defined result.
TEST(RelayedParamsTest, IntegersTakeOnlyNumbersTheyCanHold) {
  const auto map = Json::parse(R"({"big": 4.4e33, "huge": -1e300, "edge": 9223372036854775807.0,
                                   "half": 2.5, "int32max": 2147483647.0, "past32": 2147483648.0,
                                   "count": 7, "minus": -0.5, "text": "7"})");
  // 4.4e33 is far above the largest int64_t, about 9.2e18. The same entry is readable as a double
  // further down, so the limit belongs to the type asked for and not to the entry.
  EXPECT_THROW(conf_engine::valueAt<int64_t>(map, "big"), std::out_of_range);
  EXPECT_THROW(conf_engine::valueAt<int64_t>(map, "huge"), std::out_of_range);
  EXPECT_THROW(conf_engine::valueAt<int64_t>(map, "edge"), std::out_of_range);  // rounds to 2^63
  // A fraction is cut off, not refused: 2.5 becomes 2.
  EXPECT_EQ(conf_engine::valueAt<int64_t>(map, "half"), 2);
  EXPECT_EQ(conf_engine::valueAt<int>(map, "int32max"), 2147483647);
  // 2147483648 is 2^31, one more than a 32-bit int can hold, while the value just below it passes.
  EXPECT_THROW(conf_engine::valueAt<int>(map, "past32"), std::out_of_range);
  // Cutting -0.5 toward zero gives 0, which an unsigned type can hold, so a minus sign alone is no
  // reason to refuse.
  EXPECT_EQ(conf_engine::valueAt<uint32_t>(map, "minus"), 0u);
  EXPECT_EQ(conf_engine::valueAt<int64_t>(map, "count"), 7);
  EXPECT_EQ(conf_engine::valueAt<double>(map, "big"), 4.4e33);
  // A missing key is an empty result, not an error, so callers can tell it from a value of the
  // wrong kind.
  EXPECT_EQ(conf_engine::valueAt<int64_t>(map, "absent"), std::nullopt);
  EXPECT_THROW(conf_engine::valueAt<int64_t>(map, "text"), nlohmann::json::type_error);
}

}  // namespace
