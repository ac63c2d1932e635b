// The screen and search calls through a real facade, session layer and a
// scripted cast-code server on loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "casting/facade/box_info.h"
#include "casting/facade/http_session_mgr.h"
#include "casting/facade/mqtt_manager.h"
#include "casting/facade/tests/log_tail.h"
#include "casting/session/tests/session_core_fixture.h"
#include "casting/test_tools/box/scripted_box.h"
#include "casting/test_tools/http/scripted_http_server.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "platform/defaults/user_defaults.h"
#include "plugins/vuduvizu_plugin/vuduvizu_plugin.h"

namespace vuduvizu_plugin {
namespace {

using casting::testing::ScriptedHttpReply;
using casting::testing::ScriptedHttpRequest;
using casting::testing::ScriptedHttpServer;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodChannel;
using channels::MethodError;
using channels::testing::LoopbackMessenger;

// One engine: its channel end, the plugin on it, and what the plugin sent.
struct Engine {
  explicit Engine(casting::BeamKitCast& facade) {
    app.setMethodCallHandler([this](const channels::MethodCall& call, auto result) {
      const auto& args = call.arguments.as<EncodableMap>();
      if (call.method == "logD")
        logs.push_back(args.find(EncodableValue("msg"))->as<std::string>());
      else
        states.push_back(call.method + " " + args.find(EncodableValue("data"))->as<std::string>());
      result->success();
    });
    plugin = VuduvizuPlugin::registerForWireless(registrar, &facade);
  }
  // The answers of one call, counted.
  struct Answer {
    int count = 0;
    std::string kind;
    EncodableValue result;
  };
  std::shared_ptr<Answer> invoke(const std::string& method, const EncodableValue& args) {
    auto a = std::make_shared<Answer>();
    app.invokeMethod(method, args,
                     {[a](const EncodableValue& r) {
                        *a = {a->count + 1, "success", r};
                      },
                      [a](const MethodError& e) {
                        *a = {a->count + 1, "error:" + e.code, {}};
                      },
                      [a] {
                        *a = {a->count + 1, "notImplemented", {}};
                      }});
    return a;
  }
  bool logged(const std::string& line) const {
    return std::find(logs.begin(), logs.end(), line) != logs.end();
  }

  LoopbackMessenger loop;
  channels::PluginRegistrar registrar{&loop.first()};
  MethodChannel app{&loop.second(), kChannel};
  std::shared_ptr<VuduvizuPlugin> plugin;
  std::vector<std::string> logs;
  std::vector<std::string> states;
};

nlohmann::json record(const std::string& line) {
  return nlohmann::json::parse(line.substr(line.find(' ') + 1));
}

class VuduvizuPluginScreensTest : public casting::testing::SessionCoreFixture {
 protected:
  void SetUp() override {
    SessionCoreFixture::SetUp();
    ASSERT_TRUE(server_.listen());
    server_.route("/kornel/devices/tpcode/",
                  [this](const ScriptedHttpRequest&) { return lookup_; });
    server_.route("/kornel/devices/code/", [this](const ScriptedHttpRequest&) { return search_; });
    server_.route("/trace", [](const ScriptedHttpRequest&) {
      return ScriptedHttpReply{200, "ok", "text/plain"};
    });
    auto& settings = defaults::UserDefaults::standard();
    settings.set(casting::BKHTTPSessionMgr::kTraceCollectorKey,
                 "http://127.0.0.1:" + std::to_string(server_.port()) + "/trace");
    settings.set(casting::BKHTTPSessionMgr::kHardwareListingKey, "echo 'Processor Name: Chip'");
    client_.requestTimeout = std::chrono::milliseconds(400);
  }
  void TearDown() override {
    // Usage events still on their way are served, so no request outlives
    // the scripted server's queue.
    queue_.runUntil([] { return false; }, dispatch::Millis(500));
    queue_.advance(std::chrono::milliseconds(2000));
    casting::BKBoxInfoMgr::shared().removeAll();
    SessionCoreFixture::TearDown();
  }
  void configure(Engine& e) {
    e.invoke("initConfig",
             EncodableMap{{"server_url", "127.0.0.1:" + std::to_string(server_.port())}});
  }

  ScriptedHttpServer server_{queue_};
  ScriptedHttpReply lookup_{200, R"({"status":200,"result":[]})"};
  ScriptedHttpReply search_{200, R"({"status":200,"result":[]})"};
  casting::MVOfficeIPCast entry_{core_};
  casting::BKHTTPSessionMgr client_;
  casting::BKMQTTManager remote_;
  casting::BeamKitCast facade_{entry_, client_, remote_};
};

TEST_F(VuduvizuPluginScreensTest, TheFacadesEventsGoToTheLastRegisteredInstance) {
  Engine first(facade_);
  Engine second(facade_);  // registered last: the facade's delegate
  configure(first);
  auto start =
      first.invoke("startScreen",
                   EncodableMap{{"code", "A1"}, {"cast_mode", int32_t{0}}, {"share_audio", true}});
  EXPECT_EQ(start->count, 0) << "answered from the main queue";
  queue_.drain();
  EXPECT_EQ(start->count, 1);
  EXPECT_EQ(start->kind, "success");
  EXPECT_EQ(first.plugin->mainCastCode(), std::optional<std::string>("A1"));
  EXPECT_TRUE(first.logged("[SHARE_AUDIO] setShareAudioStatus: true"));
  EXPECT_EQ(facade_.delegate(), second.plugin.get()) << "a start does not take the delegate";

  // No box behind the code: the failure reaches the second instance, which
  // started nothing and so reports it as another box's.
  ASSERT_TRUE(pump([&] { return !second.states.empty(); }));
  settle();
  ASSERT_EQ(second.states.size(), 1u);
  EXPECT_EQ(second.states[0].rfind("getChildCurrState ", 0), 0u) << second.states[0];
  EXPECT_EQ(record(second.states[0]), (nlohmann::json{{"tp_code", "A1"}, {"status", 4046}}));
  EXPECT_TRUE(first.states.empty());

  // A stop while nothing casts answers once and clears the main code; a later
  // report about the old main box is about another box.
  auto stop = first.invoke("stopScreen", EncodableMap{});
  queue_.drain();
  EXPECT_EQ(stop->count, 1);
  EXPECT_EQ(first.plugin->mainCastCode(), std::nullopt);
  first.plugin->beamKitCastDisconnect("A1", std::nullopt);
  queue_.drain();
  ASSERT_EQ(first.states.size(), 1u);
  EXPECT_EQ(first.states[0],
            "getChildCurrState " + first.plugin->convertDictionaryToString(EncodableMap{
                                       {"tp_code", "A1"}, {"status", int64_t{200001}}}));
}

// A report from the facade's own thread is routed by the main code, and a log
// line relayed or not by the log setting, as they stand when it arrives, even
// when a call that changes them is already waiting on the main queue.
TEST_F(VuduvizuPluginScreensTest, AReportIsJudgedByTheStateAtItsArrival) {
  Engine e(facade_);
  configure(e);
  auto fromFacadeThread = [](auto report) { std::thread(report).join(); };

  // The start is queued: a success that arrives before it is another box's.
  e.invoke("startScreen", EncodableMap{{"code", "A1"}, {"cast_mode", int32_t{0}}});
  fromFacadeThread([&] { e.plugin->beamKitCastSuccessful("A1"); });
  queue_.drain();
  EXPECT_EQ(e.plugin->mainCastCode(), std::optional<std::string>("A1"));
  ASSERT_EQ(e.states.size(), 1u);
  EXPECT_EQ(e.states[0], "getChildCurrState " + VuduvizuPlugin::convertDictionaryToString(EncodableMap{
                                                    {"tp_code", "A1"}, {"status", int64_t{200}}}));
  // No box behind the code: the lookup's failure is the main box's.
  ASSERT_TRUE(pump([&] { return e.states.size() == 2; }));
  EXPECT_EQ(e.states[1].rfind("getCurrState ", 0), 0u) << e.states[1];
  EXPECT_EQ(record(e.states[1]), (nlohmann::json{{"tp_code", "A1"}, {"status", 4046}}));

  // The stop is queued: an end that arrives before it is still the main box's.
  e.invoke("stopScreen", EncodableMap{});
  fromFacadeThread([&] { e.plugin->beamKitCastDisconnect("A1", std::nullopt); });
  queue_.drain();
  EXPECT_EQ(e.plugin->mainCastCode(), std::nullopt);
  ASSERT_EQ(e.states.size(), 3u);
  EXPECT_EQ(e.states[2], "getCurrState " + VuduvizuPlugin::convertDictionaryToString(EncodableMap{
                                               {"tp_code", "A1"}, {"status", int64_t{200001}}}));
  EXPECT_TRUE(e.logged("beamKitCastDisconnect: A1"));

  struct LogCase {
    const char* atArrival;
    const char* afterwards;
    bool relayed;
  };
  for (const auto& c : {LogCase{"1", "0", true}, LogCase{"0", "1", false}}) {
    SCOPED_TRACE(c.atArrival);
    e.invoke("initConfig", EncodableMap{{"server_url", "127.0.0.1:1"}, {"mivo_log_enable", c.atArrival}});
    const std::string line = std::string("levelType: 3, log: late ") + c.atArrival;
    fromFacadeThread([&] { e.plugin->beamKitCastLogOutput(std::string("late ") + c.atArrival, casting::kBKLogWarning); });
    e.invoke("initConfig", EncodableMap{{"server_url", "127.0.0.1:1"}, {"mivo_log_enable", c.afterwards}});
    queue_.drain();
    EXPECT_EQ(e.logged(line), c.relayed);
  }
}

// The facade's and the cast-code client's own lines go to the framework's
// file log; the channel relays only the session layer's.
TEST_F(VuduvizuPluginScreensTest, TheFacadesOwnLogLinesStayInItsFileLog) {
  casting::testing::LogTail log;
  Engine e(facade_);
  configure(e);
  e.invoke("startScreen", EncodableMap{{"code", "A1"}});
  queue_.drain();
  ASSERT_TRUE(pump([&] { return !e.states.empty(); }));  // no box: 4046
  settle();
  const char* own[] = {"requestIPFromCode A1", "getScreenBoxInfo code:A1",
                       "dealScreenBoxInfo code:A1, arrData:[]",
                       "dealScreenBoxInfoFail code:A1, type:2"};
  for (const char* line : own) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(log.has(line)) << log.text();
    for (const auto& relayed : e.logs) EXPECT_EQ(relayed.find(line), std::string::npos) << relayed;
  }
}

TEST_F(VuduvizuPluginScreensTest, SystemMirroringLogsItsStartAndReportsItsStop) {
  Engine e(facade_);
  configure(e);
  auto start = e.invoke("startScreen", EncodableMap{{"code", "A1"}, {"cast_mode", int32_t{1}}});
  queue_.drain();
  EXPECT_EQ(start->count, 1) << "answered without waiting for the mirroring";
  // The lookup finds no box: the start completes with a failure, which the
  // plugin only logs.
  ASSERT_TRUE(pump([&] { return e.logged("startAirPlay"); }));
  settle();
  EXPECT_TRUE(e.logged("[SHARE_AUDIO] setShareAudioStatus: false"));
  EXPECT_TRUE(e.states.empty());

  auto stop = e.invoke("stopScreen", EncodableMap{{"cast_mode", int64_t{1}}});
  queue_.drain();
  EXPECT_EQ(stop->count, 1);
  ASSERT_TRUE(pump([&] { return e.states.size() == 1; }));
  EXPECT_TRUE(e.logged("stopAirPlay"));
  EXPECT_EQ(record(e.states[0]), (nlohmann::json{{"tp_code", ""}, {"status", 200001}}));
  EXPECT_EQ(e.states[0].rfind("getCurrState ", 0), 0u);
}

// A mirror cast that runs, stopped in mode 0: the main box's end comes back
// as its main state, before the stop's answer, as the app's stop waits for it.
TEST_F(VuduvizuPluginScreensTest, AMirrorStopEndsTheMainBoxWithItsState) {
  casting::box::ScriptedBox box(queue_, {"127.0.0.94"});
  ASSERT_TRUE(box.start());
  lookup_ = {200, R"({"status":200,"result":[{"tp_code":"A1","lan_ip":"127.0.0.94","port":)" +
                      std::to_string(box.port()) + R"(,"room_name":"Room A"}]})"};
  Engine e(facade_);
  configure(e);
  e.invoke("startScreen", EncodableMap{{"code", "A1"}, {"cast_mode", int32_t{0}}});
  queue_.drain();
  confirm();
  ASSERT_TRUE(pump([&] { return !e.states.empty(); }));
  EXPECT_EQ(e.states[0], "getCurrState " + VuduvizuPlugin::convertDictionaryToString(EncodableMap{
                                               {"tp_code", "A1"}, {"status", int64_t{200000}}}));
  ASSERT_TRUE(facade_.isCasting());

  size_t statesAtAnswer = 0;
  auto stop = std::make_shared<int>(0);
  e.app.invokeMethod("stopScreen", EncodableMap{{"cast_mode", int32_t{0}}},
                     {[&, stop](const EncodableValue&) {
                        ++*stop;
                        statesAtAnswer = e.states.size();
                      },
                      nullptr, nullptr});
  queue_.drain();
  EXPECT_EQ(*stop, 1);
  ASSERT_EQ(e.states.size(), 2u);
  EXPECT_EQ(statesAtAnswer, 2u) << "the state comes before the answer";
  EXPECT_EQ(e.states[1], "getCurrState " + VuduvizuPlugin::convertDictionaryToString(EncodableMap{
                                               {"tp_code", "A1"}, {"status", int64_t{200001}}}));
  EXPECT_TRUE(e.logged("beamKitCastDisconnect: A1"));
  EXPECT_EQ(e.plugin->mainCastCode(), std::nullopt);
  EXPECT_FALSE(facade_.isCasting());
  settle();
  EXPECT_EQ(e.states.size(), 2u) << e.states.back();
}

TEST_F(VuduvizuPluginScreensTest, SearchAnswersBothForms) {
  Engine e(facade_);
  configure(e);
  search_ = {
      200,
      R"({"status":200,"result":[{"tp_code":"A1","room_name":"Room A","box_status":1,"port":7000},"odd"]})"};
  auto found = e.invoke("search", EncodableMap{{"key", "A1"}});
  ASSERT_TRUE(pump([&] { return found->count > 0; }));
  ASSERT_EQ(found->kind, "success");
  const auto reply = nlohmann::json::parse(found->result.as<std::string>());
  const nlohmann::json box{{"office_name", ""},     {"floor_name", ""}, {"tp_code", "A1"},
                           {"room_name", "Room A"}, {"box_status", 1},  {"lan_ip", ""}};
  EXPECT_EQ(reply, (nlohmann::json{{"message", "OK"},
                                   {"result", {box, nlohmann::json::object()}},
                                   {"status", 1},
                                   {"key", "A1"}}));
  EXPECT_TRUE(e.logged("search code:A1"));
  EXPECT_TRUE(e.logged("search success"));
  EXPECT_TRUE(e.logged("searchString: " + found->result.as<std::string>()));

  // Whatever the server gives under a key is copied as it stands: null, a
  // truth value, a real, a list or a map are no empty texts.
  search_ = {200, R"({"status":200,"result":[{"office_name":null,"floor_name":true,"tp_code":"A1",)"
                  R"("room_name":{"b":1,"a":[2]},"box_status":2.5,"lan_ip":[false]}]})"};
  auto odd = e.invoke("search", EncodableMap{{"key", "A1"}});
  ASSERT_TRUE(pump([&] { return odd->count > 0; }));
  ASSERT_EQ(odd->kind, "success");
  EXPECT_EQ(nlohmann::json::parse(odd->result.as<std::string>())["result"],
            nlohmann::json::parse(R"([{"office_name":null,"floor_name":true,"tp_code":"A1",)"
                                  R"("room_name":{"b":1,"a":[2]},"box_status":2.5,"lan_ip":[false]}])"));

  search_ = {500, "down"};
  auto failed = e.invoke("search", EncodableMap{{"key", "B2"}});
  ASSERT_TRUE(pump([&] { return failed->count > 0; }));
  settle();
  EXPECT_EQ(failed->count, 1);
  EXPECT_EQ(nlohmann::json::parse(failed->result.as<std::string>()),
            (nlohmann::json{{"result", nlohmann::json::array()}, {"status", 0}, {"key", "B2"}}));
  EXPECT_TRUE(e.logged("ssearch error"));
}

TEST_F(VuduvizuPluginScreensTest, AddedBoxesAndRefusedCalls) {
  Engine e(facade_);
  configure(e);
  EXPECT_EQ(e.invoke("appendScreens", EncodableMap{{"codes", "[]"}})->kind, "success");
  EXPECT_TRUE(e.logged("jsonString: [], codeArr: []"));
  EXPECT_EQ(e.invoke("appendScreens", EncodableMap{{"codes", R"(["B2","C3"])"}})->kind, "success");
  EXPECT_TRUE(e.logged(R"(jsonString: ["B2","C3"], codeArr: ["B2", "C3"])"));
  EXPECT_EQ(e.invoke("removeItemScreen", EncodableMap{})->kind, "success");  // nothing casts
  EXPECT_EQ(e.invoke("appendScreen", EncodableMap{{"code", "D4"}})->kind, "success");

  struct Case {
    const char* method;
    EncodableValue args;
  };
  const std::vector<Case> refused = {
      {"startScreen", EncodableMap{{"cast_mode", int32_t{1}}}},
      {"startScreen", EncodableMap{{"code", int32_t{5}}, {"share_audio", true}}},
      {"stopScreen", EncodableValue("now")},
      {"search", EncodableMap{{"key", EncodableValue()}}},
      {"appendScreens", EncodableMap{{"codes", "[1,2]"}}},
      {"appendScreens", EncodableMap{{"codes", "not json"}}},
      {"appendScreen", EncodableMap{{"code", true}}},
      {"removeItemScreen", EncodableValue()},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.method);
    auto a = e.invoke(c.method, c.args);
    queue_.drain();
    EXPECT_EQ(a->kind, "error:bad_arguments");
    EXPECT_EQ(a->count, 1);
  }
  EXPECT_EQ(e.plugin->mainCastCode(), std::nullopt);
  // A start without a text code still takes its audio option before it is
  // refused.
  EXPECT_TRUE(e.logged("[SHARE_AUDIO] setShareAudioStatus: true"));
  EXPECT_TRUE(e.logged("startScreen: \"code\" is missing or not a text"));
  settle();
  // Only the added boxes' lookups report, none as the main box.
  for (const auto& state : e.states) EXPECT_EQ(state.rfind("getChildCurrState ", 0), 0u) << state;
}

}  // namespace
}  // namespace vuduvizu_plugin
