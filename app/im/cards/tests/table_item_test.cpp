#include "app/im/cards/table_item.h"

#include <QDateTime>

#include "app/im/cards/tests/card_fixture.h"

namespace {

class TableItemTest : public CardTest {
 protected:
  std::shared_ptr<TableItem> table(const std::string& text) {
    auto item = std::dynamic_pointer_cast<TableItem>(
        MixDataItem::createMediaItemFromJsonData("tbl", json{{"content", json::parse(text)}}));
    return item;
  }
};

TEST_F(TableItemTest, HeaderAndTypedBodyCells) {
  auto t = table(R"({"type":"table","config":{"hide_header":1},
    "fieldMap":[
      {"type":"text","name":"Name","key":"n","width":120,"freeze":1,"bold":1},
      {"type":"image","name":"skipped","key":"i"},
      {"type":"link","name":"Link","key":"l","recognizeLink":1},
      {"type":"tag","key":"t","options":[{"id":"a","name":"A","bgColor":"#EEE"},{"id":"b","name":"B"}]},
      {"type":"people","key":"p","isMulti":1,"options":[{"realName":"Ann","userId":"u1"},{"realName":"Bo","userId":"u2"}]},
      {"type":"time","key":"d","dateFormat":"yyyy-MM-dd"},
      {"type":"time","key":"d2"}],
    "dataSource":[
      {"n":{"text":"row1"},"l":{"text":"go","url":{"pc":{"url":"https://x","openType":"N"}}},
       "t":["b","a"],"p":["u2","u1"],"d":0,"d2":0},
      {"n":"wrong shape","l":{},"t":[],"p":["u9"]}]})");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->maxDisplayRows, 6);
  EXPECT_TRUE(t->hideHeader);
  ASSERT_EQ(t->header.size(), 6u);
  EXPECT_EQ(t->header[1]->widgetType, TableWidgetType::link);
  ASSERT_EQ(t->rows.size(), 3u);
  EXPECT_EQ(t->rows[0], t->header);

  const auto& row = t->rows[1];
  EXPECT_EQ(row[0]->widgetName, "row1");
  EXPECT_EQ(row[0]->widgetWidth, 120);
  EXPECT_TRUE(row[0]->widgetFreeze);
  EXPECT_FALSE(row[0]->bold);
  EXPECT_TRUE(t->header[0]->bold);
  auto* link = dynamic_cast<TableLinkItem*>(row[1].get());
  ASSERT_TRUE(link);
  EXPECT_EQ(link->widgetName, "go");
  EXPECT_EQ(link->url, "https://x");
  EXPECT_EQ(link->openType, "N");
  EXPECT_TRUE(link->recognizeLink);
  auto* tag = dynamic_cast<TableTagItem*>(row[2].get());
  ASSERT_EQ(tag->options.size(), 1u);  // not multi: the first id only
  EXPECT_EQ(tag->options[0].name, "B");
  EXPECT_EQ(tag->options[0].textColor, "#1C1D1F");
  auto* people = dynamic_cast<TablePersonItem*>(row[3].get());
  ASSERT_EQ(people->options.size(), 2u);
  EXPECT_EQ(people->options[0].realName, "Bo");
  EXPECT_EQ(row[4]->widgetName,
            QDateTime::fromSecsSinceEpoch(0).toString("yyyy-MM-dd").toStdString());
  EXPECT_EQ(row[5]->widgetName, "");

  const auto& second = t->rows[2];
  EXPECT_EQ(second[0]->widgetType, TableWidgetType::text);
  EXPECT_EQ(second[0]->widgetName, "");
  EXPECT_EQ(second[0]->widgetKey, "");  // wrong shape: a default cell
  EXPECT_EQ(dynamic_cast<TableLinkItem*>(second[1].get())->widgetName, "Link");
  EXPECT_EQ(dynamic_cast<TableLinkItem*>(second[1].get())->url, "");
  EXPECT_TRUE(dynamic_cast<TableTagItem*>(second[2].get())->options.empty());
  EXPECT_TRUE(dynamic_cast<TablePersonItem*>(second[3].get())->options.empty());
  EXPECT_EQ(second[4]->widgetType, TableWidgetType::text);  // missing value
  EXPECT_EQ(second[4]->widgetWidth, 88);

  ChatInfo chat;
  chat.sBasemsgid = 42;
  const auto spec = t->getTableWidget(chat, "label");
  EXPECT_EQ(spec.viewId, "42_label_tbl");
  EXPECT_TRUE(spec.freezeFirstColumn);
  EXPECT_EQ(spec.rows.size(), 3u);
}

// Noon UTC keeps the local date the same wherever the tests run.
TEST_F(TableItemTest, TimeCellsFollowTheDatePatternLetters) {
  constexpr int64_t kWednesdayNoon = 1700049600;  // 2023-11-15 12:00:00 UTC
  struct Case {
    std::string pattern;
    bool english;
    std::string shown;
  };
  const Case cases[] = {
      {"yyyy-MM-dd", true, "2023-11-15"},
      {"yy/M/d", true, "23/11/15"},
      {"EEE, d MMM yyyy", true, "Wed, 15 Nov 2023"},
      {"EEEE MMMM", true, "Wednesday November"},
      {"D 'day' ''yy", true, "319 day '23"},
      {"mm:ss", true, "00:00"},
      {"yyyy年M月d日 EEE", false, "2023年11月15日 周三"},
      {"", true, ""},
  };
  struct Restore {
    ~Restore() { cardUiIsEnglish() = [] { return false; }; }
  } restore;
  for (const auto& c : cases) {
    cardUiIsEnglish() = [english = c.english] { return english; };
    auto t = table(R"({"type":"table","fieldMap":[{"type":"time","key":"d","dateFormat":")" +
                   c.pattern + R"("}],"dataSource":[{"d":)" + std::to_string(kWednesdayNoon) +
                   "}]}");
    ASSERT_TRUE(t) << c.pattern;
    EXPECT_EQ(t->rows.at(1).at(0)->widgetName, c.shown) << c.pattern;
  }
}

TEST_F(TableItemTest, TablesWithoutHeaderCellsHaveNoFrozenColumn) {
  struct Case {
    std::string text;
    size_t rows;
  };
  const Case cases[] = {
      {R"({"type":"table","fieldMap":[{"type":"image","freeze":1}],"dataSource":[{}]})", 1},
      {R"({"type":"table","fieldMap":[{"type":"text","freeze":1}]})", 0},
      {R"({"type":"table"})", 0},
  };
  for (const auto& c : cases) {
    auto t = table(c.text);
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(t->rows.size(), c.rows) << c.text;
    EXPECT_FALSE(t->getTableWidget(ChatInfo{}, "l").freezeFirstColumn) << c.text;
  }
  EXPECT_EQ(
      table(R"({"type":"table","config":{"hide_header":"1","max_display_rows":2}})")->hideHeader,
      false);
  EXPECT_EQ(table(R"({"type":"table","config":{"max_display_rows":2}})")->maxDisplayRows, 2);
  for (
      const std::string bad :
      {R"({"type":"table","config":{"max_display_rows":"2"}})",
       R"({"type":"table","fieldMap":[{"name":"x"}]})",
       R"({"type":"table","fieldMap":[{"type":"text","width":"9"}]})",
       R"({"type":"table","fieldMap":[{"type":"tag"}]})",
       R"({"type":"table","fieldMap":[{"type":"text"}],"dataSource":[1]})",
       R"({"type":"table","fieldMap":[{"type":"tag","key":"t","options":[]}],"dataSource":[{"t":[1]}]})",
       // Every id must be a text, also past the first one of a column with one value.
       R"({"type":"table","fieldMap":[{"type":"tag","key":"t","options":[]}],"dataSource":[{"t":["a",1]}]})",
       R"({"type":"table","fieldMap":[{"type":"people","key":"p","options":[]}],"dataSource":[{"p":["u",{}]}]})"}) {
    EXPECT_THROW(table(bad), CardContentError) << bad;
  }
}

TEST_F(TableItemTest, TextAndLinkValueRecords) {
  EXPECT_EQ(TableTextEntity::fromMap(json{{"text", "t"}}).text, "t");
  EXPECT_EQ(TableTextEntity::fromMap(json::object()).text, "");
  struct Case {
    const char* value;
    std::string url, openType;
  };
  const Case cases[] = {
      {R"({"url":{"pc":{"url":"https://a","openType":"S"}}})", "https://a", "S"},
      {R"({"url":{"pc":{"url":"https://a"}}})", "https://a", ""},
      {R"({"url":{"mobile":{"url":"https://m"}}})", "", ""},
      {R"({"text":"x"})", "", ""},
  };
  for (const auto& c : cases) {
    const auto entity = TableURLEntity::fromMap(json::parse(c.value));
    EXPECT_EQ(entity.url, c.url) << c.value;
    EXPECT_EQ(entity.openType, c.openType) << c.value;
  }
}

TEST_F(TableItemTest, TextFormsForLogs) {
  auto t = table(R"({"type":"table",
    "fieldMap":[
      {"type":"text","name":"Title","key":"t","width":120,"freeze":1,"wrap":1,"bold":1},
      {"type":"link","name":"Go","key":"l","recognizeLink":1},
      {"type":"tag","name":"State","key":"s","options":[{"id":"1","name":"Open"}]},
      {"type":"people","name":"Who","key":"p","isMulti":1,
       "options":[{"realName":"Ann","userId":"a"},{"realName":"Bo","userId":"b"}]},
      {"type":"time","name":"When","key":"w","dateFormat":"yyyy"}]})");
  ASSERT_EQ(t->header.size(), 5u);
  const std::string expected[] = {
      "TableWidgetBase{widgetType: TableWidgetType.text, widgetName: Title, widgetKey: t, "
      "widgetWidth: 120, widgetFreeze: true, wrap: true, bold: true}",
      "TableWidgetBase{widgetType: TableWidgetType.link, widgetName: Go, widgetKey: l, "
      "widgetWidth: 88, widgetFreeze: false, wrap: false, recognizeLink: true, url: , "
      "openType: }",
      "TableWidgetBase{widgetType: TableWidgetType.tag, widgetName: State, widgetKey: s, "
      "widgetWidth: 88, widgetFreeze: false, wrap: false, bold: false}",
      "TableWidgetBase{widgetType: TableWidgetType.person, widgetName: Who, widgetKey: p, "
      "widgetWidth: 88, widgetFreeze: false, isMulti: true, options: "
      "[TablePersonEntity{realName: Ann, userId: a}, TablePersonEntity{realName: Bo, userId: b}]}",
      "TableWidgetBase{widgetType: TableWidgetType.time, widgetName: When, widgetKey: w, "
      "widgetWidth: 88, widgetFreeze: false, dateFormat: yyyy}"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(t->header[i]->toString(), expected[i]);
  const auto* tag = dynamic_cast<const TableTagItem*>(t->header[2].get());
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->options.at(0).toString(),
            "TableTagEntity{tagId: 1, name: Open, textColor: #1C1D1F, bgColor: }");
}

}  // namespace
