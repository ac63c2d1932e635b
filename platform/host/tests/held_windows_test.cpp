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

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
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

}  // namespace
}  // namespace devhost
