/*
 * Checks the adapter that turns a card's business data into a message, chat info and personal
 * contents, and that fills the logic object passed beside it with content objects. For the fixture
 * tests, adapted() runs the adapter on a JSON file and joins the results into one text, which
 * expectFixture() compares with a stored file. The other tests change or build the parameters in
 * place and look for single fragments. The interface language is a shared hook, so the test class
 * saves it and puts it back afterwards.
 */
#include "app/im/cards/dynamic_card_data_adapter.h"

#include <QFile>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/l10n/s.h"

namespace {

// Content objects as text: one line per item, children indented.
void dumpItems(const std::vector<DCContentPtr>& items, int depth, std::string& out) {
  for (const auto& item : items) {
    // An item without a key prints as "?", so it still shows up in the comparison.
    out += std::string(depth * 2, ' ') + item->key.value_or("?");
    // Arrays are tested first and a custom item is told apart inside that branch, so its children
    // are printed too and only the suffix differs.
    if (auto* array = dynamic_cast<ArrayItem*>(item.get())) {
      out += dynamic_cast<CustomItem*>(item.get()) ? " (custom)\n" : " (array)\n";
      dumpItems(array->items, depth + 1, out);
    } else if (auto* biz = dynamic_cast<BizDataItem*>(item.get())) {
      out += " biz " + biz->content.value_or("") + "\n";
    } else {
      out += " = " + item->getValue() + "\n";
    }
  }
}

class DynamicCardDataAdapterTest : public CardTest {
 protected:
  // Starts each test without a gateway address inherited from the shell that runs it.
  DynamicCardDataAdapterTest() { qunsetenv("VELACORD_IM_GATEWAY_URL"); }
  // adapted() leaves its own language function in the shared hook, so without this the next test
  // would run in whatever language was set last.
  ~DynamicCardDataAdapterTest() override { cardUiIsEnglish() = previousLanguage; }

  // What the adapter wrote, as one text: message, chat info, contents.
  std::string adapted(const std::string& name, bool english = false) {
    // The flag is captured by value because the stored function outlives this call.
    cardUiIsEnglish() = [english] { return english; };
    const json params = json::parse(fixture("adapter/" + name + ".json"));
    // A fresh logic object keeps the content objects of an earlier call out of this text.
    logic = DynamicCardLogic{};
    const json out = DynamicCardDataAdapter::buildAdapterData(params, logic);
    std::string text =
        out.value("msg", std::string("<no msg>")) + "\n" + out["chat_info"].dump() + "\n";
    if (out.contains("dynamic_content") &&
        out["dynamic_content"].contains("personal_msg_content")) {
      text += out["dynamic_content"]["personal_msg_content"].get<std::string>() + "\n";
    }
    if (logic.contentsImpl) dumpItems(*logic.contentsImpl, 0, text);
    return text;
  }
  void expectFixture(const std::string& name, bool english = false) {
    // The name msg_filter in English reads msg_filter.en.expected; otherwise it reads
    // msg_filter.expected.
    const std::string expectedName = name + (english ? ".en" : "") + ".expected";
    const std::string got = adapted(name, english);
    // The presence of the variable is enough, whatever its value. The file object is destroyed at
    // the end of this block, which closes the file before the comparison below needs it.
    if (std::getenv("VELACORD_WRITE_ADAPTER_EXPECTED")) {
      QFile file(
          QString::fromStdString(std::string(VELACORD_TEST_DATA) + "/adapter/" + expectedName));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::fromStdString(got));
    }
    EXPECT_EQ(got, fixture("adapter/" + expectedName)) << name;
  }

  DynamicCardLogic logic;
  // The initializer copies the hook while the object is constructed, before a test body can
  // replace it.
  std::function<bool()> previousLanguage = cardUiIsEnglish();
};

TEST_F(DynamicCardDataAdapterTest, EachBusinessTypeGivesItsExactContents) {
  for (const char* name : {"msg_filter", "assistant_tips", "meeting_reminder", "namecard",
                           "quick_button", "quick_button_menu", "chat_ceiling_panel"}) {
    expectFixture(name);
  }
  expectFixture("msg_filter", true);
  expectFixture("namecard", true);
}

TEST_F(DynamicCardDataAdapterTest, MessageOnlyFromAnEngineReference) {
  // The message is rewritten when the root is engines and its first child is an engine with a
  // type. A layout before the engine, another root or a missing t attribute each leave the old
  // message in place.
  const std::vector<std::pair<std::string, bool>> templates = {
      {R"(<engines><engine n="a" v="1" t="x"/></engines>)", true},
      {R"(<engines><layout/><engine n="a" v="1" t="x"/></engines>)", false},
      {R"(<template><engine n="a" v="1" t="x"/></template>)", false},
      {R"(<engines><engine n="a" v="1"/></engines>)", false},
  };
  for (const auto& [xml, built] : templates) {
    json params{{"business_type", 1}, {"template", xml}, {"msg", "old"}};
    const json out = DynamicCardDataAdapter::buildAdapterData(params, logic);
    EXPECT_EQ(
        out["msg"],
        built ? R"(<msg><text><engines><engine n="a" v="1" t="x"/></engines></text></msg>)" : "old")
        << xml;
    // Without business data the chat defaults to id 0 and type 1, and no dynamic contents are
    // added.
    EXPECT_EQ(out["chat_info"], (json{{"chat_id", 0}, {"chat_type", 1}}));
    EXPECT_FALSE(out.contains("dynamic_content"));
  }
}

TEST_F(DynamicCardDataAdapterTest, MeetingCountsAndRobotsAtTheirBounds) {
  // The calendar entry is JSON held as text inside the business data, hence the dump() when it is
  // replaced.
  auto reminder = [&](const std::string& count, int64_t bzType) {
    json params = json::parse(fixture("adapter/meeting_reminder.json"));
    params["business_data"]["confCount"] = count;
    params["business_data"]["vcengine_strong_remind_calendar"] =
        json{{"subject", ""}, {"bz_type", bzType}}.dump();
    return DynamicCardDataAdapter::buildAdapterData(
               params, logic)["dynamic_content"]["personal_msg_content"]
        .get<std::string>();
  };
  const std::string one = reminder("1", 0);
  EXPECT_NE(one.find(R"(<text id="unread_dot_install" c="0"/>)"), std::string::npos);
  EXPECT_NE(one.find(R"(<text id="unread_count" c="1"/>)"), std::string::npos);
  EXPECT_NE(one.find(R"(<text id="unread_count_tips" c=""/>)"), std::string::npos);
  EXPECT_NE(one.find(R"(<text id="btn_close_install" c="0"/>)"), std::string::npos);
  EXPECT_EQ(one.find("mix_data"), std::string::npos);
  // 99 is still written out as a plain number.
  EXPECT_NE(reminder("99", 1).find(R"(<text id="unread_count" c="99"/>)"), std::string::npos);
  // The whole count must be a number: "3x" is refused and not read as 3.
  EXPECT_THROW(reminder("3x", 0), CardContentError);

  // The location follows its label directly, "--" standing for none.
  auto located = [&](const std::string& location) {
    json params = json::parse(fixture("adapter/meeting_reminder.json"));
    params["business_data"]["vcengine_strong_remind_calendar"] =
        json{{"subject", "s"}, {"location", location}, {"bz_type", 0}}.dump();
    return DynamicCardDataAdapter::buildAdapterData(
               params, logic)["dynamic_content"]["personal_msg_content"]
        .get<std::string>();
  };
  const std::string label = S().voip_conf_location();
  EXPECT_NE(located("Room 5").find(R"(<text id="detail_location" c=")" + label + R"(Room 5"/>)"),
            std::string::npos)
      << located("Room 5");
  EXPECT_NE(located("").find(R"(<text id="detail_location" c=")" + label + R"(--"/>)"),
            std::string::npos);

  auto robot = [&](const std::string& chatId) {
    json params = json::parse(fixture("adapter/namecard.json"));
    params["business_data"]["chatId"] = chatId;
    return DynamicCardDataAdapter::buildAdapterData(
               params, logic)["dynamic_content"]["personal_msg_content"]
               .get<std::string>()
               .find("showRobotLabel") != std::string::npos;
  };
  // The range runs from 4100000000 to 4109999999, both ends included, and the neighbours on each
  // side get no label. These ids exceed 2147483647, so a signed 32-bit integer cannot hold them.
  EXPECT_TRUE(robot("4100000000"));
  EXPECT_TRUE(robot("4109999999"));
  EXPECT_FALSE(robot("4110000000"));
  EXPECT_FALSE(robot("4099999999"));
}

TEST_F(DynamicCardDataAdapterTest, QuickButtonsKeepTheTwentyLowestAndReportTheirClicks) {
  json buttons = json::array();
  json visible = json::array();
  for (int i = 0; i < 25; ++i) {
    buttons.push_back(json{{"type", "custom"},
                           {"buttonId", i},
                           {"buttonType", json{{"type", "text"}, {"content", "view"}}}});
    // Orders fall as ids rise: button 0 has order 100 and button 24 has order 76. The twenty
    // lowest, 76 to 95, therefore belong to buttons 24 down to 5.
    visible.push_back(json{{"app_agent_id", 9}, {"button_id", i}, {"order", 100 - i}});
  }
  json params{
      {"business_type", 4},
      {"business_data",
       json{{"group_id", 1},
            {"custom_menus", json{{"visible_menus", visible}}},
            {"robot_list", json::array({json{{"robot_id", 5},
                                             {"app_agent_id", 9},
                                             {"menus", json{{"quickButtons", buttons}}}}})}}}};
  DynamicCardDataAdapter::buildAdapterData(params, logic);
  ASSERT_TRUE(logic.contentsImpl);
  auto list = std::dynamic_pointer_cast<ArrayItem>(logic.contentsImpl->front());
  ASSERT_EQ(list->items.size(), 20u);
  // The lowest order is the last button given.
  EXPECT_EQ(list->items.front()->key, "24");
  EXPECT_EQ(list->items.back()->key, "5");

  // A click on the fourth button shown reports that button.
  DynamicFrameworkReportUtil::instance().triggerDFReportCallback("quickButtonFlexbox_3");
  clock.flush();
  bool reported = false;
  // Other messages may have been sent as well, so one message must carry both the chat and the
  // button. The group id, given as the number 1, is reported as the string "1".
  for (const auto& m : host.sentMessages()) {
    reported = reported || (m.params && m.params->find("\"chatid\":\"1\"") != std::string::npos &&
                            m.params->find("\"buttonId\":21") != std::string::npos);
  }
  EXPECT_TRUE(reported);
}

TEST_F(DynamicCardDataAdapterTest, MissingRequiredFieldsFailThePreparation) {
  // The entries range from absent fields and button data that is not JSON to an array where an
  // object belongs and an unclosed template. The kind of exception is left open, since the faults
  // differ in nature.
  const std::vector<json> broken = {
      json{{"business_type", 1}, {"business_data", json{{"tipId", "x"}}}},
      json{{"business_type", 3}, {"business_data", json{{"scene", 1}}}},
      json{{"business_type", 4}, {"business_data", json{{"robot_list", json::array()}}}},
      json{{"business_type", 5}, {"business_data", json{{"buttons", "not json"}}}},
      json{{"business_type", 0}, {"business_data", json::array({1})}},
      json{{"business_type", 1}, {"template", "<engines"}},
  };
  for (const auto& params : broken) {
    EXPECT_ANY_THROW(DynamicCardDataAdapter::buildAdapterData(params, logic)) << params.dump();
  }
}

}  // namespace
