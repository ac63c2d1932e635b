/*
 * Pins down how card contents are read from XML elements and JSON maps and what they give back as
 * values, request parameters, log texts, hashes and equality. Most tests are tables of inputs run
 * through the same parser calls. Throughout, an unknown kind, which gives no item, is kept apart
 * from malformed data, which throws CardContentError. The expectations about the current user,
 * colleagues and default language rest on the state that the CardTest fixture sets up.
 */
#include "app/im/cards/card_content_items.h"

#include "app/im/cards/dc_attr_event_basic.h"
#include "app/im/cards/dc_workflow_card_item.h"
#include "app/im/cards/msg_parser.h"
#include "app/im/cards/search_option.h"
#include "app/im/cards/tests/card_fixture.h"

namespace {

class CardContentItemsTest : public CardTest {
 protected:
  // Parses one element and returns it as a DCContent. The result is null both when the parser
  // makes no item and when the item is of another class. Parsing faults pass through as
  // exceptions, which lets the tests tell them from unknown kinds.
  DCContentPtr item(const std::string& xml) {
    const auto doc = parseCardXml(xml);
    MsgParser parser;
    return std::dynamic_pointer_cast<DCContent>(parser.parseMediaItem(*doc->firstChildElement()));
  }
};

// Asks each item for a value by method name. An expected nullopt means that the item exists but
// has no value to give under that name.
TEST_F(CardContentItemsTest, ValuesByMethodName) {
  struct Case {
    std::string xml;
    std::string method;
    std::optional<std::string> value;
  };
  // In the url rows the selector for platform 2 is preferred, then the one for 0. With only 8 and
  // 16 to choose from there is no value, yet a single selector for 16 is taken. The person rows
  // need the fixture: "我" and the staff id are not in their XML. In the t_at rows only the number
  // 1 in "atAll" drops the name; the text "true" does not.
  const Case cases[] = {
      {R"(<text id="t" c="main" en="english"/>)", "content", "main"},
      {R"(<url id="u" c="Title"/>)", "content", "Title"},
      {R"(<url id="u" c="Title"/>)", "url", std::nullopt},
      {R"(<url id="u"><s platform="8" ref="a"/><s platform="0" ref="b"/><s platform="2" ref="c" open_type="S"/></url>)",
       "url", "c"},
      {R"(<url id="u"><s platform="8" ref="a"/><s platform="0" ref="b"/></url>)", "url", "b"},
      {R"(<url id="u"><s platform="8" ref="a"/><s platform="16" ref="b"/></url>)", "url",
       std::nullopt},
      {R"(<url id="u"><s platform="16" ref="only" open_type="B"/></url>)", "openType", "B"},
      {R"(<url id="u"><s platform="x" ref="a"/><s platform="" ref="b"/></url>)", "url", "a"},
      {R"(<img id="i" md5="abc" url=""/>)", "content", "abc"},
      {R"(<img id="i" md5="abc" url="http://i"/>)", "md5", "abc"},
      {R"(<person id="p" imid="1001" corp_id="1" uname="u" staff_name="s"/>)", "displayName", "我"},
      {R"(<person id="p" imid="5" corp_id="7" uname="u" staff_name="staff"/>)", "displayName",
       "staff"},
      {R"(<person id="p" imid="5" corp_id="8" uname="u" staff_name="staff"/>)", "content", "u"},
      {R"(<person id="p" imid="5" corp_id="8" staff_name="staff"/>)", "staffUserID", "li.lei"},
      {R"(<biz_data id="b">{"a":1}</biz_data>)", "content", R"({"a":1})"},
      {R"(<array id="a"><text id="1" c="x"/><text id="2" c="y"/></array>)", "content", "xy"},
      {R"(<mix_data id="m">{"type":"t_at","atAll":1,"username":"n"}</mix_data>)", "content", "@"},
      {R"(<mix_data id="m">{"type":"t_at","atAll":2,"username":"n","imid":3}</mix_data>)",
       "content", "@n"},
      {R"(<mix_data id="m">{"type":"t_at","atAll":"true","username":"n"}</mix_data>)", "content",
       "@n"},
      {R"(<mix_data id="m">{"type":"person","cid":"12","name":"Pat","avatarMD5":"ff"}</mix_data>)",
       "md5", "ff"},
      {R"(<mix_data id="m">{"type":"more","content":"more"}</mix_data>)", "content",
       R"({"type":"more","content":"more"})"},
  };
  for (const auto& c : cases) {
    auto content = item(c.xml);
    // Ends the test on a null item, since the next line dereferences it.
    ASSERT_TRUE(content) << c.xml;
    EXPECT_EQ(content->getValueWithMethodName(c.method), c.value) << c.xml << " " << c.method;
  }
  // The language source is shared by all cards, so it is swapped for these two checks and answers
  // false again at the end. An empty English text falls back to the main one.
  cardUiIsEnglish() = [] { return true; };
  EXPECT_EQ(item(R"(<text id="t" c="main" en="english"/>)")->getValue(), "english");
  EXPECT_EQ(item(R"(<text id="t" c="main" en=""/>)")->getValue(), "main");
  cardUiIsEnglish() = [] { return false; };
}

// Separates two outcomes: content that is skipped quietly and content that is refused with an
// exception.
TEST_F(CardContentItemsTest, MixedDataKindsAndFaults) {
  // Empty data, a map without "type", an unknown type and an unknown element are all skipped,
  // giving null.
  EXPECT_EQ(item(R"(<mix_data id="m"></mix_data>)"), nullptr);
  EXPECT_EQ(item(R"(<mix_data id="m">{"content":"no type"}</mix_data>)"), nullptr);
  EXPECT_EQ(item(R"(<mix_data id="m">{"type":"unknown"}</mix_data>)"), nullptr);
  EXPECT_EQ(item(R"(<nonsense id="m"/>)"), nullptr);
  // Each text has one defect: no id on a known kind, a list in place of the map, a "type" that is
  // not a text, an "attr" that is not a map, a timer without its values, a "content" that is not a
  // text, broken JSON, and a person with only an imid.
  for (const std::string bad :
       {R"(<mix_data>{"type":"ttag"}</mix_data>)", R"(<mix_data id="m">[1]</mix_data>)",
        R"(<mix_data id="m">{"type":5}</mix_data>)",
        R"(<mix_data id="m">{"type":"richtext","attr":1}</mix_data>)",
        R"(<mix_data id="m">{"type":"timer","attr":{}}</mix_data>)",
        R"(<mix_data id="m">{"type":"ttag","content":3}</mix_data>)",
        R"(<mix_data id="m">not json</mix_data>)", R"(<person id="p" imid="1"/>)"}) {
    EXPECT_THROW(item(bad), CardContentError) << bad;
  }
  auto rich = std::dynamic_pointer_cast<RichTextItem>(item(
      R"(<mix_data id="r">{"type":"richtext","text":"t","attr":{"bold":"1","italic":"0","color":"nope"}}</mix_data>)"));
  ASSERT_TRUE(rich);
  EXPECT_TRUE(rich->bold);
  EXPECT_FALSE(rich->italic);
  // "nope" cannot be read as a colour, so the item shows its fallback colour and does not fail.
  EXPECT_EQ(rich->color, 0xFF3377FFu);
  auto countdown = std::dynamic_pointer_cast<CountDownItem>(item(
      R"(<mix_data id="c">{"type":"count_down","finish_time":"99","remind_color":"#000000"}</mix_data>)"));
  ASSERT_TRUE(countdown);
  EXPECT_EQ(countdown->finishTime, 99);
  // Six hex digits carry no alpha, so the colour is made opaque: "#000000" becomes 0xFF000000. The
  // original colour, absent from the data, has its default.
  EXPECT_EQ(countdown->remindColor, 0xFF000000u);
  EXPECT_EQ(countdown->originalColor, 0xFF1C1D1Fu);
  // JSON content maps: "dropDown" is no item there.
  EXPECT_EQ(
      MixDataItem::createMediaItemFromJsonData("k", json{{"content", {{"type", "dropDown"}}}}),
      nullptr);
  // A tag without any "content" of its own still makes an item.
  EXPECT_TRUE(MixDataItem::createMediaItemFromJsonData("k", json{{"content", {{"type", "ttag"}}}}));
}

TEST_F(CardContentItemsTest, MixedDataLenientValues) {
  // A kind this client does not know is no item, with or without an id.
  EXPECT_EQ(item(R"(<mix_data>{"type":"unknown"}</mix_data>)"), nullptr);
  // Rich-text flags: only the text "1" sets one; other values clear it without failing.
  struct FlagCase {
    std::string value;
    bool set;
  };
  // The values are pasted into the JSON as they stand, so the first row is the text "1" and the
  // second the number 1.
  const FlagCase flags[] = {{R"("1")", true}, {"1", false}, {"true", false}, {R"("true")", false}};
  for (const auto& c : flags) {
    // The same value goes into all four flags, which shows that they share one rule.
    auto rich = std::dynamic_pointer_cast<RichTextItem>(item(
        R"(<mix_data id="r">{"type":"richtext","attr":{"bold":)" + c.value + R"(,"italic":)" +
        c.value + R"(,"line_through":)" + c.value + R"(,"underline":)" + c.value +
        "}}</mix_data>"));
    ASSERT_TRUE(rich) << c.value;
    EXPECT_EQ(rich->bold, c.set) << c.value;
    EXPECT_EQ(rich->italic, c.set) << c.value;
    EXPECT_EQ(rich->lineThrough, c.set) << c.value;
    EXPECT_EQ(rich->underline, c.set) << c.value;
  }
  // A timer's status is converted to an integer; one that converts to none is missing.
  struct StatusCase {
    std::string value;
    std::optional<int64_t> status;
  };
  // A real's text form ("2.0", "2.75") is no integer, so it converts to none.
  const StatusCase statuses[] = {{"2", 2},
                                 {R"("3")", 3},
                                 {R"("x")", std::nullopt},
                                 {"2.0", std::nullopt},
                                 {"2.75", std::nullopt},
                                 {"-1.5", std::nullopt},
                                 {"4.9e29", std::nullopt},
                                 {"-4.9e29", std::nullopt}};
  // The start time is a text in every row and still reads as 5, so only the status decides whether
  // the timer is accepted.
  for (const auto& c : statuses) {
    const std::string xml =
        R"(<mix_data id="t">{"type":"timer","attr":{"startTime":"5","status":)" + c.value +
        "}}</mix_data>";
    // A timer cannot do without its status, so a status that counts as missing makes the whole
    // item throw.
    if (!c.status) {
      EXPECT_THROW(item(xml), CardContentError) << c.value;
      continue;
    }
    auto timer = std::dynamic_pointer_cast<TimerItem>(item(xml));
    ASSERT_TRUE(timer) << c.value;
    EXPECT_EQ(timer->status, *c.status) << c.value;
    EXPECT_EQ(timer->startTime, 5);
  }
}

TEST_F(CardContentItemsTest, ArraysAndRequestParameters) {
  auto array = std::dynamic_pointer_cast<ArrayItem>(item(
      R"(<array id="a"><text id="1" c="x"/><text id="2" c="y"/><img id="3" md5="m"/></array>)"));
  ASSERT_TRUE(array);
  // The image adds nothing to this list although it has an md5, while toMap below counts all three
  // members.
  EXPECT_EQ(array->getAnyValueStringList(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(array->toMap().size(), 3u);
  // The new text has the key "4" and no content. It misses the map already built but does join the
  // item list, as the request parameters below show.
  array->addAll({std::make_shared<TextItem>("4")});
  EXPECT_EQ(array->toMap().size(), 3u);  // kept from the first build
  ArrayItem empty("e");
  EXPECT_TRUE(empty.toMap().empty());

  auto custom = item(
      R"(<array id="rows"><custom id="r1"><text id="CELL_ID" c="0"/><text id="v" c="z"/></custom></array>)");
  // Mixes contents that yield a parameter with ones that should leave no trace, among them a null
  // pointer and an array without items.
  std::vector<DCContentPtr> items{custom,
                                  array,
                                  item(R"(<text id="empty" c=""/>)"),
                                  item(R"(<biz_data id="biz">{"k":[1]}</biz_data>)"),
                                  nullptr,
                                  std::make_shared<ArrayItem>("none")};
  // Keys follow the order of the list. The custom row loses its CELL_ID, "a" ends with "" for the
  // text added above, and the business data is embedded as JSON, not as a quoted text. The empty
  // text, the null pointer and the empty array leave no key.
  EXPECT_EQ(DCAttrEventBasic::buildExpandRequestParam(items).dump(),
            R"({"rows":[{"v":"z"}],"a":["x","y",""],"biz":{"k":[1]}})");
}

TEST_F(CardContentItemsTest, DefaultOptionsAndRecords) {
  // The second option is an empty map, which is valid and gives an option with every field at its
  // default.
  auto biz = item(R"(<biz_data id="b">{"defaultOptions":[{"id":"1","name":"one"},{}]}</biz_data>)");
  const auto options = DCAttrEventBasic::buildDefaultOptions(biz);
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].name, "one");
  EXPECT_EQ(options[1].toMap().dump(),
            R"({"id":"","name":"","desc":"","expand":{},"isSelected":false})");
  // An item of another kind simply has no default options. Business data without the list, or
  // without any content, throws instead, and the type of that exception is left open.
  EXPECT_TRUE(DCAttrEventBasic::buildDefaultOptions(item(R"(<text id="t" c="x"/>)")).empty());
  EXPECT_ANY_THROW(
      DCAttrEventBasic::buildDefaultOptions(item(R"(<biz_data id="b">{}</biz_data>)")));
  EXPECT_ANY_THROW(DCAttrEventBasic::buildDefaultOptions(item(R"(<biz_data id="b"></biz_data>)")));
  // The names differ and the ids agree, which is enough for options to be equal.
  EXPECT_EQ((SearchOption{"1", "a"}), (SearchOption{"1", "b"}));
  // The last value is a list holding a valid option map, so it shows that the reader does not look
  // inside a list for a record.
  for (const json& notAMap : {json(2), json("id"), json::array({json{{"id", "1"}}})}) {
    EXPECT_THROW(SearchOption::fromMap(notAMap), CardContentError) << notAMap;
    EXPECT_THROW(AtValue::fromMap(notAMap), CardContentError) << notAMap;
  }

  // With both keys present, "msgType" fills chatType with 6 while chatTypeCode() gives the 2 of
  // "chat_type". With "chat_type" alone the code is 7.
  const auto chat = ChatInfo::fromMap(json{{"msgType", 6}, {"chat_type", 2}, {"s_basemsgid", 9}});
  EXPECT_EQ(chat.chatType, 6);
  EXPECT_EQ(chat.chatTypeCode(), 2);
  EXPECT_EQ(ChatInfo::fromMap(json{{"chat_type", 7}}).chatTypeCode(), 7);
  EXPECT_THROW(ChatInfo::fromMap(json{{"chat_id", "x"}}), CardContentError);

  const auto file = FileInfo::fromMap(json{{"uploadStatus", 12}});
  // The status number 12 reads as notStarted and is not refused.
  EXPECT_EQ(file.uploadStatus, DCFileTransferStatus::notStarted);
  EXPECT_EQ(FileInfo{}.toMap()["downloadStatus"], 0);
  // fromInfo takes the content type a server or form would use and keeps the short name shown for
  // files.
  EXPECT_EQ(FileInfo::fromInfo(json{{"type", "application/pdf"}, {"state", "completed"}}).type,
            "PDF");
}

TEST_F(CardContentItemsTest, JsonContentsByType) {
  // Each row: the JSON content map and the "content" value it gives (none: no item).
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {R"({"type":"text","content":"hi"})", "hi"},
      {R"({"type":"phone","content":12345})", "12345"},
      {R"({"type":"url","title":"Open","url":"https://a.example"})", "Open"},
      {R"({"type":"image","url":"https://a.example/p.png","md5":"ignored"})",
       "https://a.example/p.png"},
      {R"({"type":"image"})", ""},
      {R"({"type":"person","imid":"88","corp_id":7,"uname":"u","staff_name":"Staff"})", "Staff"},
      {R"({"type":"person","imid":1001,"corp_id":9,"uname":"u"})", "我"},
      {R"({"type":"person","imid":5,"corp_id":9,"uname":"u"})", "u"},
      // A value of another type converts when its text is an integer; any
      // other text leaves the id absent.
      {R"({"type":"person","imid":"1001","corp_id":9,"uname":"u"})", "我"},
      {R"({"type":"person","imid":" 1001 ","corp_id":9,"uname":"u"})", "我"},
      {R"({"type":"person","imid":"0x3E9","corp_id":9,"uname":"u"})", "我"},
      {R"({"type":"person","imid":"1001x","corp_id":9,"uname":"u"})", "u"},
      {R"({"type":"text","content":{"a":1}})", R"({"a":1})"},
      {R"({"type":"url","title":["t"],"url":"https://a.example"})", R"(["t"])"},
      {R"({"type":"biz_data","content":"raw"})", "raw"},
      {R"({"type":"biz_data","content":{"a":1}})", R"({"a":1})"},
      {R"({"type":"biz_data","content":[1,2]})", "[1,2]"},
      {R"({"type":"array","a":{"type":"text","content":"x"},"b":5,"c":{"type":"text","content":"y"}})",
       "xy"},
      {R"({"type":"mix_data","content":{"type":"ttag","content":"tag"}})", "tag"},
      {R"({"type":"mix_data","content":{"type":"dropDown"}})", std::nullopt},
      {R"({"type":"unknown"})", std::nullopt},
      {R"({"content":"no type"})", std::nullopt},
  };
  for (const auto& [map, value] : cases) {
    const auto content = DCWorkflowCardItem::parseMediaItem("k", json::parse(map));
    // A row without a value expects no item at all, so there is nothing further to compare.
    if (!value) {
      EXPECT_FALSE(content) << map;
      continue;
    }
    ASSERT_TRUE(content) << map;
    // The key is the one passed to the parser; the maps themselves name none.
    EXPECT_EQ(content->key, "k") << map;
    EXPECT_EQ(content->getValue(), *value) << map;
  }
  const auto custom = std::dynamic_pointer_cast<CustomItem>(DCWorkflowCardItem::parseMediaItem(
      "c", json::parse(R"({"type":"custom","Cell_ID":{"type":"text","content":"1"},)"
                       R"("name":{"type":"text","content":"n"}})")));
  ASSERT_TRUE(custom);
  // The cell id is kept out of the parameters in this spelling too; the XML test above writes it
  // CELL_ID.
  EXPECT_EQ(custom->getCustomParams().dump(), R"({"name":"n"})");

  // Arrays nest as deep as the JSON that carries them: 40 levels read to the leaf.
  json deep = json{{"type", "text"}, {"content", "leaf"}};
  // Each round wraps the value so far in one more array under "e", so the text ends up beneath 40
  // arrays.
  for (int i = 0; i < 40; ++i) deep = json{{"type", "array"}, {"e", deep}};
  const auto outer = DCWorkflowCardItem::parseMediaItem("d", deep);
  ASSERT_TRUE(outer);
  // An array's value joins those of its members, so the single leaf text comes up through all the
  // levels unchanged.
  EXPECT_EQ(outer->getValue(), "leaf");
  int levels = 0;
  // Goes down through the first member of each array. The cast gives null at the text leaf, which
  // ends the walk, and an empty array would end it as well.
  for (auto* array = dynamic_cast<const ArrayItem*>(outer.get()); array;
       array = array->items.empty() ? nullptr
                                    : dynamic_cast<const ArrayItem*>(array->items[0].get())) {
    ++levels;
  }
  EXPECT_EQ(levels, 40);
}

TEST_F(CardContentItemsTest, FilesSubmitTheirContentTypeAndState) {
  // Each row: short type, upload status, submitted "type" and "state".
  const std::vector<std::tuple<std::optional<std::string>, std::optional<DCFileTransferStatus>,
                               std::string, std::string>>
      cases = {{"PDF", DCFileTransferStatus::done, "application/pdf", "completed"},
               {"IMAGE", DCFileTransferStatus::inProgress, "image/*", "loading"},
               {"ZIP", std::nullopt, "application/octet-stream", "loading"},
               {std::nullopt, DCFileTransferStatus::done, "application/octet-stream", "completed"}};
  for (const auto& [type, status, submitType, state] : cases) {
    FileInfo file;
    file.id = "f1";
    file.name = "a.pdf";
    file.size = 42;
    file.type = type;
    file.uploadStatus = status;
    const auto map = file.toSubmitMap();
    // Comparing the dumped texts checks the order of the keys as well as their values.
    EXPECT_EQ(
        map.dump(),
        json(
            {{"id", "f1"}, {"name", "a.pdf"}, {"size", 42}, {"type", submitType}, {"state", state}})
            .dump());
  }
  // No "state" is given, so both transfers start as notStarted; name and size are likewise missing
  // and show as empty and 0.
  FileInfo file = FileInfo::fromInfo(json{{"id", "i"}, {"type", "text/plain"}});
  EXPECT_EQ(
      file.toString(),
      "id: i, name: , size: 0, type: TXT, previewUrl: , localFilePath: , allowDownload: true, "
      "uploadStatus: DCFileTransferStatus.notStarted, downloadStatus: "
      "DCFileTransferStatus.notStarted");
  file.uploadStatus = DCFileTransferStatus::transformSuccess;
  // Clearing the optional differs from notStarted: the text form then says null.
  file.downloadStatus.reset();
  // Cuts off everything before the upload status, which the previous check has already covered.
  EXPECT_EQ(file.toString().substr(file.toString().find("uploadStatus")),
            "uploadStatus: DCFileTransferStatus.transformSuccess, downloadStatus: null");
  EXPECT_EQ((Tag{"card_id", "c"}).toString(), "Tag{name='card_id', value='c'}");
}

TEST_F(CardContentItemsTest, TextFormsForLogs) {
  auto url = std::dynamic_pointer_cast<UrlItem>(item(
      R"(<url id="u" c="More"><s platform="2" ref="r" open_type="S"><app_container/></s></url>)"));
  ASSERT_TRUE(url);
  // The empty app_container element is enough for the selector to show AppContainer.
  EXPECT_EQ(url->toString(),
            "UrlItem{mContent='More', mSelectors=[Selector{mPlatform='2', mRef='r', "
            "mOpenType='S', mAppContainer=AppContainer}]}");
  auto text = std::dynamic_pointer_cast<TextItem>(item(R"(<text id="t" c="hello"/>)"));
  EXPECT_EQ(text->toString(), "TextItem{_id=t, mContent=hello}");
  // Each row: staff name of a colleague and its text form (characters, not bytes).
  const std::vector<std::pair<std::string, std::string>> names = {
      {"", "..."},
      {"Ann", "Ann"},
      {"Annabel", "Annab..."},
      {"欧阳明月", "欧阳明月"},
      {"欧阳明月先生", "欧阳明月先..."}};
  for (const auto& [staff, shown] : names) {
    PersonItem person(std::string("p"));
    // These ids make the person a colleague under the fixture's user, so the staff name is the one
    // shown.
    person.imid = 5;
    person.corpId = 7;
    person.staffName = staff;
    EXPECT_EQ(person.toString(), shown) << staff;
  }
  AppInfoItem app(std::string("a"));
  app.mAppId = 3;
  app.name = "Bot";
  // The robot id was never set, so it prints as a bare null without the quotes that the name has.
  EXPECT_EQ(app.toString(), "AppInfoItem{mAppId=3, mAppName='Bot', mRobotUid=null}");
}

TEST_F(CardContentItemsTest, EqualityOfItemsAndTags) {
  // Builds a text item from the three fields that its equality compares.
  auto text = [](std::optional<std::string> key, std::string content,
                 std::optional<std::string> en) {
    auto item = std::make_shared<TextItem>(std::move(key));
    item->content = std::move(content);
    item->en = std::move(en);
    return item;
  };
  // Compared with a plain text item below in both directions, because equality between the two
  // classes has to be symmetric.
  auto spannable = std::make_shared<SpannableTextItem>(std::string("k"));
  spannable->content = "c";
  // Differs from the other url item of key "k" in its title alone, to show that url items compare
  // by key.
  auto titled = std::make_shared<UrlItem>(std::string("k"));
  titled->title = "a title";
  // Each row: two items and whether they are equal.
  const std::vector<std::tuple<std::shared_ptr<MediaItem>, std::shared_ptr<MediaItem>, bool>>
      cases = {
          {std::make_shared<UrlItem>(std::string("k")), titled, true},
          {std::make_shared<UrlItem>(std::string("k")), std::make_shared<UrlItem>(std::string("j")),
           false},
          {std::make_shared<UrlItem>(std::string("k")), std::make_shared<ImageItem>(std::string("k")),
           false},
          {std::make_shared<PersonItemNew>(std::string("k")),
           std::make_shared<GroupItem>(std::string("k")), false},
          {std::make_shared<AtItem>(std::nullopt), std::make_shared<AtItem>(std::nullopt), true},
          {text("k", "c", "e"), text("k", "c", "e"), true},
          {text("k", "c", "e"), text("k", "d", "e"), false},
          {text("k", "c", "e"), text("k", "c", "f"), false},
          {text("k", "c", "e"), text("j", "c", "e"), false},
          {text("k", "c", std::nullopt), text("k", "c", ""), true},
          {text("k", "c", std::nullopt), spannable, true},
          {spannable, text("k", "c", std::nullopt), true},
          {text("k", "", std::nullopt), std::make_shared<UrlItem>(std::string("k")), false},
      };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [a, b, equal] = cases[i];
    // Both operators are checked, so that they cannot disagree. The row number identifies the
    // failing pair.
    EXPECT_EQ(*a == *b, equal) << "row " << i;
    EXPECT_EQ(*a != *b, !equal) << "row " << i;
  }
  // A text item hashes its key, content and English text (empty for none), exclusive-or'ed.
  const auto item = text("k", "c", std::nullopt);
  EXPECT_EQ(item->hash(), std::hash<std::optional<std::string>>{}(std::string("k")) ^
                              std::hash<std::string>{}("c") ^ std::hash<std::string>{}(""));
  // These two items are equal although one has no English text and the other an empty one, so
  // their hashes must agree as well.
  EXPECT_EQ(item->hash(), text("k", "c", "")->hash());
  // Tags are equal by name.
  EXPECT_EQ((Tag{"card_id", "a"}), (Tag{"card_id", "b"}));
  EXPECT_NE((Tag{"card_id", "a"}), (Tag{"agent_id", "a"}));
}

TEST_F(CardContentItemsTest, InfoItemsRecordTheAttributesTheyRead) {
  // The parsed document is a temporary that is gone after this statement, so the item must not
  // depend on it afterwards.
  auto app = std::dynamic_pointer_cast<AppInfoItem>(MsgParser().parseMediaItem(
      *parseCardXml(R"(<app_info id="a" app_id="3" app_name="Bot" robot_uid=""/>)")
           ->firstChildElement()));
  ASSERT_TRUE(app);
  // The id is not listed. "robot_uid" is, although its empty value leaves the field unset: the
  // list records what was read, not what was found useful.
  EXPECT_EQ(app->attrNames, (std::vector<std::string>{"app_id", "app_name", "robot_uid"}));
  EXPECT_EQ(app->mAppId, 3);
  EXPECT_EQ(app->mRobotUid, std::nullopt);
  auto func = std::dynamic_pointer_cast<FuncInfoItem>(MsgParser().parseMediaItem(
      *parseCardXml(R"(<func_info id="f" func_id="x" name="Run" en="run"/>)")->firstChildElement()));
  ASSERT_TRUE(func);
  EXPECT_EQ(func->attrNames, (std::vector<std::string>{"func_id", "name", "en"}));
  // "x" is no number, so the function id is 0 and the item is still made.
  EXPECT_EQ(func->mFuncId, 0);
  EXPECT_EQ(func->name, "Run");
  EXPECT_EQ(func->mFuncEn, "run");
}

TEST_F(CardContentItemsTest, FetchingFilesReplacesTheFileList) {
  // Starts with one finished file, so that the second list can be seen to take its place.
  auto files = std::dynamic_pointer_cast<FilesItem>(item(
      R"(<mix_data id="f">{"type":"file","fieldMap":[{"id":"1","type":"application/pdf","state":"completed"}]}</mix_data>)"));
  ASSERT_TRUE(files);
  ASSERT_EQ(files->files.size(), 1u);
  EXPECT_EQ(files->files[0].type, "PDF");
  EXPECT_EQ(files->files[0].uploadStatus, DCFileTransferStatus::done);
  files->fetchFilesInfo(json::array({json{{"id", "2"}, {"type", "text/x-unknown"}},
                                     json{{"id", "3"}}}));
  // Two files, not three: the earlier one is gone.
  ASSERT_EQ(files->files.size(), 2u);
  EXPECT_EQ(files->files[0].id, "2");
  // A content type without a short name is kept as it came, and a missing one gives an empty text.
  EXPECT_EQ(files->files[0].type, "text/x-unknown");
  EXPECT_EQ(files->files[0].downloadStatus, DCFileTransferStatus::notStarted);
  EXPECT_EQ(files->files[1].type, "");
  // A list entry that is not a map is refused.
  EXPECT_THROW(files->fetchFilesInfo(json::array({1})), CardContentError);
}

TEST_F(CardContentItemsTest, AttributeCarrierReads) {
  DCDifferedAttrBasis carrier("el");
  carrier.putAttrKeyValue("empty", "");
  carrier.putAttrKeyValue("url", "${link.url}");
  carrier.putAttrKeyValue("size", "12px");
  carrier.putAttrKeyValue("width", "10");
  carrier.putAttrKeyValue("none", std::nullopt);
  // This second set holds the values that replace the carrier's own under difference key 2.
  DCAttrEventBasic set("set");
  set.putAttrKeyValue("width", "20");
  carrier.addDifferBasic(2, set);
  DCContentMap contents;
  // The url item has no selectors, so it exists but cannot supply a url.
  contents["link"] = std::make_shared<UrlItem>("link");
  // An attribute present but empty counts as missing and gives the default.
  EXPECT_EQ(carrier.getStringAttr("empty", "dflt", contents), "dflt");
  // The placeholder finds its item but no value in it. The result is then empty and not the
  // default.
  EXPECT_EQ(carrier.getStringAttr("url", "dflt", contents), "");
  // "12px" is not a whole number and reads as 0; the default 5 is for an absent attribute, as the
  // next check shows.
  EXPECT_EQ(carrier.getIntAttrWithDefault("size", 1, 5, contents), 0);
  EXPECT_EQ(carrier.getIntAttrWithDefault("absent", 1, 5, contents), 5);
  // Key 2 has its own width of 20. Key 1 has no set, so the carrier's own 10 is used.
  EXPECT_EQ(carrier.getRawAttrWithDiffkey("width", 2), "20");
  EXPECT_EQ(carrier.getRawAttrWithDiffkey("width", 1), "10");
  // An attribute stored without a value reads back as none.
  EXPECT_EQ(carrier.getRawAttr("none"), std::nullopt);
  EXPECT_TRUE(carrier.getBooleanAttr("absent", 1, true, contents));
  EXPECT_EQ(DCEventForward::create(""), nullptr);
  EXPECT_EQ(DCEventForward::create(std::nullopt), nullptr);
  carrier.stateMap()["normal"].attrs["color"] = "#111111";
  carrier.stateMap()["highlight"].attrs["title"] = "T";
  // The highlight state has no colour, so the one of the normal state is used.
  EXPECT_EQ(carrier.getPropertyStateRawAttr("highlight", "color", 1, "d"), "#111111");
  // Neither "disabled" nor "normal" has a title, so the default is returned; the title of the
  // highlight state is not borrowed.
  EXPECT_EQ(carrier.getPropertyStateRawAttr("disabled", "title", 1, "d"), "d");
}

}  // namespace
