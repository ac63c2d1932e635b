/*
 * Checks the records for robot commands and group buttons that are read from JSON. Missing command
 * fields get defaults, while fields of a wrong type throw. For buttons, loadData takes the names
 * from robot_menus_list and the order from custom_menus, then returns a visible and a hidden list
 * that can share one record.
 */
#include "app/services/robot_command_records.h"

#include <gtest/gtest.h>

#include "app/services/json_params.h"

namespace {

using Json = nlohmann::ordered_json;

TEST(RobotCommandRecordsTest, CommandsReadWithTheirDefaultsAndGroupsSortByType) {
  const CommandEntity empty = CommandEntity::fromMap(Json::object());
  EXPECT_TRUE(empty.used);
  EXPECT_EQ(empty.toJson(), (Json{{"name", ""}, {"id", 0}, {"botName", ""}, {"description", ""},
                                  {"logo", ""}, {"robotImid", 0}, {"robotName", ""}, {"used", true}}));
  const auto groups = BotCommandEntity::changeDataList(Json::parse(
      R"([{"type":3},{"type":1,"commands":[{"name":"/help","used":false}]},{"type":2}])"));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].type, 1);
  EXPECT_EQ(groups[1].type, 2);
  EXPECT_EQ(groups[2].type, 3);
  EXPECT_FALSE(groups[0].commands.at(0).used);
  // Absent fields are fine, wrong types are not: a number in text, an object for a list, 1 for a
  // boolean.
  for (const char* bad : {R"([{"type":"1"}])", R"([{"commands":{}}])", R"([{"commands":[{"id":"x"}]}])",
                          R"([{"commands":[{"used":1}]}])", R"({})"})
    EXPECT_THROW(BotCommandEntity::changeDataList(Json::parse(bad)), HostMessageFormatError) << bad;
}

TEST(RobotCommandRecordsTest, GroupButtonsFollowTheCustomMenus) {
  // Buttons 4 and 5 have no usable name, and apps 8 and 9 have no buttons; none of this may stop
  // the load.
  const Json apps = Json::parse(R"([
    {"app_agent_id":7,"menus":{"quickButtons":[
      {"buttonId":1,"buttonName":{"content":"日报"}},{"buttonId":2,"buttonName":{"content":"周报"}},
      {"buttonId":3,"buttonName":{"content":"审批"}},{"buttonId":4},{"buttonId":5,"buttonName":{}}]}},
    {"app_agent_id":8},{"app_agent_id":9,"menus":{}}])");
  auto load = [&](const Json& custom) {
    return GroupButtonEntity::loadData(Json{{"robot_menus_list", apps}, {"custom_menus", custom}}.dump());
  };
  auto lists = load(Json::parse(R"({"visible_menus":[{"app_agent_id":7,"button_id":1,"order":5},
      {"app_agent_id":7,"button_id":2,"order":2},{"app_agent_id":7,"button_id":3,"order":9},
      {"app_agent_id":7,"button_id":99,"order":1}],"invisible_menus":[{"app_agent_id":7,"button_id":3,"order":4}]})"));
  std::vector<int64_t> ids;
  for (const auto& b : lists.visibleButtons) ids.push_back(b->buttonId);
  // Sorted by the orders 2, 5 and 9. Button 3 ends with order 4 from the hidden list, yet stays
  // last, since the visible list is not sorted again. Button 99 has order 1 but is not among the
  // buttons of app 7, so it is left out.
  EXPECT_EQ(ids, (std::vector<int64_t>{2, 1, 3}));
  EXPECT_EQ(lists.visibleButtons[0]->buttonName, "周报");
  // Listed in both: one record, carrying the hidden list's order and value.
  ASSERT_EQ(lists.invisibleButtons.size(), 1u);
  // Compares the pointers, so it must be the same object and not an equal copy.
  EXPECT_EQ(lists.invisibleButtons[0], lists.visibleButtons[2]);
  EXPECT_EQ(lists.visibleButtons[2]->visible, 2);
  EXPECT_EQ(lists.visibleButtons[2]->order, 4);

  // An entry without "order" empties its list only.
  lists = load(Json::parse(R"({"visible_menus":[{"app_agent_id":7,"button_id":1}],
      "invisible_menus":[{"app_agent_id":7,"button_id":2,"order":1}]})"));
  EXPECT_TRUE(lists.visibleButtons.empty());
  EXPECT_EQ(lists.invisibleButtons.size(), 1u);
  // An app without an agent id empties the name table.
  const auto none = GroupButtonEntity::loadData(
      R"({"robot_menus_list":[{"menus":{}}],"custom_menus":{"visible_menus":[{"app_agent_id":7,"button_id":1,"order":1}]}})");
  EXPECT_TRUE(none.visibleButtons.empty());
  // An empty object gives empty lists, whereas empty text or a JSON array throws.
  EXPECT_TRUE(GroupButtonEntity::loadData("{}").visibleButtons.empty());
  for (const char* bad : {"", "[]", R"({"robot_menus_list":{}})", R"({"robot_menus_list":[{"app_agent_id":"7"}]})"})
    EXPECT_ANY_THROW(GroupButtonEntity::loadData(bad)) << bad;

  GroupButtonEntity a{7, 1, "x", 1, 1}, b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  // The visible value is part of equality, so changing it alone makes the two records differ.
  b.visible = 2;
  EXPECT_FALSE(a == b);
}

}  // namespace
