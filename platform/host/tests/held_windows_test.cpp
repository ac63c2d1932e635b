// A scenario's picture waits for the scenario's state: a view the window
// shows once it is there. A state that never comes is said in the log, so
// that the picture taken anyway is known as not the scenario's.
#include "platform/host/held_windows.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/service/scripted_service.h"

namespace devhost {
namespace {

using engine::testing::qtApp;
using engine::testing::waitUntil;

constexpr const char* kNeverCame = "velacord-host: the scenario's state never came: ";

class HeldWindowsTest : public ::testing::Test {
 protected:
  HeldWindowsTest() {
    qtApp();
    HostSettings settings;
    settings.engineProgram = VELACORD_TEST_ENGINE;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings, std::make_unique<service::ScriptedService>());
    QObject::connect(host_.get(), &DevHost::engineConnected,
                     [this](qint64 id) { connected_.insert(id); });
  }

  EngineId open() {
    const EngineId id = host_->openWindow("/main");
    EXPECT_TRUE(waitUntil([&] { return connected_.count(id) > 0; }, 10000));
    return id;
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::set<EngineId> connected_;
};

TEST_F(HeldWindowsTest, AStateWaitEndsWhenTheViewShowsOrSaysThatItNeverCame) {
  const struct {
    const char* view;
    int ceilingMs;
    bool shown;
  } cases[] = {
      // The test engine shows "on-third-ask" from the third ask on: the wait
      // asks again until then.
      {"on-third-ask", 10000, true},
      {"never", 600, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    const EngineId engine = open();
    std::optional<bool> outcome;
    ::testing::internal::CaptureStderr();
    whenShown(
        *host_, engine, c.view, std::string("the view ") + c.view,
        [&](bool shown) { outcome = shown; }, c.ceilingMs);
    const bool ended = waitUntil([&] { return outcome.has_value(); }, 15000);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_EQ(*outcome, c.shown);
    const std::string line = kNeverCame + std::string("the view ") + c.view + "\n";
    EXPECT_EQ(log.find(line) != std::string::npos, !c.shown) << log;
    host_->closeEngine(engine);
  }
}

TEST_F(HeldWindowsTest, AWindowThatIsGoneNeverReachesItsState) {
  std::optional<bool> outcome;
  ::testing::internal::CaptureStderr();
  whenShown(*host_, 12345, "on-third-ask", "the gallery in pages of four",
            [&](bool shown) { outcome = shown; });
  const bool ended = waitUntil([&] { return outcome.has_value(); }, 5000);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(*outcome);
  EXPECT_NE(log.find(std::string(kNeverCame) + "the gallery in pages of four\n"), std::string::npos)
      << log;
}

// Whether the window's picture is held now, as the test engine answers
// "shown held".
bool held(DevHost& host, EngineId engine) {
  WindowInput input(host);
  std::optional<bool> answer;
  input.send(engine, "shown held", [&](bool shown) { answer = shown; });
  EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 5000));
  return answer.value_or(false);
}

TEST_F(HeldWindowsTest, AScenarioStateHoldsEachReadyWindowUntilItsViewsShow) {
  const struct {
    std::vector<std::string> views;
    int ceilingMs;
    bool reached;
  } cases[] = {
      {{"on-third-ask"}, 10000, true},
      // Every view must show: one that never does keeps the state from coming.
      {{"on-third-ask", "never"}, 800, false},
      {{"never"}, 800, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.views.back());
    HostApiService api(*host_);
    WindowEvents windows(*host_, api);
    const EngineId engine = open();
    std::optional<bool> outcome;
    ::testing::internal::CaptureStderr();
    holdUntilStateShown(
        *host_, windows, c.views, "the state of " + c.views.back(),
        [&](bool reached) { outcome = reached; }, c.ceilingMs);
    // Nothing is held before the window is shown.
    EXPECT_FALSE(held(*host_, engine));
    emit windows.windowShown(engine, QStringLiteral("/main"));
    const bool heldMeanwhile = held(*host_, engine);
    const bool ended = waitUntil([&] { return outcome.has_value(); }, 15000);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(heldMeanwhile);
    EXPECT_EQ(*outcome, c.reached);
    // The picture is taken either way: the window is released.
    EXPECT_FALSE(held(*host_, engine));
    const std::string line = kNeverCame + ("the state of " + c.views.back()) + "\n";
    EXPECT_EQ(log.find(line) != std::string::npos, !c.reached) << log;
    host_->closeEngine(engine);
  }
}

TEST_F(HeldWindowsTest, TheWindowShowingTheStateIsPicturedAndTheOthersClosedAfterIt) {
  HostApiService api(*host_);
  WindowEvents windows(*host_, api);
  const EngineId first = open();
  const EngineId second = open();
  std::optional<bool> outcome;
  // Both windows are held; the first to show the view ends the wait.
  holdUntilStateShown(*host_, windows, {"on-third-ask"}, "the view in either window",
                      [&](bool reached) { outcome = reached; });
  emit windows.windowShown(first, QStringLiteral("/main"));
  emit windows.windowShown(second, QStringLiteral("/main"));
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 15000));
  EXPECT_TRUE(*outcome);
  const bool firstHeld = held(*host_, first);
  const bool secondHeld = held(*host_, second);
  // One window is released for its picture, the other still held.
  ASSERT_NE(firstHeld, secondHeld);
  const EngineId shown = firstHeld ? second : first;
  const EngineId other = firstHeld ? first : second;
  // A window shown once the state is there is not held.
  const EngineId third = open();
  emit windows.windowShown(third, QStringLiteral("/main"));
  EXPECT_FALSE(held(*host_, third));
  // Once the pictured window is gone (its picture written), the other goes
  // without one; the late one is left alone.
  EXPECT_NE(host_->engine(other), nullptr);
  host_->closeEngine(shown);
  EXPECT_TRUE(waitUntil([&] { return host_->engine(other) == nullptr; }, 10000));
  EXPECT_NE(host_->engine(third), nullptr);
  host_->closeEngine(third);
}

}  // namespace
}  // namespace devhost
