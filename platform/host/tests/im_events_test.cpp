// The messaging window's lists the host gives are the world's people, named
// as the world names them in its language, and its groups, robots and the
// mention of everybody in that language too.
#include "platform/host/im_events.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> namesOf(const Json& list) {
  std::vector<std::string> names;
  for (const Json& item : list) names.push_back(item.at("name").get<std::string>());
  return names;
}

TEST(ImHostEventsTest, PinnedConversationsAreTheWorldsInItsLanguage) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  const struct {
    const char* lang;
    std::vector<std::string> names;
  } cases[] = {
      {"zh", {"产品设计评审群", "王小明", "李华", "平台研发中心", "周报助手", "张伟", "客户成功部",
              "林乔"}},
      {"en", {"Design review", "Xiaoming Wang", "Hua Li", "Platform R&D", "Weekly report bot",
              "Wei Zhang", "Customer success", "Qiao Lin"}},
  };
  for (const auto& c : cases) {
    world->setLanguage(c.lang);
    const Json list = ImHostEvents::pinnedConversations(world.get());
    EXPECT_EQ(namesOf(list), c.names) << c.lang;
    // A person's chat is the person's: its id is the world's uid.
    for (const Json& item : list)
      if (item.at("chat_type") == 1 && item.at("robot_version") == 0)
        EXPECT_NE(world->user(item.at("chat_id").get<int64_t>()), nullptr) << item.dump();
  }
  // Without a world the people go by their uids and the groups by their Chinese names.
  const Json bare = ImHostEvents::pinnedConversations(nullptr);
  EXPECT_EQ(bare.at(0).at("name"), "产品设计评审群");
  EXPECT_EQ(bare.at(1).at("name"), "10002");
}

TEST(ImHostEventsTest, MentionCandidatesAreTheWorldsInItsLanguage) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  const struct {
    const char* lang;
    std::vector<std::string> names;
  } cases[] = {
      {"zh", {"所有人", "王小明", "李华", "日程助手", "构建助手", "张伟", "Chloé Martin"}},
      {"en",
       {"All", "Xiaoming Wang", "Hua Li", "Schedule assistant", "Build Bot", "Wei Zhang",
        "Chloé Martin"}},
  };
  for (const auto& c : cases) {
    world->setLanguage(c.lang);
    const Json reload = ImHostEvents::mentionCandidates(world.get());
    EXPECT_EQ(reload.at("cmd"), "reload_data");
    const Json& data = reload.at("data");
    EXPECT_EQ(namesOf(data), c.names) << c.lang;
    // Everybody is the entry of type 2 without a uid; people carry their uids as texts.
    EXPECT_EQ(data.at(0).at("type"), 2);
    EXPECT_TRUE(data.at(0).at("uid").is_null());
    EXPECT_EQ(data.at(1).at("uid"), "10002");
    EXPECT_EQ(data.at(1).at("type"), 0);
  }
}

// The video list opened without data is sent in a group, and the link
// without a name is named, in the world's language (Chinese without a world).
TEST(ImHostEventsTest, VideoListGroupAndLinkNameAreInTheWorldsLanguage) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  const struct {
    const char* lang;
    const char* group;
    const char* link;
  } cases[] = {
      {"zh", "产品设计讨论组", "Q3 产品路线图 · Design Docs"},
      {"en", "Design discussion", "Q3 product roadmap · Design Docs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    world->setLanguage(c.lang);
    EXPECT_EQ(ImHostEvents::videoList(world.get()).at("displayName"), c.group);
    const std::string page = ImHostEvents::pageWithData("/VideoListPage", world.get());
    const std::string prefix = "/VideoListPage?data=";
    ASSERT_EQ(page.rfind(prefix, 0), 0u) << page;
    const Json data = Json::parse(
        QByteArray::fromBase64(QByteArray::fromStdString(page.substr(prefix.size()))).toStdString(),
        nullptr, false);
    EXPECT_EQ(data.value("displayName", ""), c.group);
    const Json words = ImHostEvents::linkWords(world.get());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words.at(0).at("name"), c.link);
  }
  EXPECT_EQ(ImHostEvents::videoList(nullptr).at("displayName"), "产品设计讨论组");
}

std::vector<std::string> buttonNamesOf(const Json& menus) {
  std::vector<std::string> names;
  for (const Json& robot : menus.at("robot_menus_list"))
    for (const Json& button : robot.at("menus").at("quickButtons"))
      names.push_back(button.at("buttonName").at("content").get<std::string>());
  return names;
}

// The robot buttons are named in the window's language, both robots' alike,
// whether the page gets them at its start or asks the host for them later.
TEST(ImHostEventsTest, RobotButtonsAreNamedInTheWorldsLanguage) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  const struct {
    const char* lang;
    std::vector<std::string> names;
  } cases[] = {
      {"zh", {"今日日程", "会议室预订", "请假审批", "构建状态", "发布检查清单", "部署到预发环境"}},
      {"en",
       {"Today's schedule", "Book a meeting room", "Leave approval", "Build status",
        "Release checklist", "Deploy to staging"}},
  };
  for (const auto& c : cases) {
    world->setLanguage(c.lang);
    EXPECT_EQ(buttonNamesOf(ImHostEvents::robotMenus(world.get())), c.names) << c.lang;
    const std::string page = ImHostEvents::pageWithData("RobotMenusSortPage", world.get());
    const std::string prefix = "RobotMenusSortPage?data=";
    ASSERT_EQ(page.rfind(prefix, 0), 0u) << page;
    const QByteArray data =
        QByteArray::fromBase64(QByteArray::fromStdString(page.substr(prefix.size())));
    EXPECT_EQ(buttonNamesOf(Json::parse(data.toStdString())), c.names) << c.lang;
  }
  EXPECT_EQ(buttonNamesOf(ImHostEvents::robotMenus(nullptr)).at(3), "构建状态");
}

}  // namespace
}  // namespace devhost
