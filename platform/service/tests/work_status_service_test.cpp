/*
 * Runs set-status commands through a ScenarioWorld and checks both the packets that come back and
 * the stored statuses. The fixture seeds the default list and collects replies and notifies in one
 * vector, so a test can check their order as well as their number. A change that succeeds gives
 * two packets, a refused one gives a single reply.
 */
#include "platform/service/work_status_service.h"

#include <gtest/gtest.h>

#include "platform/service/scenario_world.h"

namespace service {
namespace {

using Json = nlohmann::ordered_json;

class WorkStatusServiceTest : public ::testing::Test {
 protected:
  WorkStatusServiceTest() {
    world.setPacketSink([this](const TcpPacket& p) { got.push_back(p); });
    world.workStatus().seedDefaults();
  }

  // The default uid equals the one the world is built with; another uid makes the service refuse
  // the command.
  void stateSet(int reqType, int opType, std::string body, std::string uid = "10001") {
    TcpCommand c;
    c.seq = ++seq;
    c.superCommand = "contact";
    c.command = "state_set";
    c.version = "4.0";
    c.heads = {{"uid", uid},
               {"from_type", "1"},
               {"req_type", std::to_string(reqType)},
               {"op_type", std::to_string(opType)}};
    c.body = std::move(body);
    world.send(c);
  }
  // The status must already hold a string statusId, because a lookup on a const Json can't insert
  // a missing key.
  static std::string contact(const Json& status) {
    return "<contacts><contact imid=\"10001\" statusId=\"" + status["statusId"].get<std::string>() +
           "\" data=\"" + world_text::base64(status.dump()) + "\"/></contacts>";
  }

  ScenarioWorld world{10001};
  std::vector<TcpPacket> got;
  int64_t seq = 0;
};

TEST_F(WorkStatusServiceTest, AnAddGetsAFreshIdAndTheNotifyFollowsTheReply) {
  const size_t before = world.workStatus().statuses().size();
  // The sent id 99999 must not survive: the service numbers an added status itself.
  Json added{{"statusId", "99999"}, {"defaultSeq", "101"}, {"statusName", "写文档"}};
  stateSet(2, 1, contact(added));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0].notify);
  EXPECT_EQ(got[0].code, 200);
  EXPECT_TRUE(got[1].notify);
  EXPECT_EQ(got[1].key(), "contact:state_set_notify");
  const auto& statuses = world.workStatus().statuses();
  ASSERT_EQ(statuses.size(), before + 1);
  // This is a copy of the text, since the second add may move the list's elements.
  const std::string id = statuses.back()["statusId"];
  EXPECT_NE(id, "99999");
  EXPECT_NE(got[1].body.find("statusId=\"" + id + "\""), std::string::npos);
  // A second add gets another id.
  stateSet(2, 1, contact(added));
  EXPECT_NE(world.workStatus().statuses().back()["statusId"], id);
}

TEST_F(WorkStatusServiceTest, ScenarioAnswersChangeNothing) {
  // The seeded current status is number 2 and the one sent is number 1, so a change that slipped
  // through would show.
  const Json current = *world.workStatus().current();
  Json other = world.workStatus().statuses()[0];
  world.workStatus().answerWithCode(413);
  stateSet(1, 3, contact(other));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 413);
  EXPECT_EQ(*world.workStatus().current(), current);
  world.workStatus().answerWithCode(std::nullopt);
  world.workStatus().answerNothing(true);
  stateSet(1, 3, contact(other));
  EXPECT_EQ(got.size(), 1u);
  world.workStatus().answerNothing(false);
  stateSet(1, 3, contact(other));
  // One packet from the 413 answer, none while silent, then a reply and a notify make three.
  EXPECT_EQ(got.size(), 3u);
  // Only the ids are compared, because starting a status fills in its endTime.
  EXPECT_EQ((*world.workStatus().current())["statusId"], other["statusId"]);
}

TEST_F(WorkStatusServiceTest, RefusesWhatIsNoSetStatusCommandOfTheUser) {
  // In order: no contact, data that can't be decoded, JSON that is no object, an edit of an
  // unknown id, an unknown pair of types, and another user's uid.
  struct Case {
    int req, op;
    std::string body;
    std::string uid;
  } cases[] = {
      {1, 3, "<contacts/>", "10001"},
      {1, 3, "<contacts><contact statusId=\"1\" data=\"!!\"/></contacts>", "10001"},
      {1, 3, "<contacts><contact statusId=\"1\" data=\"WzFd\"/></contacts>", "10001"},  // [1]
      {2, 3, contact(Json{{"statusId", "nope"}}), "10001"},
      {9, 9, contact(Json{{"statusId", "1"}}), "10001"},
      {1, 2, contact(Json{{"statusId", "1"}}), "10002"},
  };
  for (const auto& c : cases) {
    got.clear();
    stateSet(c.req, c.op, c.body, c.uid);
    ASSERT_EQ(got.size(), 1u) << c.body;
    EXPECT_EQ(got[0].code, 400) << c.body;
  }
  EXPECT_EQ(world.workStatus().pushedCount(), 0u);
}

TEST_F(WorkStatusServiceTest, SyncSwitchesChangeTheMatchingStatusOnly) {
  // The first contact matches the seeded status 3 by id and defaultSeq. The second names status 1
  // with defaultSeq 9, but the stored value is 1, so its switch stays 0.
  stateSet(3, 3,
           "<contacts><contact mod_fields=\"0\" imid=\"10001\" statusId=\"3\" defaultSeq=\"3\" "
           "sysSwitch=\"1\"/><contact mod_fields=\"0\" imid=\"10001\" statusId=\"1\" "
           "defaultSeq=\"9\" sysSwitch=\"1\"/></contacts>");
  ASSERT_EQ(got.size(), 2u);
  for (const auto& s : world.workStatus().statuses()) {
    const std::string id = s["statusId"];
    EXPECT_EQ(s["sysSwitch"], id == "3" ? "1" : "0") << id;
  }
  // The notify repeats the contact that matched nothing too.
  EXPECT_NE(got[1].body.find("defaultSeq=\"9\""), std::string::npos);
}

}  // namespace
}  // namespace service
