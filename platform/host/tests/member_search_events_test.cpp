// The host's people search finds the world's colleagues by the names they
// have in the world's language, with the keyword marked, and the meeting
// room by its name in that language.
#include "platform/host/member_search_events.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

TEST(MemberSearchAnswerTest, FindsTheWorldsPeopleInItsLanguage) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  const struct {
    const char* lang;
    const char* keyword;
    std::vector<std::string> found;  // display names
    std::vector<int64_t> uids;
  } cases[] = {
      {"en",
       "Li",
       {"Hua <em>Li</em>", "Qiao <em>Li</em>n", "Xue <em>Li</em>"},
       {10003, 10005, 10007}},
      {"zh", "李", {"<em>李</em>华", "<em>李</em>雪"}, {10003, 10007}},
      {"en", "李", {}, {}},
      {"zh", "Anna", {"<em>Anna</em> Schmidt"}, {10006}},
      {"en", "room", {"Meeting <em>room</em> A"}, {0}},
      {"zh", "会议室", {"<em>会议室</em> A"}, {0}},
      {"en", "", {}, {}},
  };
  for (const auto& c : cases) {
    world->setLanguage(c.lang);
    const Json list = Json::parse(searchMemberAnswer(c.keyword, world.get()));
    std::vector<std::string> found;
    std::vector<int64_t> uids;
    for (const Json& item : list) {
      found.push_back(item.at("display_name").get<std::string>());
      uids.push_back(item.at("imid").get<int64_t>());
    }
    EXPECT_EQ(found, c.found) << c.lang << " " << c.keyword;
    EXPECT_EQ(uids, c.uids) << c.lang << " " << c.keyword;
  }
  // Without a world the colleagues go by their uids.
  const Json bare = Json::parse(searchMemberAnswer("10004"));
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].at("display_name"), "<em>10004</em>");
}

}  // namespace
}  // namespace devhost
