#include "platform/host/host_scenarios.h"

#include <gtest/gtest.h>

namespace devhost {
namespace {

HostScenario named(const std::string& name, const std::string& description = "") {
  return {name, description.empty() ? "a state for " + name : description,
          [](ScenarioContext&) {}};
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
  }
}

}  // namespace
}  // namespace devhost
