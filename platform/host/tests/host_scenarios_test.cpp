#include "platform/host/host_scenarios.h"

#include <gtest/gtest.h>

#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

HostScenario named(const std::string& name, const std::string& description = "") {
  return {name, description.empty() ? "a state for " + name : description,
          [](ScenarioContext&) {}};
}

// A colleague's board goes by the colleague's whole name in the windows'
// language (the board cuts it to its own length), not by its first word.
TEST(HostScenariosTest, AColleaguesBoardGoesByTheWorldsNameInItsLanguage) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  const struct {
    const char* lang;
    int64_t uid;
    const char* nickname;
  } cases[] = {{"zh", 10003, "李华"},          {"en", 10003, "Hua Li"},
               {"en", 10006, "Anna Schmidt"}, {"zh", 10006, "Anna Schmidt"},
               {"en", 424242, "Colleague"},   {"en", 0, "Colleague"}};
  for (const auto& c : cases) {
    world->setLanguage(c.lang);
    EXPECT_EQ(colleagueNickname(world.get(), c.uid), c.nickname) << c.lang << " " << c.uid;
  }
  EXPECT_EQ(colleagueNickname(nullptr, 10003), "Colleague");
}

TEST(HostScenariosTest, FindsByNameAndListsSorted) {
  HostScenarios scenarios;
  scenarios.add(named("screen-share"));
  scenarios.add(named("incoming-call"));
  EXPECT_EQ(scenarios.find("nosuch"), nullptr);
  ASSERT_NE(scenarios.find("screen-share"), nullptr);
  EXPECT_EQ(scenarios.find("screen-share")->description, "a state for screen-share");
  const auto all = scenarios.all();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->name, "incoming-call");
  EXPECT_EQ(all[1]->name, "screen-share");
}

TEST(HostScenariosTest, RefusesDuplicatesAndEmptyEntries) {
  HostScenarios scenarios;
  scenarios.add(named("meeting", "the first"));
  try {
    scenarios.add(named("meeting"));
    FAIL() << "a second 'meeting' was accepted";
  } catch (const ScenarioRegistrationError& e) {
    EXPECT_STREQ(e.what(), "scenario 'meeting' is registered twice");
  }
  EXPECT_THROW(scenarios.add(named("")), ScenarioRegistrationError);
  EXPECT_THROW(scenarios.add({"nothing", "", nullptr}), ScenarioRegistrationError);
  // The first registration is the one kept.
  ASSERT_EQ(scenarios.all().size(), 1u);
  EXPECT_EQ(scenarios.find("meeting")->description, "the first");
}

TEST(HostScenariosTest, EveryRegisteredScenarioIsWhole) {
  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  for (const auto* scenario : scenarios.all()) {
    EXPECT_FALSE(scenario->description.empty()) << scenario->name;
    EXPECT_TRUE(scenario->setUp) << scenario->name;
    // The host refuses a scenario with a page it does not name.
    EXPECT_FALSE(scenario->pages().empty()) << scenario->name << ": " << scenario->description;
    // The picture waits for the state the scenario names: views to show, said
    // in the log by `what` when they never do.
    EXPECT_FALSE(scenario->state.views.empty()) << scenario->name << " names no state";
    for (const std::string& view : scenario->state.views)
      EXPECT_FALSE(view.empty() || view.find(' ') != std::string::npos)
          << scenario->name << ": '" << view << "' is no view name";
    EXPECT_FALSE(scenario->state.what.empty()) << scenario->name << " does not say its state";
  }
}

// While the user shares (a screen or a board of their own), the main meeting
// window is the small bar that follows the share: the picture waits for that
// bar, not for the tool bar and panel of the full window, which it no longer shows.
TEST(HostScenariosTest, AnOwnShareWaitsForTheWindowThatFollowsIt) {
  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  for (const char* name : {"meeting-small-sharing", "meeting-board-own"}) {
    const HostScenario* scenario = scenarios.find(name);
    ASSERT_NE(scenario, nullptr) << name;
    EXPECT_EQ(scenario->state.views, std::vector<std::string>{"ConfMainSmallStrip"}) << name;
  }
}

// The user shares their own screen there, so the member list's picture
// waits for the share icon the user's row shows for a member who shares (no
// other member shares).
TEST(HostScenariosTest, TheSharingMemberListWaitsForTheUsersShareIcon) {
  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  const HostScenario* scenario = scenarios.find("meeting-small-members");
  ASSERT_NE(scenario, nullptr);
  EXPECT_EQ(scenario->state.views,
            (std::vector<std::string>{"ConfMainSmallStrip", "memberSearchField",
                                      "conf_member_sharescreen.svg"}));
}

TEST(HostScenariosTest, ThePagesAreTheOnesTheDescriptionNames) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"main meeting window (--page /ConfMainWindow): joins", {"/ConfMainWindow"}},
      {"card page (--page DynamicCard?data=... of the files card)", {"DynamicCard"}},
      {"chat window (--page 'ConfChatWindow?independent=false' or '=true')", {"ConfChatWindow"}},
      {"network-check window (--page 'ConfNetworkEnvCheckMainPage?isSimpleMode=…') as",
       {"ConfNetworkEnvCheckMainPage"}},
      {"IM main window (--page /IMMainWindow) or pinned strip (--page /ConversationTopAvatar): x",
       {"/IMMainWindow", "/ConversationTopAvatar"}},
      {"reminder (--page /MeetingReminderPage) at its size, as --page /MeetingReminderPage does",
       {"/MeetingReminderPage"}},
      {"prepare window (--page ConfPreparePage#x, --page /ConfSettingPage; then)",
       {"ConfPreparePage", "/ConfSettingPage"}},
      {"a state that names no page", {}},
      {"ends with --page ", {}},
  };
  for (const auto& [description, pages] : cases)
    EXPECT_EQ(named("s", description).pages(), pages) << description;
}

}  // namespace
}  // namespace devhost
