/*
 * Checks the work-status records: reading them from JSON, writing them back, ordering, naming,
 * equality and the text they print for the log. Input is built inline. A value of the wrong type
 * must raise WorkStatusDataError, except inside a status, where it is kept as text. Two tests lean
 * on process-wide state: the displayed name follows the language of the mounted window, and the
 * organisation check reads the current user from UserManager, so both set that state before each
 * check.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/user_manager.h"
#include "app/workstatus/tests/work_status_test_support.h"
#include "app/workstatus/work_status_data.h"
#include "app/workstatus/work_status_data_error.h"
#include "app/workstatus/work_status_dynamic_config.h"
#include "app/workstatus/work_status_emoji_item.h"
#include "app/workstatus/work_status_info_item.h"

namespace {

using Json = nlohmann::ordered_json;

// Sets just the three fields the sorting test varies. A custom item passes no sort text and is
// told apart by its sequence "101".
WorkStatusItemPtr item(const std::string& id, const std::string& seq,
                       const std::string& sort = "") {
  auto i = std::make_shared<WorkStatusInfoItem>();
  i->statusId = id;
  i->defaultSeq = seq;
  i->statusSort = sort;
  return i;
}

// Reduces a list to its ids in order, so that a failed comparison prints the order and not
// pointers.
std::vector<std::string> ids(const WorkStatusItemList& list) {
  std::vector<std::string> out;
  for (const auto& i : list) out.push_back(i->statusId);
  return out;
}

TEST(WorkStatusInfoItemTest, FromMapTakesTextsAndNumbersAndDefaultsMissingKeys) {
  const auto empty = WorkStatusInfoItem::fromMap(Json::object());
  // items() only refers to its object, so the map gets a name that outlives the loop.
  const Json emptyJson = empty.toJsonMap();
  for (const auto& [key, value] : emptyJson.items())
    EXPECT_EQ(value, key == "fromApp" ? "0" : "") << key;
  // isChoiced has no key in the map, so the loop above cannot cover it.
  EXPECT_FALSE(empty.isChoiced);

  // A JSON number is taken where the field is a text: 12 becomes "12".
  const auto numbers = WorkStatusInfoItem::fromMap(Json{{"statusId", 12}, {"duration", 3}});
  EXPECT_EQ(numbers.statusId, "12");
  EXPECT_EQ(numbers.duration, "3");

  // Whatever else a key holds is its text, never a reason to drop the status.
  const auto others = WorkStatusInfoItem::fromMap(Json{
      {"icon", Json::array({1, "a"})}, {"muteSwitch", true}, {"endTime", Json{{"at", 1.5}}}});
  EXPECT_EQ(others.icon, R"([1,"a"])");
  EXPECT_EQ(others.muteSwitch, "true");
  EXPECT_EQ(others.endTime, R"({"at":1.5})");

  // Tolerance ends at the outer value: an array has no keys to look up, so it is an error and not
  // a status full of defaults.
  EXPECT_THROW(WorkStatusInfoItem::fromMap(Json::array()), WorkStatusDataError);
}

TEST(WorkStatusInfoItemTest, JsonMapHasTheEighteenKeysInOrderWithTheStoredName) {
  auto i = WorkStatusInfoItem::defaultItem();
  i.storedStatusName = "开会";
  // With an English name set, "statusName" must still carry the stored name; the English one has a
  // key of its own.
  i.statusNameEN = "Meeting";
  // The order can be compared because ordered_json keeps insertion order, where plain json would
  // sort the keys by name.
  std::vector<std::string> keys;
  const Json map = i.toJsonMap();
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "statusId", "icon", "statusName", "defaultSeq", "fromApp", "customFlag", "duration",
                "customTime", "endTime", "muteSwitch", "atmeSwitch", "followSwitch", "sysSwitch",
                "timeDesCN", "timeDesEN", "statusNameEN", "statusSort", "listHide"}));
  EXPECT_EQ(i.toJsonMap()["statusName"], "开会");
  // Compares the maps and not the items, because item equality looks at the id alone and would
  // hide a lost field.
  EXPECT_EQ(WorkStatusInfoItem::fromMap(i.toJsonMap()).toJsonMap(), i.toJsonMap());
}

TEST(WorkStatusInfoItemTest, DisplayedNameFollowsTheWindowLanguage) {
  WorkStatusInfoItem i;
  i.storedStatusName = "出差";
  // The English name needs both an English window and a non-empty text: "en" with "" falls back to
  // the stored name, "en" with "T" shows "T", and "zh" ignores "T".
  struct Case {
    const char* language;
    std::string english;
    std::string shown;
  } cases[] = {{"en", "", "出差"}, {"en", "T", "T"}, {"zh", "T", "出差"}};
  for (const auto& c : cases) {
    // The window lives for one pass, so its navigator is gone before the next language is mounted
    // and before the check after the loop.
    ws_testing::LanguageWindow window(c.language);
    i.statusNameEN = c.english;
    EXPECT_EQ(i.statusName(), c.shown) << c.language << " " << c.english;
  }
  // No window navigator: not English.
  i.statusNameEN = "T";
  EXPECT_EQ(i.statusName(), "出差");
}

TEST(WorkStatusInfoItemTest, OnlyACustomStatusTakesANewName) {
  WorkStatusInfoItem predefined;
  predefined.defaultSeq = "1";
  predefined.storedStatusName = "忙碌";
  // Renaming a predefined status is ignored without an error, so a caller learns of it only by
  // reading the name back.
  predefined.setStatusName("Else");
  EXPECT_EQ(predefined.storedStatusName, "忙碌");
  WorkStatusInfoItem custom;
  custom.defaultSeq = kCustomStatusSeq;
  custom.setStatusName("Else");
  EXPECT_EQ(custom.storedStatusName, "Else");
}

TEST(WorkStatusInfoItemTest, SortPutsPredefinedByTextSortThenNewestCustomFirst) {
  // The sort texts "2" and "10" differ in text and number order: as text "10" comes first, so b
  // precedes a. The custom ids are compared the other way, by number and descending: 1000, 999,
  // 998, where text order would put 999 first.
  WorkStatusItemList list{item("998", "101"), item("a", "1", "2"), item("1000", "101"),
                          item("b", "3", "10"), item("999", "101")};
  WorkStatusInfoItem::sortItems(list);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"b", "a", "1000", "999", "998"}));
}

TEST(WorkStatusInfoItemTest, EqualityAndHashGoByStatusIdAlone) {
  WorkStatusInfoItem a, b;
  a.statusId = b.statusId = "7";
  a.storedStatusName = "x";
  b.storedStatusName = "y";
  EXPECT_EQ(a, b);
  // Equal items must hash alike, or a hashed container could hold the same status twice. The hash
  // therefore may not take in the name, which differs here.
  EXPECT_EQ(std::hash<WorkStatusInfoItem>{}(a), std::hash<WorkStatusInfoItem>{}(b));
  b.statusId = "8";
  EXPECT_FALSE(a == b);
}

TEST(WorkStatusInfoItemTest, ChangeWithKeepsTheIdAndCopyKeepsEverything) {
  WorkStatusInfoItem a;
  a.statusId = "1";
  // The source has its own id and isChoiced set, so the checks show that changeWith skips the id
  // yet does carry over the mark, which the JSON map leaves out.
  WorkStatusInfoItem b = WorkStatusInfoItem::defaultItem();
  b.isChoiced = true;
  a.changeWith(b);
  EXPECT_EQ(a.statusId, "1");
  EXPECT_EQ(a.icon, "ws01");
  EXPECT_TRUE(a.isChoiced);
  auto c = b.copy();
  EXPECT_TRUE(c->isChoiced);
  // The map has no isChoiced, which is why the mark is checked separately above.
  EXPECT_EQ(c->toJsonMap(), b.toJsonMap());
}

TEST(WorkStatusSystemSettingItemTest, HitCorpIdMatchesTheUsersOrganisation) {
  WorkStatusSystemSettingItem setting;
  setting.corpIdList = {"1", "23"};
  struct Case {
    std::optional<int64_t> corp;
    std::vector<std::string> list;
    bool hit;
  } cases[] = {{23, {"1", "23"}, true},
               {std::nullopt, {"1", "23"}, false},
               {std::nullopt, {"0"}, true},
               {1, {}, false}};
  // A user without an organisation is matched as "0": the list {"0"} hits and {"1", "23"} does
  // not. An empty list gives no hit, even for organisation 1.
  for (const auto& c : cases) {
    User me;
    me.imid = 10001;
    me.corpId = c.corp;
    // hitCorpId takes no argument and reads this shared user, so it must be set before the call.
    // It stays set after the test.
    UserManager::instance().current = me;
    setting.corpIdList = c.list;
    EXPECT_EQ(setting.hitCorpId(), c.hit) << c.corp.value_or(-1);
  }
}

// Every record has a one-line text of its class name and fields for the log.
TEST(WorkStatusRecordTextTest, EachRecordShowsItsClassNameAndFields) {
  // The values are positional, so reordering the fields of the emoji item would change what this
  // builds: iconPath, iconId, sort, name.
  WorkStatusEmojiSection section{"推荐", {WorkStatusEmojiItem{"p/a.png", "ws02", 2, "忙"}}};
  WorkStatusSystemSettingItem setting;
  setting.defaultSeq = "3";
  setting.detailTitleEn = "Leave";
  setting.corpIdList = {"1", "23"};
  // Fields left unset still appear, with nothing after the colon, as titleCn does. The id list is
  // joined by a bare comma, while fields are parted by a comma and a blank.
  const std::pair<std::string, std::string> cases[] = {
      {CurTimeCellItem{"2", "100"}.toString(), "CurTimeCellItem{customFlag: 2, duration: 100}"},
      {systemSettingItem{"7", "3", "1"}.toString(),
       "systemSettingItem{statusId: 7, defaultSeq: 3, sysSwitch: 1}"},
      {section.toString(),
       "WorkStatusEmojiSection{title: 推荐, items: [WorkStatusEmojiItem{iconPath: p/a.png, "
       "iconId: ws02, sort: 2, name: 忙}]}"},
      {setting.toString(),
       "WorkStatusSystemSettingItem{defaultSeq: 3, titleCn: , titleEn: , detailTitleCn: , "
       "detailTitleEn: Leave, corpIdList: [1,23], isSync: false, statusId: }"},
      {WorkStatusDurationItem{"1", "1", "30分钟", "30min"}.toString(),
       "WorkStatusDurationItem{id: 1, order: 1, textCn: 30分钟, textEn: 30min}"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(WorkStatusEmojiItemTest, ReadsTheCatalogueForm) {
  // In the catalogue "sort" is a text and becomes the integer 2. The folder is put straight before
  // the file name, so it must bring its own trailing slash. A missing id or name becomes an empty
  // text.
  const auto e =
      WorkStatusEmojiItem::fromMap(Json{{"fileName", "a.png"}, {"sort", "2"}}, "images/x/");
  EXPECT_EQ(e.iconPath, "images/x/a.png");
  EXPECT_EQ(e.iconId, "");
  EXPECT_EQ(e.sort, 2);
  EXPECT_EQ(e.toJson(), (Json{{"id", ""}, {"icon", "images/x/a.png"}, {"sort", 2}, {"name", ""}}));
  // In turn: no file name, a file name that is a number, a sort text that is no number, an id that
  // is a number, and a sort given as a number and not as text.
  for (const Json& bad :
       {Json{{"sort", "1"}}, Json{{"fileName", 3}}, Json{{"fileName", "a"}, {"sort", "x"}},
        Json{{"fileName", "a"}, {"id", 1}}, Json{{"fileName", "a"}, {"sort", 2}}}) {
    EXPECT_THROW(WorkStatusEmojiItem::fromMap(bad, ""), WorkStatusDataError) << bad.dump();
  }
}

TEST(WorkStatusDataTest, ReadsTheStatusDataObject) {
  const auto empty = WorkStatusData::fromJson(Json::object());
  EXPECT_FALSE(empty.source);
  EXPECT_EQ(empty.onlineStatus, "1");
  EXPECT_TRUE(empty.items.empty());
  EXPECT_FALSE(empty.choicedItem);
  // An empty object means no current status, just like a missing key.
  EXPECT_FALSE(WorkStatusData::fromJson(Json{{"choicedItem", Json::object()}}).choicedItem);

  // The custom status comes first in the input, so the expected order 1, 5 shows that reading also
  // sorts.
  const auto full = WorkStatusData::fromJson(
      Json{{"source", 3},
           {"onlineStatus", "0"},
           {"items", Json::array({Json{{"statusId", "5"}, {"defaultSeq", "101"}},
                                  Json{{"statusId", "1"}, {"defaultSeq", "1"}}})},
           {"choicedItem", Json{{"statusId", "5"}}}});
  EXPECT_EQ(full.source, 3);
  EXPECT_EQ(full.onlineStatus, "0");
  EXPECT_EQ(ids(full.items), (std::vector<std::string>{"1", "5"}));
  // Stops the test here on a null pointer, which the next line would dereference.
  ASSERT_TRUE(full.choicedItem);
  EXPECT_TRUE(full.choicedItem->isChoiced);

  // One wrong type for each key, plus a list whose element is not an object: a single bad entry
  // fails the whole read.
  for (const Json& bad : {Json{{"source", "3"}}, Json{{"onlineStatus", 1}},
                          Json{{"items", Json::object()}}, Json{{"items", Json::array({1})}},
                          Json{{"choicedItem", "x"}}, Json{{"statusIcons", Json::array()}}}) {
    EXPECT_THROW(WorkStatusData::fromJson(bad), WorkStatusDataError) << bad.dump();
  }
}

TEST(WorkStatusDynamicConfigTest, DefaultsAreTheBuiltInValues) {
  const auto config = WorkStatusDynamicConfig::defaults();
  std::vector<std::string> order;
  for (const auto& d : config->durationList) order.push_back(d->id);
  // The order is that of the chips on screen, with the custom duration "100" last.
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3", "4", "5", "100"}));
  EXPECT_EQ(config->durationDic.at("100")->textEn, "Custom");
  EXPECT_EQ(config->statusLimit, 20);
  EXPECT_FALSE(config->isLoaded);
  // A wrong count ends the test before a tip is looked up and dereferenced.
  ASSERT_EQ(config->tipsList.size(), 2u);
  EXPECT_EQ(config->tipOf(WorkStatusTipsType::autoTimeTip)->textCn,
            "系统状态同步中，不支持更改时间");
  EXPECT_EQ(config->settingMap.at("3")->corpIdList, (std::vector<std::string>{"1"}));
  EXPECT_EQ(config->sysClickTipMap.at("3").isCanSelect, "0");
  // Each call gives new objects: equal configurations share their items.
  EXPECT_FALSE(*config == *WorkStatusDynamicConfig::defaults());
  EXPECT_TRUE(*config == *config);
}

}  // namespace
