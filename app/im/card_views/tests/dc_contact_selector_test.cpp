#include "app/im/card_views/dc_contact_selector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <cstdlib>

#include "app/im/card_views/ellipsis_wrap.h"
#include "app/im/card_views/tests/one_element_card.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_input_looks.h"
#include "app/services/json_params.h"
#include "app/shell/controls/round_head_view.h"
#include "app/shell/controls/top_conversation.h"
#include "platform/engine/testing/window_events.h"

namespace {

using json = nlohmann::ordered_json;

std::string answerOf(const std::vector<json>& contacts) {
  json out = json::object();
  out["contacts"] = json(contacts);
  return out.dump();
}

json person(const std::string& uid, const std::string& name) {
  return {{"type", "person"}, {"uid", uid}, {"name", name}, {"avatarMD5", "m" + uid}};
}

class DCContactSelectorTest : public OneElementCardTest {
 protected:
  DCContactSelectorTest() {
    host.answerHostEvent("dc_action", [this](const Front2NAMessage& m) {
      const json request = json::parse(*m.params);
      if (request["action"] == "show_contact_selector") return Value(answer);
      if (request["action"] == "query_selected_result") {
        queried.push_back(request["action_data"]);
        return Value(std::string("RESULT"));
      }
      return Value();
    });
    host.answerHostEvent("get_user_msg", [this](const Front2NAMessage& m) {
      const std::string id = json::parse(*m.params)["person"][0]["id"];
      asked.push_back("person " + id);
      if (id == "42") return Value(std::string(R"([{"name":"Ann","md5":"a1b2.jpg"}])"));
      if (id == "43")
        return Value(std::string(R"([{"name":"Bo","md5":"","headPath":"/p/q/c3d4"}])"));
      return Value(std::string("[]"));
    });
    host.answerHostEvent("get_user_msg_by_user_id", [this](const Front2NAMessage&) {
      asked.push_back("users");
      // The list of records itself, not its JSON text.
      return toEncodable(
          json::parse(R"([{"imid":77,"displayName":"Cy","head":"/h/k9.png"},)"
                      R"({"imid":78,"displayName":"","name":"","phone":"13800"},7])"));
    });
    host.answerHostEvent("get_group_info", [this](const Front2NAMessage& m) {
      asked.push_back("group " + json::parse(*m.params)["gids"][0].get<std::string>());
      return Value(std::string(R"([{"name":"Team","md5":"g5"}])"));
    });
  }
  ~DCContactSelectorTest() override { card.setRoot(nullptr); }
  void show(const std::string& attrs, const std::string& contents = "",
            const std::string& version = "1") {
    showCard("<contacts_selector id=\"s\" " + attrs + "/>", contents, version);
    card.show();
    settle();
    selector = element<DCContactSelector>();
    ASSERT_TRUE(selector);
  }
  QWidget* field() {
    for (auto* w : card.findChildren<QWidget*>("contacts_selector_field"))
      if (w->isVisible()) return w;
    return nullptr;
  }
  void tap() {
    QWidget* f = field();
    ASSERT_TRUE(f);
    window_events::Pointer pointer(card);
    pointer.click(*f, QPointF(20, 10));
    settle();
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& c : *selector->contacts) out.push_back(c->getValue());
    return out;
  }
  size_t reports() {
    size_t n = 0;
    for (const auto& m : host.sentMessages("local_report_others"))
      if (m.params && m.params->find("contacts_selector:s") != std::string::npos) ++n;
    return n;
  }

  std::string answer;
  std::vector<json> queried;
  std::vector<std::string> asked;
  std::shared_ptr<DCContactSelector> selector;
};

TEST_F(DCContactSelectorTest, TheHostsAnswerBecomesTheListTheDraftAndTheReport) {
  show("");
  EXPECT_TRUE(selector->contacts->empty());
  answer = answerOf({person("11", "Ann"),
                     {{"type", "topic"}, {"uid", "20"}, {"name", "Team"}},
                     {{"type", "bot"}, {"uid", "30"}, {"name", "Bot"}},
                     {{"uid", 5}}});
  tap();
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Team"}));
  ASSERT_TRUE(dynamic_cast<const GroupItem*>(selector->contacts->at(1).get()))
      << "a topic is a group";
  EXPECT_EQ(reports(), 1u);
  EXPECT_EQ((*draft())["selected_string"], answer);
  // The plain selector got no js params and the persons it had (none yet).
  const auto requests = actionData("show_contact_selector");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].contains("js_params"));
  EXPECT_EQ(requests[0]["selected_contacts"], json::array());

  // A rebuild shows the pick again from the draft.
  selector->contacts->clear();
  rebuild();
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Team"}));

  // The next tap sends the chosen persons only; an empty answer empties the
  // list, reports nothing and still saves the draft.
  answer = answerOf({});
  tap();
  EXPECT_EQ(actionData("show_contact_selector").back()["selected_contacts"], json::array({11}));
  EXPECT_TRUE(selector->contacts->empty());
  EXPECT_EQ(reports(), 1u);
  EXPECT_EQ((*draft())["selected_string"], answer);
}

// Inside a list's cells the host's selector and the report name the
// element by its own id; only the draft is kept per cell.
TEST_F(DCContactSelectorTest, ACellsSelectorIsNamedByTheElementsId) {
  showCard(
      R"(<list_view id="s" content="${rows.content}"><flexbox id="row" direction="column">)"
      R"(<item id="i_c" view="c"/></flexbox></list_view><contacts_selector id="c"/>)",
      R"(<array id="rows"><custom><text id="cell_id" c="row"/><text id="name" c="Ann"/></custom>)"
      R"(<custom><text id="cell_id" c="row"/><text id="name" c="Bo"/></custom></array>)");
  card.show();
  settle();
  answer = answerOf({person("11", "Ann")});
  tap();
  const auto requests = actionData("show_contact_selector");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["selector_id"], "c");
  EXPECT_EQ(selectionReports("contacts_selector:"),
            std::vector<std::string>{"contacts_selector:c"});
  const auto kept = DynamicEngineLogic::getInstance().queryInputDraft("card-1", "c_0", false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(json::parse(*kept)["selected_string"], answer);
}

TEST_F(DCContactSelectorTest, UnreadableAnswersLeaveTheListAsItWas) {
  show("");
  selector->parseJsChooseResultToCharacterItem(answerOf({person("11", "Ann")}));
  for (const std::string bad : {std::string("not json"), std::string(R"({"contacts":{}})"),
                                answerOf({{{"type", "person"}, {"uid", "12"}}}),
                                answerOf({{{"type", "group"}, {"uid", "1x"}, {"name", "G"}}}),
                                answerOf({{{"type", "person"}, {"uid", 12}, {"name", "N"}}})}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(selector->parseJsChooseResultToCharacterItem(bad), std::exception);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
  }
  // A tap whose answer does not read fails the tap: the list, the draft and
  // the reports stay, and the engine's report gets the failure.
  uncaught.clear();
  answer = "not json";
  tap();
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
  EXPECT_FALSE(draft());
  EXPECT_EQ(reports(), 0u);
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("parse"), std::string::npos) << uncaught[0];
  uncaught.clear();
  // "" is the id 0.
  selector->parseJsChooseResultToCharacterItem(answerOf({person("", "Nobody")}));
  EXPECT_EQ(static_cast<const CharacterItem&>(*selector->contacts->at(0)).cid, 0);
  // A picked contact is built from its values: its key and raw text are empty texts.
  EXPECT_EQ(selector->contacts->at(0)->key, std::optional<std::string>(""));
  EXPECT_EQ(static_cast<const CharacterItem&>(*selector->contacts->at(0)).rawText, "");
  // No text from the host: nothing changes, no draft.
  selector->onPicked(std::nullopt);
  EXPECT_EQ(names(), (std::vector<std::string>{"Nobody"}));
  EXPECT_FALSE(draft());
}

// A draft that does not read fails its restoring as the choose result's own
// parse does, with the list left as it was; a record without a choose result
// and an empty record restore nothing.
TEST_F(DCContactSelectorTest, ADraftThatDoesNotReadFailsItsRestoring) {
  show("");
  selector->parseJsChooseResultToCharacterItem(answerOf({person("11", "Ann")}));
  for (const std::string bad :
       {std::string("not json"), std::string("[1]"), std::string(R"({"selected_string":3})"),
        json{{"selected_string", R"({"contacts":{}})"}}.dump()}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(selector->onRestoreDraft(bad), std::exception);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
  }
  for (const std::string nothing : {std::string("{}"), std::string(R"({"other":1})")}) {
    EXPECT_NO_THROW(selector->onRestoreDraft(nothing)) << nothing;
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
  }
}

TEST_F(DCContactSelectorTest, TheSubmittedValueFollowsTheEngineVersion) {
  struct Case {
    const char* version;
    std::vector<json> contacts;
    std::string value;
    std::optional<std::string> convert;
  };
  const std::vector<json> three{person("11", "A"),
                                person("0", "Zero"),
                                person("12", "B"),
                                {{"type", "group"}, {"uid", "9"}, {"name", "G"}}};
  const Case cases[] = {
      {"6", three, "11,12", "imid2userid"},
      {"6", {json{{"type", "group"}, {"uid", "9"}, {"name", "G"}}}, "", "imid2userid"},
      {"x", three, "11,12", "imid2userid"},
      {"7", three, answerOf(three), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("version ") + c.version);
    reset();
    show(R"(placeholder="Who")", "", c.version);
    answer = answerOf(c.contacts);
    tap();
    const auto input = selector->getUserInput();
    ASSERT_TRUE(input);
    ASSERT_EQ(input->size(), 1u);
    EXPECT_EQ(input->at(0).name, "s");
    EXPECT_EQ(input->at(0).value, c.value);
    EXPECT_EQ(input->at(0).convertFunc, c.convert);
    EXPECT_EQ(input->at(0).placeholder, "Who");
  }
  // Version 7 before any choice submits an empty result.
  reset();
  show("", "", "7");
  EXPECT_EQ(selector->getUserInput()->at(0).value, "");
}

TEST_F(DCContactSelectorTest, AFetchTheHostFailsLeavesTheFieldAsItStarted) {
  // Both the build's look-up and the field's own fetch fail; each reaches the
  // engine's report and the field keeps its hint.
  host.failHostEvent("get_user_msg", "offline");
  show(R"(data="${preset.content}")",
       R"(<biz_data id="preset">{"selectedImids":["42"]}</biz_data>)");
  EXPECT_TRUE(selector->contacts->empty());
  ASSERT_EQ(uncaught.size(), 2u);
  for (const std::string& failure : uncaught)
    EXPECT_NE(failure.find("offline"), std::string::npos) << failure;
  uncaught.clear();
}

// Empty js data cannot go back to the host: the tap fails and nothing is asked.
TEST_F(DCContactSelectorTest, EmptyJsDataFailsTheTap) {
  show(R"(data="${preset.content}")", R"(<biz_data id="preset"></biz_data>)");
  EXPECT_TRUE(selector->jsDataMode);
  uncaught.clear();
  answer = answerOf({person("42", "Ann")});
  tap();
  EXPECT_TRUE(actionData("show_contact_selector").empty());
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_TRUE(selector->contacts->empty());
  uncaught.clear();
}

TEST_F(DCContactSelectorTest, PresetIdsAreResolvedThroughTheHost) {
  show(R"(data="${preset.content}")",
       R"(<biz_data id="preset">{"selectedImids":["","x","42",42,"43"],"selectedUserids":["u1"],)"
       R"("selectedGroupids":["7"],"other":1}</biz_data>)");
  EXPECT_EQ(asked, (std::vector<std::string>{"person 42", "person 43", "group 7"}))
      << "users only when no person came from the ids";
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Bo", "Team"}));
  EXPECT_EQ(selector->contacts->at(0)->getMd5(), "a1b2");
  EXPECT_EQ(selector->contacts->at(1)->getMd5(), "c3d4");
  ASSERT_FALSE(queried.empty());
  EXPECT_EQ(queried.back(), json::parse(R"({"1":[42,43],"2":[7]})"));
  EXPECT_EQ(selector->selectResult, "RESULT");
  EXPECT_EQ(selector->getUserInput()->at(0).value, "42,43");
  EXPECT_TRUE(selector->isRemoveInputDraft(1, logic.engine->wholeContent));

  // The js-data tap hands the host its data with the choice written in.
  answer = answerOf({person("42", "Ann")});
  tap();
  const auto requests = actionData("show_contact_selector");
  ASSERT_EQ(requests.size(), 1u);
  // The js data goes back as text, as the card carried it.
  ASSERT_TRUE(requests[0]["js_params"].is_string()) << requests[0].dump();
  EXPECT_EQ(
      requests[0]["js_params"],
      R"({"selectedImids":[42,43],"selectedUserids":["u1"],"selectedGroupids":[7],"other":1})");
  EXPECT_FALSE(requests[0].contains("selected_contacts"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
  // The answer is logged as it arrives.
  bool logged = false;
  for (const auto& m : host.sentMessages("log_event"))
    if (m.params && json::parse(*m.params).value("msg", "").find("contactSelectorTap:" + answer) !=
                        std::string::npos)
      logged = true;
  EXPECT_TRUE(logged) << "contactSelectorTap: with the answer";

  // No person from the ids: the user ids are resolved.
  reset();
  asked.clear();
  show(R"(data="${preset.content}")",
       R"(<biz_data id="preset">{"selectedImids":["5"],"selectedUserids":["u1"]}</biz_data>)");
  EXPECT_EQ(asked, (std::vector<std::string>{"person 5", "users"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"Cy", "13800"}));
  EXPECT_EQ(selector->contacts->at(0)->getMd5(), "k9");

  // Unreadable js data leaves the list; it cannot open the selector.
  reset();
  show(R"(data="${preset.content}")", R"(<biz_data id="preset">[1</biz_data>)");
  EXPECT_TRUE(selector->contacts->empty());
  const size_t asks = actionData("show_contact_selector").size();
  tap();
  EXPECT_EQ(actionData("show_contact_selector").size(), asks);
}

TEST(DCContactSelectorAvatarTest, CountsOnTheIcon) {
  EXPECT_EQ(DCContactSelector::selectedCountText(0), "");
  EXPECT_EQ(DCContactSelector::selectedCountText(2), "2");
  EXPECT_EQ(DCContactSelector::selectedCountText(99), "99");
  EXPECT_EQ(DCContactSelector::selectedCountText(150), "99+");
}

TEST(DCContactSelectorAvatarTest, AvatarKeys) {
  struct Case {
    const char* value;
    const char* md5Key;
    const char* headKey;
  };
  for (const auto& c :
       {Case{"", "", ""}, Case{"a1b2.jpg", "a1b2", "a1b2"}, Case{"/p/q/a1b2", "a1b2", "a1b2"},
        Case{"/p/q/a1b2.jpg", "/p/q/a1b2", "a1b2"}, Case{"/p.d/a1b2", "/p", "a1b2"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DCContactSelector::avatarKeyOfMd5(c.value), c.md5Key);
    EXPECT_EQ(DCContactSelector::avatarKeyOfHead(c.value), c.headKey);
  }
}

TEST_F(DCContactSelectorTest, TheOldFieldJoinsTheNamesWithACount) {
  show(R"(placeholder="Choose people")");
  ASSERT_TRUE(field());
  const QImage empty = field()->grab().toImage();
  answer = answerOf({person("1", "Ann"), person("2", "Bo")});
  tap();
  EXPECT_NE(field()->grab().toImage(), empty) << "the names and the count are drawn";
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Bo"}));
  // A pick that empties the list shows the placeholder again.
  answer = answerOf({});
  tap();
  EXPECT_EQ(field()->grab().toImage(), empty);

  // A disabled field ignores taps.
  reset();
  show(R"(state="disabled")");
  answer = answerOf({person("1", "Ann")});
  const size_t asks = actionData("show_contact_selector").size();
  tap();
  EXPECT_EQ(actionData("show_contact_selector").size(), asks);
}

// The old field's text takes all the width from 12 after the left edge to
// the icon block (16 and 12 at the right): a text just that wide is drawn
// whole, not cut.
TEST_F(DCContactSelectorTest, TheOldFieldsTextTakesAllTheWidthUpToTheIcon) {
  const QString text = QStringLiteral("MMMMMMMMMMMMMMMM");
  show("placeholder=\"" + text.toStdString() + "\"");
  ASSERT_TRUE(field());
  const QFont font = dc_input::fontOfSize(14);
  const double advance = QFontMetricsF(font).horizontalAdvance(text);
  // The field as wide as the text, the two spaces and the icon, 1 px to spare.
  const int wanted = static_cast<int>(std::ceil(advance)) + 12 + 1 + 16 + 12;
  card.resize(card.width() + wanted - field()->width(), card.height());
  settle();
  ASSERT_EQ(field()->width(), wanted);
  const QImage drawn = field()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  QImage whole(drawn.size(), QImage::Format_ARGB32);
  whole.fill(Qt::white);
  {
    QPainter p(&whole);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.setPen(QColor(0xC8, 0xC9, 0xCC));
    p.drawText(QRectF(12, 0, advance + 1, drawn.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
  }
  const int iconLeft = wanted - 12 - 16;
  for (int y = 4; y < drawn.height() - 4; ++y)
    for (int x = 12; x < iconLeft; ++x)
      ASSERT_EQ(drawn.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
}

TEST_F(DCContactSelectorTest, TheNewFieldShowsChipsAndTheTotalOnlyWhenSomeAreHidden) {
  show(R"(ui_style="1" placeholder="Choose people")");
  auto* hint = card.findChild<QLabel*>("contacts_hint");
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->text(), "Choose people");
  const std::vector<json> few{person("1", "Ann"),
                              {{"type", "group"}, {"uid", "2"}, {"name", "Team"}}};
  answer = answerOf(few);
  tap();
  // Chips are no QObject classes of their own: found by name, then cast.
  std::vector<ContactChip*> chips;
  for (auto* w : field()->findChildren<QWidget*>("contact_chip"))
    if (auto* chip = dynamic_cast<ContactChip*>(w)) chips.push_back(chip);
  ASSERT_EQ(chips.size(), 2u);
  EXPECT_EQ(chips[0]->avatar()->conversation().chatType, 1);
  EXPECT_EQ(chips[1]->avatar()->conversation().chatType, 2);
  EXPECT_EQ(chips[0]->avatar()->conversation().md5, "m1.jpg");
  EXPECT_EQ(chips[1]->avatar()->conversation().md5, "") << "no avatar key, no head";
  auto* total = card.findChild<QLabel*>("contacts_total");
  ASSERT_TRUE(total);
  EXPECT_FALSE(total->isVisible()) << "all chips fit";

  std::vector<json> many;
  for (int i = 1; i <= 30; ++i)
    many.push_back(person(std::to_string(i), "Colleague " + std::to_string(i)));
  answer = answerOf(many);
  tap();
  total = card.findChild<QLabel*>("contacts_total");
  ASSERT_TRUE(total);
  EXPECT_TRUE(total->isVisible());
  EXPECT_EQ(total->text(), "共30人");
  QWidget* f = field();
  EXPECT_LE(f->height(), 100) << "grown up to its limit";
  EXPECT_GT(f->height(), 36 + 24);
  // A chip given its own width shows its whole name.
  for (auto* w : field()->findChildren<QWidget*>("contact_chip")) {
    auto* chip = dynamic_cast<ContactChip*>(w);
    if (chip->isVisible() && chip->width() == chip->sizeHint().width())
      EXPECT_TRUE(chip->shownName().startsWith("Colleague ")) << chip->shownName().toStdString();
  }
  if (const char* pictures = std::getenv("VELACORD_TEST_PICTURES"))
    card.grab().save(QString("%1/contacts_new_test.png").arg(pictures));
}

// A name whose chip is `least` to `most` wide.
std::string nameOfChipWidth(int least, int most) {
  std::string name = "Colleague ";
  for (;;) {
    auto record = std::make_shared<TopConversation>();
    record->displayName = name;
    const int width = ContactChip(record).sizeHint().width();
    if (width >= least && width <= most) return name;
    if (width > most) return "";
    name += width + 8 <= least ? "x" : "i";
  }
}

// The field is as high as its chips' layout within the 90 its limit leaves
// them, plus 5 above and below, at least 36: a single row is a box of no
// height, the collapsed total after it adds a row's height only when it
// measured 24, and a row the limit cannot take hides its chips behind the total.
TEST_F(DCContactSelectorTest, TheNewFieldIsAsHighAsItsChipsLayOut) {
  // 400 wide, the chips get 376: wide chips one to a row, the narrow two
  // filling one row with no room for the total after them.
  const std::string wide = nameOfChipWidth(190, 200), narrow = nameOfChipWidth(176, 184);
  ASSERT_FALSE(wide.empty());
  ASSERT_FALSE(narrow.empty());
  struct Case {
    std::string name;
    int count, height, shown;
  } cases[] = {
      {wide, 1, 36, 1},
      {wide, 2, 10 + 24 + 8 + 24, 2},
      {wide, 4, 10 + 24 + 8 + 24 + 8 + 24, 3},
      {narrow, 2, 36, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " chips " << c.name.size());
    reset();
    show(R"(ui_style="1")");
    std::vector<json> picked;
    for (int i = 1; i <= c.count; ++i) picked.push_back(person(std::to_string(i), c.name));
    answer = answerOf(picked);
    tap();
    ASSERT_TRUE(field());
    EXPECT_EQ(field()->height(), c.height);
    int shown = 0;
    for (auto* w : field()->findChildren<QWidget*>("contact_chip")) shown += w->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, c.shown);
    bool totalShown = false;
    for (auto* total : field()->findChildren<QLabel*>("contacts_total"))
      totalShown = totalShown || total->isVisible();
    EXPECT_EQ(totalShown, c.shown < c.count);
  }
}

TEST_F(DCContactSelectorTest, TheNewFieldCutsALongPlaceholderWithAnEllipsis) {
  std::string placeholder;
  for (int i = 0; i < 40; ++i) placeholder += "Choose the people ";
  show(R"(ui_style="1" placeholder=")" + placeholder + "\"");
  auto* hint = card.findChild<QLabel*>("contacts_hint");
  ASSERT_TRUE(hint);
  EXPECT_TRUE(hint->text().endsWith(QChar(0x2026))) << hint->text().toStdString();
  EXPECT_TRUE(hint->text().startsWith("Choose the people"));
  EXPECT_LE(QFontMetricsF(hint->font()).horizontalAdvance(hint->text()), hint->width());
}

// The field is one control: a press and its release on it are its tap, and
// the card behind, with a click event of its own, sees neither. A press and
// a release of which only one is on the field is no tap of the field; a
// disabled field's tap does nothing.
TEST_F(DCContactSelectorTest, AClickOnTheFieldIsItsTapAndNoneOfTheCards) {
  events = R"(<local_event id="rootev" action="noop"/>)";
  rootAttrs = R"(click="rootev")";
  auto rootReports = [this] {
    size_t n = 0;
    for (const auto& m : host.sentMessages("local_report_others"))
      if (m.params && m.params->find("rootev") != std::string::npos) ++n;
    return n;
  };
  for (const char* style : {"0", "1"}) {
    SCOPED_TRACE(std::string("ui_style ") + style);
    reset();
    // The root's own ground below the field.
    showCard(std::string("<contacts_selector id=\"s\" ui_style=\"") + style + "\"/>", "", "1",
             R"(margin_bottom="60")");
    card.show();
    settle();
    selector = element<DCContactSelector>();
    answer = answerOf({person("1", "Ann")});
    QWidget* f = field();
    ASSERT_TRUE(f);
    window_events::Pointer pointer(card);
    // The card's own ground below the field.
    const QPointF ground(200, f->mapTo(&card, QPoint(0, f->height())).y() + 30);
    ASSERT_LT(ground.y(), card.height());
    const size_t asks = actionData("show_contact_selector").size();
    pointer.press(*f, QPointF(20, 10));
    pointer.release(card, ground);
    pointer.press(card, ground);
    pointer.release(*f, QPointF(20, 10));
    settle();
    EXPECT_EQ(actionData("show_contact_selector").size(), asks);
    EXPECT_TRUE(selector->contacts->empty());
    const size_t rootBefore = rootReports();

    pointer.click(*field(), QPointF(20, 10));
    settle();
    EXPECT_EQ(actionData("show_contact_selector").size(), asks + 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(rootReports(), rootBefore) << "the root's click event did not run";
    // A click on the card's own ground is the root's.
    pointer.click(card, ground);
    settle();
    EXPECT_EQ(rootReports(), rootBefore + 1);
    EXPECT_EQ(actionData("show_contact_selector").size(), asks + 1);
  }
  reset();
  show(R"(state="disabled")");
  window_events::Pointer pointer(card);
  const size_t rootBefore = rootReports();
  const size_t asks = actionData("show_contact_selector").size();
  pointer.click(*field(), QPointF(20, 10));
  settle();
  EXPECT_EQ(actionData("show_contact_selector").size(), asks);
  EXPECT_EQ(rootReports(), rootBefore) << "the disabled field's tap is its own";
}

// The field's log lines: a shown list is logged as its joined text and hint
// flag (an empty one is not), the fetched count after the list is shown.
TEST_F(DCContactSelectorTest, TheFieldLogsTheShownTextAndTheFetchedCount) {
  auto fieldLines = [this] {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("log_event")) {
      const std::string line = json::parse(*m.params).value("msg", "");
      for (const char* start : {"buildDisplayText:", "_showHint:", "fetchData:"})
        if (line.find(start) != std::string::npos) out.push_back(line.substr(line.find(start)));
    }
    return out;
  };
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(
      "card-1", "s",
      DCContactSelector::_createDraftData(answerOf({person("1", "Ann"), person("2", "")})),
      false);
  show("");
  EXPECT_EQ(fieldLines(),
            (std::vector<std::string>{"buildDisplayText:Ann,", "_showHint:false", "fetchData:2"}));
  const size_t before = fieldLines().size();
  answer = answerOf({});
  tap();
  EXPECT_EQ(fieldLines().size(), before) << "an empty list logs no text";
}

}  // namespace

namespace {

// The draft the field starts from is logged as it was read: the record, or
// null without one.
TEST_F(DCContactSelectorTest, TheDraftReadAtTheStartIsLogged) {
  auto loadLines = [this] {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("log_event")) {
      const std::string line = json::parse(*m.params).value("msg", "");
      if (line.find("loadSelected : ") != std::string::npos)
        out.push_back(line.substr(line.find("loadSelected : ")));
    }
    return out;
  };
  show("");
  EXPECT_EQ(loadLines(), std::vector<std::string>{"loadSelected : null"});
  const std::string draftText = DCContactSelector::_createDraftData(answerOf({person("1", "Ann")}));
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", draftText, false);
  host.clearSent();
  reset();
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", draftText, false);
  show("");
  EXPECT_EQ(loadLines(), std::vector<std::string>{"loadSelected : " + draftText});
}

}  // namespace
