// The real dev host launching the casting pages: with a cast code the page
// finds the host's box through its cast-code server and casts to it, so the
// page moves on to the casting scene; the host's casting scenarios play the
// user's steps in the page, and the host's own in the host-drawn window, to
// their end against the host's boxes and the main box's control link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/tests/host_process_support.h"
#include "platform/input/testing/xvfb_server.h"

namespace {

QByteArray runUntil(const QStringList& arguments, const QByteArrayList& wanted) {
  // The host draws off screen, but a cast captures a screen: without one the
  // casting kit refuses to cast, as it would on a desktop with no display.
  static input::testing::XvfbServer xvfb;
  static input::testing::ScopedDisplayEnv display(xvfb.display());
  EXPECT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  return devhost::testing::runHostUntil(VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE, arguments,
                                        wanted);
}

TEST(CastingHostLaunchTest, ALaunchCodeCastsToTheHostsBoxAndShowsTheCastingScene) {
  const QByteArray casting = "viewType=SCENE_CASTING";
  for (const char* lang : {"en", "zh"}) {
    const QByteArray out =
        runUntil({"--page", "/WirelessMainPage?wireless_code=888888", "--lang", lang}, {casting});
    EXPECT_TRUE(out.contains(casting)) << lang << "\n" << out.toStdString();
    EXPECT_TRUE(out.contains("\"status\":200000,\"tp_code\":\"888888\"")) << lang << ": the box's state";
  }
}

// The launch code of the room's second box casts to that box.
TEST(CastingHostLaunchTest, TheSecondBoxsCodeCastsToIt) {
  const QByteArray casting = "\"status\":200000,\"tp_code\":\"123456\"";
  const QByteArray out = runUntil({"--page", "/WirelessMainPage?wireless_code=123456"}, {casting});
  EXPECT_TRUE(out.contains(casting)) << out.toStdString();
}

struct ScenarioCase {
  const char* scenario;
  const char* page;
  std::vector<QByteArray> shows;  // what the run printed on its way
};

class CastingScenarioTest : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(CastingScenarioTest, PlaysToItsEnd) {
  const ScenarioCase& c = GetParam();
  const QByteArray end = "the casting scenario played to its end";
  const QByteArray out = runUntil({"--page", c.page, "--scenario", c.scenario},
                                  {end, "the casting scenario stopped"});
  ASSERT_TRUE(out.contains(end)) << out.toStdString();
  for (const QByteArray& line : c.shows) EXPECT_TRUE(out.contains(line)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, CastingScenarioTest,
    ::testing::Values(
        // Both boxes of the calendar's room are suggested.
        ScenarioCase{"casting-suggestions", "/WirelessMainPage", {"_buildSugDeviceList::sugDevices=2"}},
        // The typed code finds the main box; the room's other box is offered.
        ScenarioCase{"casting-code-resolved", "/WirelessMainPage",
                     {"viewType=SCENE_INPUT_CODE", "_buildMainScreen::mainScreeType=2"}},
        ScenarioCase{"casting-two-boxes", "/WirelessMainPage",
                     {"\"status\":200000,\"tp_code\":\"888888\"", "\"status\":200,\"tp_code\":\"123456\"",
                      "viewType=SCENE_CASTING"}},
        ScenarioCase{"casting-extend-guide", "/WirelessMainPage", {"viewType=SCENE_CAST_GUIDE"}},
        // The host's commands cast, add the second box and open the link.
        ScenarioCase{"casting-window-cast", "/WirelessFeMainPage",
                     {"wireless_event start_connect", "wireless_event device_status_change",
                      "cast link box heard hello"}},
        // The host's stop: the main box's end reaches the window, which
        // tells the host the cast has ended.
        ScenarioCase{"casting-window-stop", "/WirelessFeMainPage",
                     {"\"status\":200001,\"tp_code\":\"888888\"", "wireless_event stop_connect",
                      "wireless_event cast_state_change"}},
        // A mode change stops the mirror and starts again in extend mode.
        ScenarioCase{"casting-window-mode-change", "/WirelessFeMainPage",
                     {"changeCastMode::stopped", "wireless_event goto_page"}},
        // The box's ask, the host's grant and the box's input event.
        ScenarioCase{"casting-window-remote-input", "/WirelessFeMainPage",
                     {"wireless_event show_ask_uibc", "cast link box heard agree_uibc",
                      "wireless_event generic_event"}}),
    [](const ::testing::TestParamInfo<ScenarioCase>& info) {
      std::string name;
      for (const char* p = info.param.scenario; *p; ++p)
        if (*p != '-') name += *p;
      return name;
    });

}  // namespace
