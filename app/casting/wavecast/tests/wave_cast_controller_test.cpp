// Wave-cast listening: the support check and the start with its two-minute
// stop, one registration per delegate, and a code that the host's event
// brings in through the channel manager: the delegates hear it while the
// host is still being asked whether to stop.
#include "app/casting/wavecast/wave_cast_controller.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/tests/services_fixture.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Requests and codes as they happen, in one list.
std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

struct Delegate : RecvWaveCastCodeDelegate {
  explicit Delegate(std::string name) : name(std::move(name)) {}
  void onRecvWaveCastCode(const std::string& code) override {
    journal().push_back(name + " heard " + code);
    if (onCode) onCode();
  }
  std::string name;
  std::function<void()> onCode;
};

QCoro::Task<void> awaitInto(QCoro::Task<bool> task, std::optional<bool>& out) {
  out = co_await std::move(task);
}

class WaveCastControllerTest : public ServicesTest {
 protected:
  WaveCastControllerTest() {
    WaveCastController::resetForTest();
    journal().clear();
    for (const char* event :
         {"isSurportWaveCast", "startWaveListen", "stopWaveListen", "isWaveListening",
          "registerDelegate", "unregisterDelegate", "resetWaveListen"}) {
      host.answerHostEvent(event, [this, event](const Front2NAMessage& m) {
        journal().push_back(m.params && !m.params->empty() ? std::string(event) + " " + *m.params
                                                           : std::string(event));
        const std::string e = event;
        if (e == "isSurportWaveCast") return Value(supported);
        if (e == "isWaveListening") return Value(listening);
        if (e == "startWaveListen") {
          listening = startSucceeds;
          return Value(startSucceeds);
        }
        if (e == "stopWaveListen") {
          listening = false;
          return Value(true);
        }
        return Value();
      });
    }
    WaveCastManager::install();
    controller();
  }
  ~WaveCastControllerTest() override {
    DesktopChannelManager::instance().waveCastInfoHandler = nullptr;
    WaveCastController::resetForTest();
  }

  WaveCastController& controller() { return WaveCastController::instance(); }
  bool run(QCoro::Task<bool> task) {
    std::optional<bool> result;
    engine::detach(awaitInto(std::move(task), result));
    // Only what is due now: the listening limit is the test's to reach.
    clock.flush();
    EXPECT_TRUE(result.has_value());
    return result.value_or(false);
  }
  std::vector<std::string> take() { return std::exchange(journal(), {}); }
  // As the host sends it: the engine's first receiver of host messages.
  void receive(const std::string& params) {
    DesktopChannelManager::instance().onDeskEventReceiver(
        NA2FrontMessage{"recv_wave_cast_info", params});
    clock.flush();
  }

  bool supported = true;
  bool listening = false;
  bool startSucceeds = true;
};

TEST_F(WaveCastControllerTest, AskingForACodeChecksSupportAndStopsTwoMinutesLater) {
  supported = false;
  EXPECT_FALSE(run(controller().getWaveCastCodeWithConfId(7001)));
  EXPECT_EQ(
      take(),
      (std::vector<std::string>{
          R"(isSurportWaveCast {"waveCastType":"waveCastType.waveCastTypeHowling","confId":7001})"}));

  supported = true;
  EXPECT_TRUE(run(controller().getWaveCastCodeWithConfId(7001)));
  EXPECT_EQ(take().size(), 3u);  // support, listening?, start
  EXPECT_EQ(controller().limitsPending(), 1u);
  // A second request while listening starts nothing and schedules no stop.
  EXPECT_FALSE(run(controller().getWaveCastCodeWithConfId(7001)));
  EXPECT_EQ(take().size(), 2u);  // support, listening?
  EXPECT_EQ(controller().limitsPending(), 1u);
  clock.advance(WaveCastController::kListenLimitMs - 1);
  EXPECT_TRUE(take().empty());
  clock.advance(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"stopWaveListen"}));

  // A refused start schedules no stop.
  startSucceeds = false;
  EXPECT_FALSE(run(controller().autoStartWaveListen()));
  EXPECT_EQ(controller().limitsPending(), 0u);
}

TEST_F(WaveCastControllerTest, ARequestTheHostFailsReachesTheEnginesReport) {
  // A failed support check is no "unsupported": the request fails, nothing
  // more is asked, and the engine's report gets the host's error.
  host.failHostEvent("isSurportWaveCast", "no_device", "wave device busy");
  std::optional<bool> result;
  engine::detach(awaitInto(controller().getWaveCastCodeWithConfId(7001), result));
  clock.flush();
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(take().empty());
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("wave device busy"), std::string::npos) << uncaught[0];
  uncaught.clear();

  // A start that fails schedules no stop.
  host.failHostEvent("startWaveListen", "no_device", "start refused by the driver");
  engine::detach(awaitInto(controller().autoStartWaveListen(), result));
  clock.flush();
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(controller().limitsPending(), 0u);
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("start refused by the driver"), std::string::npos) << uncaught[0];
  uncaught.clear();

  // Nobody waits for a registration: its failure is the engine's uncaught error.
  host.failHostEvent("registerDelegate", "gone", "delegate table full");
  auto d = std::make_shared<Delegate>("d");
  controller().registerDelegate(d);
  clock.flush();
  EXPECT_EQ(controller().delegateCount(), 1u);
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("delegate table full"), std::string::npos) << uncaught[0];
  uncaught.clear();
}

TEST_F(WaveCastControllerTest, EveryStartSendsItsOwnStopWhateverHappenedInBetween) {
  EXPECT_TRUE(run(controller().autoStartWaveListen()));
  clock.advance(60000);
  // A code ends the first session early; a new one starts at once.
  auto d = std::make_shared<Delegate>("d");
  controller().registerDelegate(d);
  receive(R"({"cast_code":"A1"})");
  EXPECT_FALSE(listening);
  EXPECT_TRUE(run(controller().autoStartWaveListen()));
  take();
  // The first start's stop still comes two minutes after it.
  clock.advance(60000);
  EXPECT_EQ(take(), (std::vector<std::string>{"stopWaveListen"}));
  clock.advance(60000);
  EXPECT_EQ(take(), (std::vector<std::string>{"stopWaveListen"}));
  EXPECT_EQ(controller().limitsPending(), 0u);
}

TEST_F(WaveCastControllerTest, DelegatesRegisterOnceAndHearACodeWhileTheStopIsAsked) {
  auto a = std::make_shared<Delegate>("a");
  auto b = std::make_shared<Delegate>("b");
  controller().registerDelegate(a);
  controller().registerDelegate(a);
  controller().registerDelegate(b);
  clock.flush();
  EXPECT_EQ(take(), (std::vector<std::string>{"registerDelegate", "registerDelegate"}));
  EXPECT_EQ(controller().delegateCount(), 2u);

  // While listening: whether to stop is asked first, without waiting for the
  // answer, then a and b hear the code in order, then the stop goes out.
  // A delegate leaving while it hears does not change this delivery.
  listening = true;
  a->onCode = [this, b] { controller().unRegisterDelegate(b.get()); };
  receive(R"({"cast_code":"8F3K2"})");
  EXPECT_EQ(take(),
            (std::vector<std::string>{"isWaveListening", "a heard 8F3K2", "unregisterDelegate",
                                      "b heard 8F3K2", "stopWaveListen"}));
  EXPECT_EQ(controller().delegateCount(), 1u);
  a->onCode = nullptr;

  // Not listening: asked, not stopped.
  receive(R"({"cast_code":"X"})");
  EXPECT_EQ(take(), (std::vector<std::string>{"isWaveListening", "a heard X"}));
  // Events without a text code are refused and reach no one.
  for (const char* bad : {"", "[]", R"({"cast_code":7})", R"({"code":"X"})", "not json"})
    EXPECT_THROW(receive(bad), std::exception) << bad;
  EXPECT_TRUE(take().empty());
}

TEST_F(WaveCastControllerTest, ACodeWithNoDelegateChangesNothing) {
  listening = true;
  receive(R"({"cast_code":"8F3K2"})");
  EXPECT_TRUE(take().empty());
  // A delegate that is gone counts as none.
  {
    auto gone = std::make_shared<Delegate>("gone");
    controller().registerDelegate(gone);
  }
  clock.flush();
  take();
  receive(R"({"cast_code":"8F3K2"})");
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(listening);
}

TEST_F(WaveCastControllerTest, DeInitStopsResetsAndRemovesEvenAnUnknownDelegate) {
  Delegate stranger("s");
  controller().deInitWaveCast(&stranger);
  clock.flush();
  EXPECT_EQ(take(),
            (std::vector<std::string>{"stopWaveListen", "resetWaveListen", "unregisterDelegate"}));
}

}  // namespace
