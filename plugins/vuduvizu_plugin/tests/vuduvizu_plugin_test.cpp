/*
 * Calls the plugin over a pair of joined messengers, as the app would, and checks its answers, log
 * lines and state events. The fixture owns the main queue, so what the plugin posts there runs
 * when a test drains or runs that queue, and a test can look at the state before and after. The
 * casting facade, the mirror session and the stored settings are shared objects, so a value left
 * there by one step is seen by the next until it is set again.
 */
#include "plugins/vuduvizu_plugin/vuduvizu_plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "casting/facade/box_info.h"
#include "casting/session/vuvezido_cast.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/queue.h"

namespace vuduvizu_plugin {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodChannel;
using channels::MethodError;
using channels::testing::LoopbackMessenger;

// The kind stays "none" and the count 0 when no callback has fired by the time invoke returns; a
// count above 1 shows a call answered twice.
struct Answer {
  std::string kind = "none";
  EncodableValue result;
  int count = 0;
};

// The app logic's end of the channel: it calls the plugin and records what the
// plugin calls back.
class VuduvizuPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appSide_.setMethodCallHandler([this](const channels::MethodCall& call, auto result) {
      const auto& args = call.arguments.as<EncodableMap>();
      if (call.method == "logD") {
        logs_.push_back(args.find(EncodableValue("tag"))->as<std::string>() + "|" +
                        args.find(EncodableValue("msg"))->as<std::string>());
      } else {
        states_.push_back(call.method + " " + args.find(EncodableValue("data"))->as<std::string>());
      }
      result->success();
    });
    plugin_ = VuduvizuPlugin::registerForWireless(registrar_);
  }

  // Fits calls that are answered before invokeMethod returns, because the callbacks write to a
  // local by reference. Tests of calls answered later pass callbacks that share ownership of their
  // storage instead.
  Answer invoke(const std::string& method, const EncodableValue& args = EncodableValue()) {
    Answer answer;
    appSide_.invokeMethod(method, args,
                          {[&](const EncodableValue& r) { answer = {"success", r, answer.count + 1}; },
                           [&](const MethodError& e) { answer = {"error:" + e.code, {}, answer.count + 1}; },
                           [&] { answer = {"notImplemented", {}, answer.count + 1}; }});
    return answer;
  }

  // The state record of a "getCurrState" line, read back.
  static nlohmann::json record(const std::string& line) {
    // Cuts at the first space, which ends the method name: in a getCurrState line it is at index
    // 12, so parsing starts at 13.
    return nlohmann::json::parse(line.substr(line.find(' ') + 1));
  }

  dispatch::Queue queue_{"main"};
  dispatch::ScopedMainQueue scoped_{queue_};
  LoopbackMessenger loop_;
  channels::PluginRegistrar registrar_{&loop_.first()};
  MethodChannel appSide_{&loop_.second(), kChannel};
  std::shared_ptr<VuduvizuPlugin> plugin_;
  std::vector<std::string> logs_;
  std::vector<std::string> states_;
};

TEST_F(VuduvizuPluginTest, RegistrationMakesTheInstanceTheFacadesDelegate) {
  EXPECT_EQ(casting::BeamKitCast::shared().delegate(), plugin_.get());
  EXPECT_EQ(registrar_.delegateCount(), 1u);
  // The standard entry registers nothing.
  LoopbackMessenger other;
  channels::PluginRegistrar bare(&other.first());
  VuduvizuPlugin::registerWith(bare);
  EXPECT_EQ(bare.delegateCount(), 0u);
  EXPECT_FALSE(other.first().hasHandler(kChannel));
}

TEST_F(VuduvizuPluginTest, DispatchAnswersEachCallOnceAndLogsIt) {
  auto a = invoke("setVolume", EncodableMap{{"level", int32_t{50}}});
  EXPECT_EQ(a.kind, "notImplemented");
  EXPECT_EQ(a.count, 1);
  ASSERT_FALSE(logs_.empty());
  EXPECT_EQ(logs_.back(), std::string(kPluginLogTag) + "|callMethod: setVolume");

  EXPECT_EQ(invoke("isinit").kind, "notImplemented");
  EXPECT_EQ(invoke("isInit").result, EncodableValue(false));
  a = invoke("init", EncodableMap{});
  EXPECT_EQ(a.result, EncodableValue(true));
  EXPECT_EQ(invoke("isInit", EncodableValue(int32_t{3})).result, EncodableValue(true));
  EXPECT_EQ(logs_.back(), std::string(kPluginLogTag) + "|callMethod: isInit");
  EXPECT_EQ(casting::BeamKitCast::shared().recordFPS(), 20u);

  a = invoke("getPlatformVersion", EncodableList{"x"});
  ASSERT_EQ(a.kind, "success");
  EXPECT_EQ(a.result.as<std::string>().rfind("macOS ", 0), 0u);
}

TEST_F(VuduvizuPluginTest, MalformedCallsGetBadArgumentsAndChangeNothing) {
  auto& config = *plugin_->wirelessConfig();
  config.serverURL = "kept.example";
  config.userName = "Kept";
  struct Case {
    const char* method;
    EncodableValue args;
  };
  // Covers arguments that are no map, a required entry that is missing, and entries of the wrong
  // type. Where initConfig gets a good user_name, the name must still stay Kept, because the bad
  // server_url is found first.
  const std::vector<Case> cases = {
      {"init", EncodableValue()},
      {"init", EncodableList{}},
      {"setUsername", EncodableValue("Lee")},
      {"setUsername", EncodableMap{{"user_name", int32_t{7}}}},
      {"updateServerUrl", EncodableMap{{"server_url", EncodableList{}}}},
      {"initConfig", EncodableMap{}},
      {"initConfig", EncodableMap{{"server_url", true}, {"user_name", "Lee"}}},
      {"initConfig", EncodableValue(2.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const auto a = invoke(c.method, c.args);
    EXPECT_EQ(a.kind, "error:bad_arguments");
    EXPECT_EQ(a.count, 1);
  }
  EXPECT_EQ(config.serverURL, std::optional<std::string>("kept.example"));
  EXPECT_EQ(config.userName, std::optional<std::string>("Kept"));
  EXPECT_FALSE(plugin_->sdkInited());
}

TEST_F(VuduvizuPluginTest, ConfigurationReachesTheFacade) {
  auto& facade = casting::BeamKitCast::shared();
  auto a = invoke("initConfig", EncodableMap{{"server_url", "cast.example"}, {"user_name", "Lee"},
                                             {"apple_cpu", "1"}, {"mivo_log_enable", "0"}});
  EXPECT_EQ(a.kind, "success");
  EXPECT_TRUE(facade.isHardcode());
  // The facade holds the very object the plugin edits, so the single-value calls further down
  // reach it without another initConfig.
  EXPECT_EQ(facade.userConfig(), plugin_->wirelessConfig());
  EXPECT_EQ(plugin_->logSDK(), std::optional<std::string>("0"));
  EXPECT_EQ(logs_.back(), std::string(kPluginLogTag) + "|userName: Lee, serverURL: cast.example");

  // Only the text "1" selects hardware encoding; a non-text name is no name.
  for (const EncodableValue& cpu : {EncodableValue("0"), EncodableValue(int32_t{1}), EncodableValue()}) {
    EncodableMap args{{"server_url", "cast.example"}, {"user_name", int32_t{9}}};
    // The flag is still true from the call above, so the first pass also shows that initConfig
    // resets it. A null stands for an entry left out of the map.
    if (!cpu.isNull()) args.set("apple_cpu", cpu);
    invoke("initConfig", args);
    EXPECT_FALSE(facade.isHardcode());
  }
  // The number 9 is tolerated here and becomes no name, while setUsername refuses a value that is
  // not a text and turns a missing one into an empty text.
  EXPECT_EQ(plugin_->wirelessConfig()->userName, std::nullopt);
  EXPECT_EQ(plugin_->logSDK(), std::nullopt);
  EXPECT_EQ(logs_.back(), std::string(kPluginLogTag) + "|userName: , serverURL: cast.example");

  // The single-value calls change the configuration only.
  EXPECT_EQ(invoke("setUsername", EncodableMap{}).kind, "success");
  EXPECT_EQ(plugin_->wirelessConfig()->userName, std::optional<std::string>(""));
  invoke("updateServerUrl", EncodableMap{{"server_url", "other.example"}});
  EXPECT_EQ(plugin_->wirelessConfig()->serverURL, std::optional<std::string>("other.example"));
  auto& settings = defaults::UserDefaults::standard();
  settings.remove(kDefaultServerURLKey);
  EXPECT_EQ(invoke("updateServerUrl", EncodableMap{}).kind, "success");
  EXPECT_EQ(plugin_->wirelessConfig()->serverURL, std::nullopt) << "no setting: no server";
  settings.set(kDefaultServerURLKey, std::string("default.example"));
  EXPECT_EQ(invoke("updateServerUrl", EncodableMap{}).kind, "success");
  EXPECT_EQ(plugin_->wirelessConfig()->serverURL, std::optional<std::string>("default.example"));
  settings.remove(kDefaultServerURLKey);
}

TEST_F(VuduvizuPluginTest, FacadeReportsBecomeStateEventsOnTheMainQueue) {
  // Without a main code every event is about another box.
  std::thread facadeThread([&] {
    // No startScreen has run, so no main code is set and even A1 counts as a child. These calls
    // come from outside the main queue, so each event is posted and waits.
    plugin_->beamKitCastSuccessful("A1");
    plugin_->beamKitCastFailure("B2", casting::LinkError{"d", 4045, ""});
    plugin_->beamKitCastDisconnect("A1", std::nullopt);
    plugin_->beamKitCastDisconnect("B2", casting::LinkError{"d", 4107, ""});
  });
  facadeThread.join();
  EXPECT_TRUE(states_.empty()) << "nothing is sent from the facade's thread";
  queue_.drain();
  ASSERT_EQ(states_.size(), 4u);
  // The start of a child is 200 and an end without an error 200001; a failure, or an end with an
  // error, carries the error's own code, here 4045 and 4107. The order is that of the reports.
  const std::vector<std::pair<std::string, int>> expected = {
      {"A1", 200}, {"B2", 4045}, {"A1", 200001}, {"B2", 4107}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(states_[i].rfind("getChildCurrState ", 0), 0u) << states_[i];
    EXPECT_EQ(record(states_[i]), (nlohmann::json{{"tp_code", expected[i].first}, {"status", expected[i].second}}));
    EXPECT_EQ(states_[i].find(' ', states_[i].find(' ') + 1), std::string::npos) << "compact JSON";
  }
  EXPECT_NE(std::find(logs_.begin(), logs_.end(), std::string(kPluginLogTag) + "|beamKitCastFailure: B2"),
            logs_.end());
}

TEST_F(VuduvizuPluginTest, FrameworkLogLinesAreRelayedUnlessSilenced) {
  struct Case {
    // Null stands for leaving the entry out of the call. Of the four cases only the text "0"
    // silences; "no" relays just as "1" does.
    EncodableValue enable;
    bool relayed;
  };
  for (const auto& c : {Case{EncodableValue(), true}, Case{"0", false}, Case{"1", true}, Case{"no", true}}) {
    EncodableMap args{{"server_url", "cast.example"}};
    if (!c.enable.isNull()) args.set("mivo_log_enable", c.enable);
    invoke("initConfig", args);
    logs_.clear();
    plugin_->beamKitCastLogOutput("linked", casting::kBKLogInfo);
    queue_.drain();
    EXPECT_EQ(logs_, c.relayed ? std::vector<std::string>{std::string(kSdkLogTag) + "|levelType: 2, log: linked"}
                               : std::vector<std::string>{});
  }
}

TEST_F(VuduvizuPluginTest, AReportThatOutlivesItsInstanceIsDropped) {
  auto& facade = casting::BeamKitCast::shared();
  {
    LoopbackMessenger other;
    auto registrar = std::make_unique<channels::PluginRegistrar>(&other.first());
    auto plugin = VuduvizuPlugin::registerForWireless(*registrar);
    EXPECT_EQ(facade.delegate(), plugin.get());
    // Reported from another thread, so the event is queued and still pending when the plugin goes.
    std::thread([&] { plugin->beamKitCastSuccessful("A1"); }).join();
    plugin.reset();
    registrar.reset();
  }
  // The instance let go of the facade, and its queued report finds it gone.
  EXPECT_EQ(facade.delegate(), nullptr);
  EXPECT_EQ(queue_.drain(), 1u);
  EXPECT_TRUE(states_.empty());
}

TEST_F(VuduvizuPluginTest, ASearchWithoutAServerStillAnswers) {
  casting::BKPreferencesMgr::shared().serverAddr.reset();
  for (const std::string key : {"A1", ""}) {
    SCOPED_TRACE(key);
    auto replies = std::make_shared<std::vector<std::string>>();
    appSide_.invokeMethod("search", EncodableMap{{"key", key}},
                          {[replies](const EncodableValue& r) { replies->push_back(r.as<std::string>()); }});
    queue_.runUntil([&] { return !replies->empty(); }, dispatch::Millis(2000));
    // A second reply would come out in this further drain, so the size check below means answered
    // exactly once.
    queue_.drain();
    ASSERT_EQ(replies->size(), 1u);
    // A failed search is still a success on the channel: the failure shows as status 0 with an
    // empty result. The key is echoed, and an empty key passes because it is a text.
    EXPECT_EQ(nlohmann::json::parse(replies->front()),
              (nlohmann::json{{"result", nlohmann::json::array()}, {"status", 0}, {"key", key}}));
  }
}

// An installer of the test's own: each operation takes a little while and
// records how many ran at once.
struct FakeInstaller {
  std::atomic<bool> installed{false};
  std::atomic<bool> installWorks{true};
  std::atomic<int> installs{0};
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  bool step(bool outcome) {
    const int now = ++running;
    // Raises the maximum without a lock. A failed exchange reloads seen, so with now 2 and seen 1
    // the loop retries until 2 is stored or another thread has stored at least 2.
    for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
    }
    // Holds the operation open for 20 ms, so that two overlapping ones would be counted as 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --running;
    return outcome;
  }
  // Gives, in this order, the check for an installed driver, the install and the removal. They
  // hold a bare pointer to this object, so it has to outlive the driver work that uses them.
  vuduvizu_plugin::AudioDriver driver() {
    return {[this] { return installed.load(); },
            [this] {
              ++installs;
              const bool ok = step(installWorks);
              if (ok) installed = true;
              return ok;
            },
            [this] {
              // Reads and clears in one step. The old value is the outcome, so removing what is
              // not there gives false.
              const bool was = installed.exchange(false);
              return step(was);
            }};
  }
};

TEST_F(VuduvizuPluginTest, AudioDriverRequestsRunOneAtATimeAndAnswerOnTheMainQueue) {
  FakeInstaller fake;
  plugin_->setAudioDriver(fake.driver());
  // Returns at once with a list that fills when the answer comes from the driver work. Each entry
  // is one answer, so the comparisons below also check how many came.
  auto call = [&](const std::string& method) {
    auto out = std::make_shared<std::vector<EncodableValue>>();
    appSide_.invokeMethod(method, EncodableValue(),
                          {[out](const EncodableValue& r) { out->push_back(r); }});
    return out;
  };
  EXPECT_EQ(invoke("get_audio_drive_status").result, EncodableValue(false));
  EXPECT_EQ(logs_.back(), std::string(kPluginLogTag) + "|[SHARE_AUDIO] getAudioDriveStatus: false");

  fake.installWorks = false;
  auto failed = call("install_audio_drive");
  EXPECT_EQ(plugin_->collectionShareAudio(), std::optional<std::string>("1"));
  EXPECT_TRUE(failed->empty()) << "answered from the work, not the call";
  ASSERT_TRUE(queue_.runUntil([&] { return !failed->empty(); }));
  // 2 is a failed install, 1 a successful one and 3 a driver that was already there.
  EXPECT_EQ(*failed, std::vector<EncodableValue>{EncodableValue(int32_t{2})});
  EXPECT_EQ(logs_.back().rfind(std::string(kPluginLogTag) + "|[SHARE_AUDIO] installSDKAudioDriver end: 音频插件安装失败, 执行时间: ", 0), 0u);
  // The space and one three-byte UTF-8 character make 4 bytes.
  EXPECT_EQ(logs_.back().substr(logs_.back().size() - 4), " 秒");

  // Three requests in a row: an install, a second install, a removal.
  fake.installWorks = true;
  auto first = call("install_audio_drive");
  auto again = call("install_audio_drive");
  auto removal = call("cancel_audio_drive_install");
  ASSERT_TRUE(queue_.runUntil([&] { return !first->empty() && !again->empty() && !removal->empty(); }));
  EXPECT_EQ(*first, std::vector<EncodableValue>{EncodableValue(int32_t{1})});
  EXPECT_EQ(*again, std::vector<EncodableValue>{EncodableValue(int32_t{3})});
  EXPECT_EQ(*removal, std::vector<EncodableValue>{EncodableValue(true)});
  // One install that failed and one that worked; the request after them stopped at the installed
  // check and got 3.
  EXPECT_EQ(fake.installs, 2) << "an installed driver is not installed again";
  EXPECT_EQ(fake.mostAtOnce, 1);
  EXPECT_EQ(logs_.back().rfind(std::string(kPluginLogTag) + "|[SHARE_AUDIO] uninstallAudioDriver result: true, ", 0), 0u);

  auto nothing = call("cancel_audio_drive_install");
  ASSERT_TRUE(queue_.runUntil([&] { return !nothing->empty(); }));
  EXPECT_EQ(*nothing, std::vector<EncodableValue>{EncodableValue(false)});

  // Shared sound is the option "audioModel" 0, anything else 1.
  auto& mirror = casting::VUVezidoCast::sharedRiravaDoru().mirror();
  struct ShareCase {
    EncodableMap args;
    const char* text;
    int64_t audioModel;
  };
  // The true case is repeated so that each false case has a 0 to change back to 1. A missing
  // status and the text "yes" both count as false.
  for (const auto& c : std::vector<ShareCase>{{EncodableMap{{"status", true}}, "true", 0},
                                               {EncodableMap{}, "false", 1},
                                               {EncodableMap{{"status", true}}, "true", 0},
                                               {EncodableMap{{"status", "yes"}}, "false", 1}}) {
    EXPECT_EQ(invoke("set_share_audio_status", c.args).kind, "success");
    EXPECT_EQ(logs_.back(), std::string(kPluginLogTag) + "|[SHARE_AUDIO] setShareAudioStatus: " + c.text);
    EXPECT_EQ(mirror.audioModel, c.audioModel) << c.text;
  }
  EXPECT_EQ(invoke("set_share_audio_status", EncodableValue()).kind, "error:bad_arguments");
}

TEST_F(VuduvizuPluginTest, AnInstallWhosePluginIsGoneIsNotAnswered) {
  FakeInstaller fake;
  auto answered = std::make_shared<int>(0);
  {
    // Leaving this block destroys the plugin while its install is queued or running. Queued work
    // then skips the driver; work already begun finishes, but its answer is dropped on the main
    // queue.
    LoopbackMessenger other;
    channels::PluginRegistrar registrar(&other.first());
    auto plugin = VuduvizuPlugin::registerForWireless(registrar);
    plugin->setAudioDriver(fake.driver());
    MethodChannel app(&other.second(), kChannel);
    app.invokeMethod("install_audio_drive", EncodableValue(), {[answered](const EncodableValue&) { ++*answered; }});
  }
  // The condition is never met, so the queue runs for the full 200 ms. That leaves room for the 20
  // ms install, which uses fake and must be done with it before the test returns.
  queue_.runUntil([] { return false; }, dispatch::Millis(200));
  EXPECT_EQ(*answered, 0);
}

TEST(VuduvizuPluginJsonTest, ConversionsOfTheChannelsTexts) {
  EXPECT_EQ(VuduvizuPlugin::convertDictionaryToString(EncodableMap{{"tp_code", "A1"}, {"status", int64_t{200}}}),
            "{\"status\":200,\"tp_code\":\"A1\"}");
  // The byte 0xff cannot occur in UTF-8, and a number cannot be the key of a JSON object; either
  // one empties the whole text.
  EXPECT_EQ(VuduvizuPlugin::convertDictionaryToString(EncodableMap{{"a", "\xff"}}), "");
  EXPECT_EQ(VuduvizuPlugin::convertDictionaryToString(EncodableMap{{int32_t{1}, "x"}}), "");
  EXPECT_EQ(VuduvizuPlugin::convertStringToArray("[\"A1\",\"B2\"]"), (std::vector<std::string>{"A1", "B2"}));
  // One wrong item spoils the whole list, as do an object, an empty text and an array left open.
  for (const char* bad : {"", "[1]", "{\"a\":1}", "[\"A1\",null]", "[\"A1\""})
    EXPECT_EQ(VuduvizuPlugin::convertStringToArray(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vuduvizu_plugin
