// The incoming-call window's scenarios ring it with a conference: those
// whose answer reaches the service ring with the world's conference as the
// service announces it, so that the main meeting engine can take the answer
// there; the others with a made-up call of their size among the world's
// people. Everyone is named as the world names them in the window's language.
#include "platform/host/called_window_events.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "platform/host/host_scenarios.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// The message must describe `cid` as the world holds it.
void expectTheWorldsConference(const Json& message, const service::ScenarioWorld& world,
                               int64_t cid, const std::string& lang = "zh") {
  const service::WorldConference& conf = *world.conference(cid);
  const Json& info = message.at("conf_info");
  EXPECT_EQ(info.at("cid"), cid);
  EXPECT_EQ(info.at("opposite_id"), conf.id);
  EXPECT_EQ(info.at("conf_name"), conf.nameIn(lang));
  EXPECT_EQ(info.at("is_meeting"), conf.meeting);
  EXPECT_EQ(info.at("encrypt"), conf.encrypt);
  EXPECT_EQ(info.at("media_type"), std::to_string(conf.mediaType));
  EXPECT_EQ(info.at("inviter").at("uid"), conf.creator);
  EXPECT_EQ(info.at("inviter").at("display_name"), world.user(conf.creator)->nameIn(lang));
  std::vector<int64_t> uids, hosts;
  for (const Json& member : message.at("members")) {
    const int64_t uid = member.at("uid").get<int64_t>();
    uids.push_back(uid);
    if (member.at("is_host").get<bool>()) hosts.push_back(uid);
    EXPECT_EQ(member.at("display_name"), world.user(uid)->nameIn(lang)) << uid;
    EXPECT_EQ(member.at("plat"), world.user(uid)->plat) << uid;
  }
  std::vector<int64_t> worldUids;
  for (const auto& m : conf.members) worldUids.push_back(m.uid);
  EXPECT_EQ(uids, worldUids);
  EXPECT_EQ(hosts, std::vector<int64_t>{conf.creator});
}

TEST(CalledWindowMessageTest, TheWorldsConferenceIsRungAsTheWorldHoldsIt) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  world->run("call 700901 10003 10001 audio\n");
  const struct {
    int64_t cid;
    bool meeting;
  } cases[] = {{880001, true}, {700901, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cid);
    const auto text = worldCallMessage(*world, c.cid, "zh");
    ASSERT_TRUE(text.has_value());
    const Json message = Json::parse(*text);
    EXPECT_EQ(message.at("conf_info").at("is_meeting"), c.meeting);
    expectTheWorldsConference(message, *world, c.cid);
  }
  EXPECT_FALSE(worldCallMessage(*world, 123, "zh").has_value());
  // An English window reads the English names: the inviter 王小明 as Xiaoming Wang.
  const Json english = Json::parse(*worldCallMessage(*world, 880001, "en"));
  expectTheWorldsConference(english, *world, 880001, "en");
  EXPECT_EQ(english.at("conf_info").at("inviter").at("display_name"), "Xiaoming Wang");
  // So do the titles: the weekly meeting's English one, a call's its caller's name.
  EXPECT_EQ(english.at("conf_info").at("conf_name"), "Weekly sync");
  EXPECT_EQ(Json::parse(*worldCallMessage(*world, 700901, "en")).at("conf_info").at("conf_name"),
            "Hua Li");
  EXPECT_EQ(Json::parse(*worldCallMessage(*world, 700901, "zh")).at("conf_info").at("conf_name"),
            "李华");
}

TEST(CalledWindowMessageTest, AnsweredScenariosRingWithTheWorldsWeeklyMeeting) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  // The encrypted meeting as the scenario opens it in the dev host's world.
  world->run("meeting 880002 安全评审 creator=10003 members=10001,10002,10003 encrypt\n");
  const struct {
    const char* scenario;
    bool fromWorld;
    size_t members;  // of a made-up call
    bool meeting;
    int64_t cid = 880001;  // of the world's conference
  } cases[] = {{"called-window-accept", true, 0, true},
               {"called-window-accept-encrypted", true, 0, true, 880002},
               {"called-window-host-decline", true, 0, true},
               {"called-window-2", false, 2, false},
               {"called-window-3", false, 3, false},
               {"called-window-13", false, 13, false},
               {"called-window-meeting", false, 4, true},
               {"called-window-closed", false, 4, true}};
  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  std::set<std::string> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    EXPECT_NE(scenarios.find(c.scenario), nullptr);
    covered.insert(c.scenario);
    const auto text = calledWindowMessage(c.scenario, world.get(), "zh");
    ASSERT_TRUE(text.has_value());
    const Json message = Json::parse(*text);
    if (c.fromWorld) {
      expectTheWorldsConference(message, *world, c.cid);
      EXPECT_EQ(message.at("conf_info").at("encrypt"), world->conference(c.cid)->encrypt);
    } else {
      EXPECT_EQ(message.at("members").size(), c.members);
      EXPECT_EQ(message.at("conf_info").at("is_meeting"), c.meeting);
    }
  }
  // Without a world every scenario still rings with a call.
  EXPECT_EQ(
      Json::parse(*calledWindowMessage("called-window-accept", nullptr, "zh")).at("members").size(),
      4u);
  EXPECT_FALSE(calledWindowMessage("incoming-call", world.get(), "zh").has_value());
  // Every incoming-call window scenario is in the table above.
  for (const HostScenario* s : scenarios.all())
    if (s->name.rfind("called-window-", 0) == 0) EXPECT_TRUE(covered.count(s->name)) << s->name;
}

// A made-up call is among the world's people, each named (and the inviter
// named again in the conference's record) as the world names them in the
// window's language, so that the window's lookups find the same people.
TEST(CalledWindowMessageTest, MadeUpCallsRingWithTheWorldsPeopleInTheWindowsLanguage) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  const struct {
    const char* scenario;
    const char* lang;
    const char* inviter;
    const char* lastCallee;
  } cases[] = {{"called-window-2", "zh", "林乔", nullptr},
               {"called-window-2", "en", "Qiao Lin", nullptr},
               {"called-window-3", "zh", "林乔", "Anna Schmidt"},
               {"called-window-3", "en", "Qiao Lin", "Anna Schmidt"},
               {"called-window-13", "zh", "林乔", "Farid Haddad"},
               {"called-window-13", "en", "Qiao Lin", "Farid Haddad"},
               {"called-window-meeting", "en", "Qiao Lin", "Xue Li"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " " + c.lang);
    const Json message = Json::parse(*calledWindowMessage(c.scenario, world.get(), c.lang));
    const Json& members = message.at("members");
    ASSERT_GE(members.size(), 2u);
    for (const Json& member : members) {
      const service::WorldUser* user = world->user(member.at("uid").get<int64_t>());
      ASSERT_NE(user, nullptr) << member.dump();
      EXPECT_EQ(member.at("display_name"), user->nameIn(c.lang));
    }
    EXPECT_EQ(members.front().at("display_name"), c.inviter);
    EXPECT_EQ(message.at("conf_info").at("inviter").at("display_name"), c.inviter);
    if (c.lastCallee) EXPECT_EQ(members.back().at("display_name"), c.lastCallee);
  }
}

}  // namespace
}  // namespace devhost
