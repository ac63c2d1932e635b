// The casting logic against the scripted casting plugin, joined by an
// in-memory messenger pair, on a virtual clock: the plugin's states come a
// loop turn after its answers, as over the host.
#include "app/casting/logic/wireless_logic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/casting/logic/method_channel_vuduvizu_plugin.h"
#include "app/services/vuduvizu_plugin/log_util.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/service/scripted_casting_plugin.h"

namespace {

using State = std::optional<ScreenStateEntity>;

std::vector<std::string>& heard() {
  static std::vector<std::string> lines;
  return lines;
}

std::string line(const char* who, const State& s) {
  return std::string(who) + " " + (s && s->tpCode ? *s->tpCode : "-") + " " +
         (s && s->status ? std::to_string(*s->status) : "-");
}

void mainModel(const State& s) { heard().push_back(line("main", s)); }
void report(const State& s) { heard().push_back(line("report", s)); }
void childModel(const State& s) { heard().push_back(line("child", s)); }

// The lines of a log line that ends in a stack, a frame a line: the first
// holds the message and the innermost frame.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(text.substr(from, end - from));
  lines.push_back(text.substr(from));
  return lines;
}

template <typename T>
std::string errorOf(const engine::Future<T>& f) {
  if (!f.hasError()) return "";
  try {
    f.get();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "?";
}

class WirelessLogicTest : public ::testing::Test {
 protected:
  WirelessLogicTest()
      : use(clock),
        plugin(loop.second(), [](std::function<void()> f) { engine::post(std::move(f)); }) {
    engine::setDefaultMessenger(&loop.first());
    VuduvizuPluginPlatform::setInstance(
        std::make_shared<MethodChannelVuduvizuPlugin>(&loop.first()));
    WirelessLogic::resetForTest();
    heard().clear();
    plugin.boxes = {
        {"888888", "A1", "Tower"}, {"777777", "B2", ""}, {"555555", "A1 east", "", "5"}};
  }
  ~WirelessLogicTest() override {
    WirelessLogic::resetForTest();
    VuduvizuPluginPlatform::setInstance(nullptr);
    engine::setDefaultMessenger(nullptr);
  }

  // The module as the main page starts it, its listeners registered.
  void start() {
    WirelessLogic::pageListeners(false) = {{&mainModel, &report}, {&childModel}};
    LaunchWireLessMainPageParam param;
    param.serverUrl = "127.0.0.1:8080";
    param.userName = "Lee";
    param.imid = "7";
    param.appleCpu = 1;
    auto started = WirelessLogic::initWirelessModule(param, false);
    clock.flush();
    ASSERT_TRUE(started.isCompleted());
    ASSERT_FALSE(started.hasError());
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  channels::testing::LoopbackMessenger loop;
  service::ScriptedCastingPlugin plugin;
};

TEST_F(WirelessLogicTest, AStartCompletesWithTheFirstStateForItsCodeAndEveryListenerHearsIt) {
  start();
  ASSERT_FALSE(plugin.calls().empty());
  EXPECT_EQ(
      plugin.calls()[0],
      R"(initConfig {"server_url":"127.0.0.1:8080","user_name":"username=Lee&imid=7","imid":"7",)"
      R"("apple_cpu":"1","mivo_log_enable":"0"})");

  auto cast = WirelessLogic::startScreen(CastRequest{"888888", 0, true, true});
  EXPECT_FALSE(cast.isCompleted()) << "the state comes after the answer";
  clock.flush();
  ASSERT_TRUE(cast.isCompleted());
  ASSERT_FALSE(cast.hasError()) << errorOf(cast);
  EXPECT_EQ(cast.get()->status, 200000);
  EXPECT_EQ(plugin.calls().back(),
            R"(startScreen {"code":"888888","cast_mode":0,"share_audio":true})");
  EXPECT_EQ(heard(), (std::vector<std::string>{"main 888888 200000", "report 888888 200000"}));
  EXPECT_EQ(WirelessLogic::pendingCount(), 0u);

  // An unknown code fails on the box's side: its state still completes the wait.
  auto unknown = WirelessLogic::startScreen(CastRequest{"000000"});
  clock.flush();
  ASSERT_TRUE(unknown.isCompleted());
  EXPECT_EQ(unknown.get()->status, 4046);

  // A code of the wrong length fails at once and sends nothing.
  const size_t calls = plugin.calls().size();
  for (const char* code : {"12345", "1234567", ""}) {
    auto bad = WirelessLogic::startScreen(CastRequest{code});
    ASSERT_TRUE(bad.isCompleted()) << code;
    EXPECT_EQ(errorOf(bad), "cast code is illegal") << code;
  }
  EXPECT_EQ(plugin.calls().size(), calls);
}

TEST_F(WirelessLogicTest, StateWaitsEndAfterTenSecondsAndOnlyTheirOwnEntryGoes) {
  start();
  plugin.quietCodes = {"888888"};
  auto first = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.advance(5000);
  // A newer request for the same code takes the entry over.
  auto second = WirelessLogic::startScreen(CastRequest{"888888", 1});
  clock.advance(4999);
  EXPECT_FALSE(first.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(first.isCompleted());
  EXPECT_EQ(errorOf(first), "888888,wait startScreen timeout");
  EXPECT_EQ(WirelessLogic::pendingCount(), 1u) << "the newer request still waits";
  plugin.quietCodes.clear();
  plugin.reportState("888888", 200000);
  clock.flush();
  ASSERT_TRUE(second.isCompleted());
  EXPECT_EQ(second.get()->status, 200000);

  // The added box's and the stop's waits have their own texts.
  plugin.quietCodes = {"777777"};
  auto added = WirelessLogic::appendScreen(CastRequest{"777777"});
  clock.advance(10000);
  EXPECT_EQ(errorOf(added), "appendScreen timeout");
  plugin.silentMethods = {"stopScreen"};
  auto stop = WirelessLogic::stopAllScreens(CastRequest{"888888"});
  clock.advance(10000);
  EXPECT_EQ(errorOf(stop), "stopAllScreens timeout");
  // A late state finds no waiter and only reaches the listeners.
  heard().clear();
  plugin.quietCodes.clear();
  plugin.reportState("888888", 200001);
  clock.flush();
  EXPECT_EQ(heard(), (std::vector<std::string>{"main 888888 200001", "report 888888 200001"}));
  // With the stop's wait over, the box's end as another box's is that.
  heard().clear();
  WirelessLogic::getChildCurrState(ScreenStateEntity{std::nullopt, std::nullopt, 200001, "888888"});
  EXPECT_EQ(heard(), (std::vector<std::string>{"child 888888 200001"}));
  // During a stop, the plugin tells the main box's end as another box's
  // (it forgets its main box first): that is the main state the stop waits for.
  auto ending = WirelessLogic::stopAllScreens(CastRequest{"888888"});
  heard().clear();
  WirelessLogic::getChildCurrState(ScreenStateEntity{std::nullopt, std::nullopt, 200001, "888888"});
  ASSERT_TRUE(ending.isCompleted());
  EXPECT_FALSE(ending.hasError()) << errorOf(ending);
  EXPECT_EQ(heard(), (std::vector<std::string>{"main 888888 200001", "report 888888 200001"}));

  // Without the wait flag nothing times out.
  plugin.quietCodes = {"777777"};
  auto unbounded = WirelessLogic::startScreen(CastRequest{"777777", 0, false});
  clock.advance(60000);
  EXPECT_FALSE(unbounded.isCompleted());
}

TEST_F(WirelessLogicTest, AddedBoxesCompleteTheirOwnWaitsAndStopsEndTheMainCast) {
  start();
  auto main = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  heard().clear();
  auto added = WirelessLogic::appendScreen(CastRequest{"777777"});
  clock.flush();
  ASSERT_TRUE(added.isCompleted());
  EXPECT_EQ(added.get()->status, 200);
  WirelessLogic::appendScreens({"555555", "000001"});
  clock.flush();
  WirelessLogic::removeItemScreen(CastRequest{"777777"});
  clock.flush();
  EXPECT_EQ(heard(), (std::vector<std::string>{"child 777777 200", "child 555555 200",
                                               "child 000001 4046", "child 777777 200001"}));
  EXPECT_EQ(plugin.calls()[plugin.calls().size() - 2],
            R"(appendScreens {"codes":"[\"555555\",\"000001\"]"})");

  // Matching is by code only: a main state for a waiting added box ends its wait.
  plugin.quietCodes = {"555555"};
  auto waiting = WirelessLogic::appendScreen(CastRequest{"555555"});
  plugin.quietCodes.clear();
  WirelessLogic::getCurrState(ScreenStateEntity{std::nullopt, std::nullopt, 4111, "555555"});
  ASSERT_TRUE(waiting.isCompleted());
  EXPECT_EQ(waiting.get()->status, 4111);

  // An extend-mode stop ends with the empty code, which ends the stop's wait.
  const std::pair<int32_t, std::string> stops[] = {{1, ""}, {0, "888888"}};
  for (const auto& [mode, code] : stops) {
    WirelessLogic::startScreen(CastRequest{"888888", mode});
    clock.flush();
    heard().clear();
    auto stopped = WirelessLogic::stopAllScreens(CastRequest{"888888", mode});
    clock.flush();
    ASSERT_TRUE(stopped.isCompleted()) << mode;
    ASSERT_FALSE(stopped.hasError()) << errorOf(stopped);
    EXPECT_EQ(stopped.get()->tpCode, code) << mode;
    EXPECT_EQ(stopped.get()->status, 200001) << mode;
    EXPECT_EQ(plugin.calls().back(), "stopScreen {\"cast_mode\":" + std::to_string(mode) + "}");
    EXPECT_EQ(heard().front(), "main " + (code.empty() ? std::string("") : code) + " 200001");
  }
  EXPECT_EQ(WirelessLogic::pendingCount(), 0u);
  (void)main;
}

// "pending" until the future completes, then "" or its error text.
template <typename T>
std::function<std::string()> probe(engine::Future<T> f) {
  return [f] { return f.isCompleted() ? errorOf(f) : std::string("pending"); };
}

TEST_F(WirelessLogicTest, PluginCallsFailAfterTheirTimeOuts) {
  start();
  struct Case {
    const char* method;
    int64_t limit;
    const char* error;  // "" when WirelessLogic absorbs the failure
    std::function<std::function<std::string()>()> start;
  } cases[] = {
      {"search", 3000, "search timeout", [] { return probe(WirelessLogic::search("888888")); }},
      {"install_audio_drive", 50000, "installAudioDriver timeout",
       [] { return probe(WirelessLogic::installAudioDriver()); }},
      {"cancel_audio_drive_install", 50000, "uninstallAudioDriver timeout",
       [] { return probe(WirelessLogic::uninstallAudioDriver()); }},
      {"get_audio_drive_status", 3000, "getAudioDriveStatus timeout",
       [] { return probe(WirelessLogic::getAudioDriveStatus()); }},
      {"set_share_audio_status", 3000, "",
       [] { return probe(WirelessLogic::setShareAudioStatus(true)); }},
      {"initConfig", 3000, "", [] { return probe(WirelessLogic::initConfig(InitParam{})); }},
  };
  for (const auto& c : cases) {
    plugin.silentMethods = {c.method};
    const auto outcome = c.start();
    clock.advance(c.limit - 1);
    EXPECT_EQ(outcome(), "pending") << c.method;
    clock.advance(1);
    EXPECT_EQ(outcome(), c.error) << c.method;
  }

  // Answered in time, the results come through.
  plugin.silentMethods.clear();
  auto install = WirelessLogic::installAudioDriver();
  auto found = WirelessLogic::search("A1");
  clock.flush();
  ASSERT_TRUE(install.isCompleted());
  EXPECT_EQ(install.get(), 1);
  ASSERT_TRUE(found.isCompleted());
  EXPECT_EQ(found.get().key, "A1");
  ASSERT_TRUE(found.get().result);
  EXPECT_EQ(found.get().result->size(), 2u);
  auto removed = WirelessLogic::uninstallAudioDriver();
  auto installed = WirelessLogic::getAudioDriveStatus();
  clock.flush();
  EXPECT_TRUE(removed.get());
  EXPECT_FALSE(installed.get());

  // "setVolume" is not served: a logged failure and a normal end.
  auto volume = WirelessLogic::setVolume(4);
  clock.flush();
  ASSERT_TRUE(volume.isCompleted());
  EXPECT_FALSE(volume.hasError());
  EXPECT_EQ(plugin.calls().back(), R"(setVolume {"level":4})");
}

TEST_F(WirelessLogicTest, ABatchLookupAsksForSixRoomsAndListsEachBoxOnce) {
  start();
  const std::vector<std::string> rooms = {"A1", "B2", "A1 east", "Z", "Y", "X", "W", "V"};
  auto found = WirelessLogic::searchLocations(rooms);
  clock.flush();
  ASSERT_TRUE(found.isCompleted());
  std::vector<std::string> codes;
  for (const auto& item : found.get()) codes.push_back(*item.tpCode);
  // "A1" finds 888888 and 555555; "A1 east" finds 555555 again.
  EXPECT_EQ(codes, (std::vector<std::string>{"888888", "555555", "777777"}));
  size_t searches = 0;
  for (const auto& c : plugin.calls()) searches += c.rfind("search ", 0) == 0;
  EXPECT_EQ(searches, 6u);
  // Nothing fires later for the finished batch.
  clock.advance(5000);
  EXPECT_FALSE(found.hasError());

  // One lookup that does not answer makes the batch empty after 3 s.
  plugin.silentMethods = {"search"};
  auto slow = WirelessLogic::searchLocations({"A1"});
  clock.advance(2999);
  EXPECT_FALSE(slow.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(slow.isCompleted());
  EXPECT_TRUE(slow.get().empty());
  auto none = WirelessLogic::searchLocations({});
  ASSERT_TRUE(none.isCompleted());
  EXPECT_TRUE(none.get().empty());
}

// A platform whose lookup of one room fails outright, as no time-out does.
class FailingLookupPlatform : public MethodChannelVuduvizuPlugin {
 public:
  using MethodChannelVuduvizuPlugin::MethodChannelVuduvizuPlugin;
  engine::Future<SearchResultEntity> search(const std::string& key) override {
    if (key != "broken") return MethodChannelVuduvizuPlugin::search(key);
    engine::Completer<SearchResultEntity> failed;
    failed.completeError(std::runtime_error("lookup of broken failed"));
    return failed.future();
  }
};

TEST_F(WirelessLogicTest, ABatchLookupPassesOnAFailureThatIsNoTimeOut) {
  VuduvizuPluginPlatform::setInstance(std::make_shared<FailingLookupPlatform>(&loop.first()));
  start();
  auto found = WirelessLogic::searchLocations({"A1", "broken", "B2"});
  clock.flush();
  ASSERT_TRUE(found.isCompleted());
  ASSERT_TRUE(found.hasError());
  try {
    found.get();
    FAIL() << "the batch completed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "lookup of broken failed");
  }
}

TEST_F(WirelessLogicTest, StatesBeforeTheBindingOrUnreadableAreDropped) {
  WirelessLogic::addChildStateListener(&childModel);
  WirelessLogic::addChildStateListener(&childModel);  // once only
  plugin.reportState("888888", 200000);
  clock.flush();
  EXPECT_TRUE(heard().empty()) << "not bound yet";
  VuduvizuPlugin::instance().setOnStateListener();
  plugin.reportState("888888", 200000);
  clock.flush();
  EXPECT_EQ(heard(), (std::vector<std::string>{"child 888888 200000"}));

  // Unreadable data is dropped; the plugin's call is still answered.
  channels::MethodChannel pluginEnd(&loop.second(), kVuduvizuChannel);
  for (const char* data : {"{bad", R"({"status":"x"})", "[1]", ""}) {
    bool answered = false;
    pluginEnd.invokeMethod(
        "getCurrState", channels::EncodableMap{{"data", data}},
        {[&](const channels::EncodableValue&) { answered = true; }, nullptr, nullptr});
    EXPECT_TRUE(answered) << data;
  }
  EXPECT_EQ(heard().size(), 1u);
}

// A state the app cannot read and a lookup that fails are logged with the
// stack that caught them, a frame a line.
TEST_F(WirelessLogicTest, AFailedStateOrLookupIsLoggedWithItsStack) {
  std::vector<std::string> lines;
  vuduvizu_plugin::LogUtil::instance().initLogger(
      [&lines](const std::string& line) { lines.push_back(line); });
  channels::MethodChannel pluginEnd(&loop.second(), kVuduvizuChannel);
  pluginEnd.invokeMethod("getCurrState", channels::EncodableMap{{"data", "{bad"}},
                         {[](const channels::EncodableValue&) {}, nullptr, nullptr});
  // The float permission is read as a truth value, and only one that is none fails.
  pluginEnd.invokeMethod("getFloatPermissionState", channels::EncodableMap{{"state", true}},
                         {[](const channels::EncodableValue&) {}, nullptr, nullptr});
  pluginEnd.invokeMethod("getFloatPermissionState", channels::EncodableMap{{"state", "yes"}},
                         {[](const channels::EncodableValue&) {}, nullptr, nullptr});
  pluginEnd.setMethodCallHandler(
      [](const channels::MethodCall&, std::unique_ptr<channels::MethodResult> result) {
        result->error("E_BUSY", "box busy");
      });
  MethodChannelVuduvizuPlugin binding(&loop.first());
  auto found = binding.search("888888");
  clock.flush();
  ASSERT_TRUE(found.isCompleted());
  EXPECT_EQ(found.get().key, "888888");
  vuduvizu_plugin::LogUtil::instance().initLogger(nullptr);

  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.rfind("QZVuduvizuPlugin-F::METHOD_GET_FLOAT_PERMISSION_STATE::", 0) == 0;
                          }),
            1);
  for (const char* start : {"QZVuduvizuPlugin-F::METHOD_GET_CURR_STATE::",
                            "QZVuduvizuPlugin-F::METHOD_GET_FLOAT_PERMISSION_STATE::\"state\" is no truth value, ",
                            "QZVuduvizuPlugin-F::search::E_BUSY box busy,"}) {
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    ASSERT_NE(line, lines.end()) << start;
    const std::vector<std::string> frames = linesOf(*line);
    EXPECT_GE(frames.size(), 3u) << *line;
    for (const std::string& frame : frames)
      EXPECT_NE(frame.find("[0x"), std::string::npos) << frame;
  }
}

}  // namespace
