// Two engines running the app's multi-window code against the real dev host.
#include <algorithm>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/tests/engine_control.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

// Gives an empty list once the host no longer has the engine, so a caller may keep polling while
// that engine goes away. A reply that is not a list also counts as empty.
std::vector<std::string> eventsOf(devhost::DevHost& host, devhost::EngineId id) {
  std::vector<std::string> out;
  if (!host.engine(id)) return out;
  const EncodableValue events = devhost::testing::callEngine(host, id, "events");
  if (const auto* list = events.getIf<EncodableList>())
    for (const auto& e : *list) out.push_back(e.as<std::string>());
  return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(MultiWindowEndToEndTest, AParentOpensAChildThatCallsBackAndIsClosed) {
  qtApp();
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  devhost::HostSettings settings;
  settings.engineProgram = VELACORD_MULTI_WINDOW_ENGINE;
  settings.dataDir = data.path().toStdString();
  devhost::DevHost host(settings);
  devhost::HostApiService api(host);
  devhost::MultiWindowService windows(host, &api);
  std::set<devhost::EngineId> gone;
  // The ids are collected as the signal arrives, so the waits below can test for an engine's end
  // without asking the host.
  QObject::connect(&host, &devhost::DevHost::engineGone,
                   [&](qint64 id, const QString&) { gone.insert(id); });

  const devhost::EngineId parent = host.openWindow("/parent", "en");
  std::vector<std::string> seen;
  // Each poll fetches the whole list again. The wait also ends when the parent is gone, so an
  // early exit fails at the next assertion instead of using up the 15 seconds.
  ASSERT_TRUE(waitUntil(
      [&] {
        seen = eventsOf(host, parent);
        return contains(seen, "closed") || gone.count(parent) != 0;
      },
      15000))
      << "the parent did not finish";
  ASSERT_EQ(gone.count(parent), 0u);

  // Relies on the host numbering engines one after another: a parent with id 1 would get child 2.
  const devhost::EngineId child = parent + 1;
  const std::string id = std::to_string(child);
  // The host tells the opener its window was released; that report races the
  // answer to the close, so it is checked apart from the ordered steps.
  const auto release = std::find(seen.begin(), seen.end(), "from child: window_release null");
  EXPECT_NE(release, seen.end());
  // Removes a single report, so a second one would still break the exact comparison below.
  if (release != seen.end()) seen.erase(release);
  // "shown" must come before the child's call because the parent's handler waits until that step
  // is noted.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "created " + id,
                      "shown",
                      "from child: window_ready {id: " + id + "}",
                      "child answered: {pong: {n: 1}}",
                      "closed",
                  }));
  // "closed" means the parent got its answer; the child's engine may end later, hence a separate
  // wait.
  ASSERT_TRUE(waitUntil([&] { return gone.count(child) != 0; }, 10000));
  // The window's record outlives its engine, so the page, parent and closed flag can still be read
  // here.
  const devhost::HostWindow* w = windows.window(child);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->page, "/child");
  EXPECT_EQ(w->parent, parent);
  EXPECT_TRUE(w->closed);
  EXPECT_EQ(host.engines(), std::vector<devhost::EngineId>{parent});

  std::vector<std::string> actions;
  for (const auto& a : windows.actions()) {
    EXPECT_EQ(a.caller, parent);
    EXPECT_EQ(a.windowId, child);
    actions.push_back(a.action);
  }
  EXPECT_EQ(actions, (std::vector<std::string>{"create_window", "setFrame", "show", "close"}));
  // Index 1 is the setFrame call in the order checked above. The parent passes just a rectangle,
  // so the false "absolute" is the default.
  EXPECT_EQ(windows.actions()[1].args, (EncodableMap{{"left", 10.0},
                                                     {"top", 20.0},
                                                     {"width", 240.0},
                                                     {"height", 120.0},
                                                     {"absolute", false}}));
  // A frame is in screen points, "absolute" or not.
  EXPECT_EQ(w->frame, (devhost::WindowFrame{10, 20, 240, 120}));
}

}  // namespace
