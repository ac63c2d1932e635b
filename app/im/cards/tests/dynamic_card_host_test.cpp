// Cards shown as the IM windows build them, against the dev host's own
// handlers: its card cache ("dc_cache") and its card actions ("dc_action"),
// with the host's card messages pushed back as the host sends them.
#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_contact_selector.h"
#include "app/im/card_views/dc_time_selector.h"
#include "app/im/cards/card_app_sources.h"
#include "app/im/cards/countdown_widget.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/richtext/rich_text.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host.h"
#include "platform/engine/future.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/tests/widgets_app.h"
#include "platform/host/card_host_standin.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/session_events.h"

namespace {

using engine::testing::widgetsApp;

DCCardView* cardViewIn(QWidget* widget) {
  if (!widget) return nullptr;
  if (auto* view = dynamic_cast<DCCardView*>(widget)) return view;
  for (auto* child : widget->findChildren<QWidget*>()) {
    if (auto* view = dynamic_cast<DCCardView*>(child)) return view;
  }
  return nullptr;
}

// Where the first button of the card lies on its card view.
std::optional<QPointF> buttonCentre(DCCardView& view) {
  for (const auto& placed : view.placedViews()) {
    if (placed.node && placed.node->kind == "button") return placed.rect.center();
  }
  return std::nullopt;
}

// The placed view whose key ends with `suffix`.
const DCPlacedView* placedEndingWith(DCCardView& view, const std::string& suffix) {
  for (const auto& placed : view.placedViews()) {
    const std::string& key = placed.node->key;
    if (key.size() >= suffix.size() &&
        key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
      return &placed;
  }
  return nullptr;
}

// The text laid out inside `box`, first one first.
std::string textInside(DCCardView& view, const QRectF& box) {
  for (const auto& placed : view.placedViews())
    if (placed.text && box.contains(placed.rect)) return placed.text->plainText();
  return "";
}

// A point on the first laid-out piece that `wanted` picks.
std::optional<QPointF> pointOnPiece(DCCardView& view,
                                    const std::function<bool(const DCInlinePiece&)>& wanted) {
  for (const auto& placed : view.placedViews()) {
    if (!placed.text) continue;
    for (double y = 1; y < placed.rect.height(); y += 2) {
      for (double x = 1; x < placed.rect.width(); x += 2) {
        const auto* piece = DCRichTextLayout::pieceAt(*placed.text, placed.rect.width(), x, y);
        if (piece && wanted(*piece)) return placed.rect.topLeft() + QPointF(x + 1, y);
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

class DynamicCardHostTest : public CardTest {
 protected:
  static constexpr devhost::EngineId kEngine = 1;

  DynamicCardHostTest() {
    // The host's card messages reach the cards as the app installs it.
    installCardAppSources(front);
    devhost::HostSettings settings;
    settings.dataDir = hostData.path().toStdString();
    devHost = std::make_unique<devhost::DevHost>(settings);
    api = std::make_unique<devhost::HostApiService>(*devHost);
    session = std::make_unique<devhost::SessionEvents>(*api);
    cards = std::make_unique<devhost::CardHostStandin>(
        *api, devhost::CardHostStandin::defaultFixtureDir(),
        [this](devhost::EngineId, const NA2FrontMessage& m) {
          // The desktop channel hands the card messages to the card receiver.
          front.dynamicCardReceiver->onReceiveMsg(m);
        });
    // The engine's requests go to the dev host's handlers as they are.
    cardCurrentUser() = [] {
      return CardUser{int64_t{1001}, int64_t{7}, std::string("li.lei@corp.example")};
    };
    for (const char* event : {"dc_cache", "dc_action", "get_user_msg", "get_group_info"}) {
      host.answerHostEvent(event, [this](const Front2NAMessage& m) { return devHostAnswer(m); });
    }
  }

  Value devHostAnswer(const Front2NAMessage& m) {
    Value out;
    bool done = false;
    api->toHostMessage(kEngine, m, [&](Value result, std::optional<devhost::HostApiError> error) {
      done = true;
      EXPECT_FALSE(error) << m.event.value_or("") << ": " << (error ? error->code : "");
      out = std::move(result);
    });
    EXPECT_TRUE(done) << m.event.value_or("") << " answered at once";
    return out;
  }
  // What the dev host's cache holds under `key`, asked as a card asks.
  std::string cached(const std::string& key) {
    const Value answer = devHostAnswer(
        Front2NAMessage{"front_msg_type_custom", "dc_cache",
                        json{{"cmd", "get"}, {"type", "String"}, {"data", {{"k", key}}}}.dump()});
    const auto* text = std::get_if<std::string>(&answer);
    return text ? *text : "?";
  }
  void settle() {
    for (int i = 0; i < 8; ++i) {
      clock.flush();
      QCoreApplication::processEvents();
    }
  }
  std::vector<json> actionsNamed(const std::string& action) const {
    std::vector<json> out;
    for (const json& a : sent("dc_action"))
      if (a["action"] == action) out.push_back(a);
    return out;
  }
  static std::string fixture(const std::string& name) {
    return readFile(devhost::CardHostStandin::defaultFixtureDir() + "/" + name);
  }
  json approvalCard(json dynamicContent) const {
    return json{{"msg_unique_key", "dev-card-approval"},
                {"chat_info", json{{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 9}}},
                {"msg", fixture("approval_message.xml")},
                {"template", fixture("approval_template.xml")},
                {"dynamic_content", std::move(dynamicContent)},
                {"engine_res_path", devhost::CardHostStandin::defaultFixtureDir()}};
  }
  // The digest of a card as its change test keeps it, written here from the
  // rule: MD5 of the JSON text of the four dynamic values, template and msg.
  static std::string digestOf(const json& card) {
    const json& dc = card["dynamic_content"];
    auto field = [&](const char* k) { return dc.contains(k) ? dc[k] : json(); };
    const json whole{
        {"dynamic_content",
         {{"personal_msg_content_changed", field("personal_msg_content_changed")},
          {"dynamic_content", field("dynamic_content")},
          {"personal_msg_content", field("personal_msg_content")},
          {"dynamic_content_changed_notify", field("dynamic_content_changed_notify")}}},
        {"template", card["template"]},
        {"msg", card["msg"]}};
    return QCryptographicHash::hash(QByteArray::fromStdString(whole.dump()),
                                    QCryptographicHash::Md5)
        .toHex()
        .toStdString();
  }
  // A one-card map of the given template body (layout, views, events and
  // contents of engine `name`) with the card id tag "t1".
  json cardMap(const std::string& key, const std::string& body, json chatInfo = json(),
               const std::string& name = "t1") const {
    const std::string msg =
        "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"" + name +
        "\" v=\"1\"/></engines><tags><tag name=\"card_id\" value=\"t1\"/></tags></text></msg>";
    if (chatInfo.is_null()) chatInfo = json{{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 9}};
    return json{{"msg_unique_key", key},
                {"chat_info", std::move(chatInfo)},
                {"msg", msg},
                {"template", "<template><engine n=\"" + name + "\" v=\"1\" t=\"vcengine\">" + body +
                                 "</engine></template>"},
                {"dynamic_content", json::object()},
                {"engine_res_path", devhost::CardHostStandin::defaultFixtureDir()}};
  }
  void show(DynamicCard& card) {
    card.resize(420, 600);
    card.show();
    settle();
  }
  // Shows the card; its card view and where its first button lies on it.
  std::pair<DCCardView*, std::optional<QPointF>> showWithButton(DynamicCard& card) {
    show(card);
    EXPECT_EQ(card.shown(), DynamicCard::Shown::card);
    auto* view = cardViewIn(card.content());
    if (!view) return {nullptr, std::nullopt};
    return {view, buttonCentre(*view)};
  }

  QApplication& app = widgetsApp();
  QTemporaryDir hostData;
  Api2FrontImpl front;
  std::unique_ptr<devhost::DevHost> devHost;
  std::unique_ptr<devhost::HostApiService> api;
  std::unique_ptr<devhost::SessionEvents> session;
  std::unique_ptr<devhost::CardHostStandin> cards;
};

TEST_F(DynamicCardHostTest, TheChangeTestKeepsItsDigestInTheHostsCardCache) {
  const std::string cacheKey = "dev-card_dev-card-approval_xml_md5";
  auto& engineLogic = DynamicEngineLogic::getInstance();
  // Whether the card counts as changed, as a new card view's logic decides it.
  auto build = [&](const json& map) {
    DynamicCardLogic logic;
    auto built = engine::toFuture(logic.buildEngine(map));
    settle();
    EXPECT_NE(built.get(), nullptr);
    return engineLogic.msgXmlChanged;
  };
  const json first =
      approvalCard(json{{"personal_msg_content", "<item><text id=\"ok\" c=\"好\"/></item>"}});
  EXPECT_EQ(cached(cacheKey), "");
  EXPECT_TRUE(build(first)) << "a card first seen counts as changed";
  EXPECT_EQ(cached(cacheKey), digestOf(first));
  EXPECT_FALSE(build(first)) << "shown again in a new card view";
  const json personal =
      approvalCard(json{{"personal_msg_content", "<item><text id=\"ok\" c=\"行\"/></item>"}});
  EXPECT_TRUE(build(personal)) << "a change of the personal content alone";
  EXPECT_EQ(cached(cacheKey), digestOf(personal));
  json reminder = personal;
  reminder["business_type"] = 2;
  reminder["msg"] = fixture("approval_done_message.xml");
  EXPECT_FALSE(build(reminder)) << "a meeting reminder never counts as changed";
  EXPECT_EQ(cached(cacheKey), digestOf(personal)) << "and stores nothing";

  // A click on the shown card's button: the dev host takes the interaction,
  // then changes the card, whose new digest the host keeps.
  DynamicCard card(personal);
  const auto [view, at] = showWithButton(card);
  ASSERT_TRUE(view && at);
  const int builds = card.buildCount();
  pointer_events::click(view, *at);
  settle();
  const auto actions = sent("dc_action");
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.back()["action"], "interact_event");
  EXPECT_EQ(actions.back()["action_data"]["card_id"], "dev-card");
  EXPECT_EQ(actions.back()["action_data"]["token"], "dev-token");
  EXPECT_GT(card.buildCount(), builds);
  EXPECT_EQ(card.cardParams()["msg"], fixture("approval_done_message.xml"));
  json done = approvalCard(json::object());
  done["msg"] = fixture("approval_done_message.xml");
  EXPECT_EQ(cached(cacheKey), digestOf(done));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// The engine logic is one per window engine: cards shown side by side (a
// chat's ceiling cards, a two-card message) share its waiting success event,
// and the next card view built runs it with its own contents.
TEST_F(DynamicCardHostTest, ASuccessEventRunsOnTheNextCardViewBuilt) {
  const std::string dir = devhost::CardHostStandin::defaultFixtureDir();
  auto cardOf = [&](const std::string& key, const std::string& cardId, const std::string& title) {
    const std::string msg =
        "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"act\" v=\"1\"/>"
        "</engines><tags><tag name=\"card_id\" value=\"" +
        cardId + "\"/><tag name=\"interactivity_token\" value=\"t-" + cardId +
        "\"/></tags></text></msg>";
    const std::string tpl =
        "<template><engine n=\"act\" v=\"1\" t=\"vcengine\"><layout>"
        "<flexbox id=\"root\" direction=\"column\"><item id=\"i_ok\" view=\"ok\"/></flexbox>"
        "</layout><views><button id=\"ok\" click=\"ev_ok\"><normal title=\"" +
        title +
        "\"/></button></views><events>"
        "<interactive_msg id=\"ev_ok\" method=\"approve\" onsuccess=\"ev_done\"/>"
        "<local_event id=\"ev_done\" action=\"query_send\" data=\"done-" +
        cardId +
        "\"/>"
        "</events><contents/></engine></template>";
    return json{{"msg_unique_key", key},
                {"chat_info", json{{"chat_type", 2}, {"chat_id", 5}, {"s_basemsgid", 9}}},
                {"msg", msg},
                {"template", tpl},
                {"dynamic_content", json::object()},
                {"engine_res_path", dir}};
  };
  QWidget window;
  DynamicCard a(cardOf("key-a", "a", "A"), DynamicCardMode::single, MultiDCSequence::card1, {},
                &window);
  DynamicCard b(cardOf("key-b", "b", "B"), DynamicCardMode::single, MultiDCSequence::card1, {},
                &window);
  b.move(0, 300);
  a.resize(420, 200);
  b.resize(420, 200);
  window.resize(420, 600);
  window.show();
  settle();
  ASSERT_EQ(a.shown(), DynamicCard::Shown::card);
  ASSERT_EQ(b.shown(), DynamicCard::Shown::card);

  auto* viewA = cardViewIn(a.content());
  ASSERT_TRUE(viewA);
  const auto at = buttonCentre(*viewA);
  ASSERT_TRUE(at);
  pointer_events::click(viewA, *at);
  settle();
  ASSERT_EQ(sent("dc_action").size(), 1u);
  EXPECT_EQ(sent("dc_action")[0]["msg_unique_key"], "key-a");
  EXPECT_TRUE(sent("dc_call_local_event").empty()) << "it waits for a card build";

  // The host changes the other card first: its build runs the waiting event.
  const int buildsOfB = b.buildCount();
  cards->pushCardMessage(kEngine, "dc_content_changed", cardOf("key-b", "b", "B2"));
  settle();
  ASSERT_GT(b.buildCount(), buildsOfB);
  const auto local = sent("dc_call_local_event");
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0]["action"], "query_send");
  EXPECT_EQ(local[0]["msg_unique_key"], "key-b");
  EXPECT_EQ(local[0]["data"], "done-a");
  EXPECT_FALSE(DynamicEngineLogic::getInstance().interactSuccess);

  // It ran once: the next builds run nothing.
  cards->pushCardMessage(kEngine, "dc_content_changed", cardOf("key-a", "a", "A2"));
  settle();
  EXPECT_EQ(sent("dc_call_local_event").size(), 1u);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A one-button card; the button's interaction waits with loading style 1 and
// names a success event that tells the host.
nlohmann::ordered_json loadingCard(const std::string& dir, const std::string& style = "1") {
  const std::string msg =
      "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"act\" v=\"1\"/>"
      "</engines><tags><tag name=\"card_id\" value=\"slow\"/>"
      "<tag name=\"interactivity_token\" value=\"t-slow\"/></tags></text></msg>";
  const std::string tpl =
      "<template><engine n=\"act\" v=\"1\" t=\"vcengine\"><layout>"
      "<flexbox id=\"root\" direction=\"column\"><item id=\"i_ok\" view=\"ok\"/></flexbox>"
      "</layout><views><button id=\"ok\" click=\"ev_ok\"><normal title=\"OK\"/></button></views>"
      "<events><interactive_msg id=\"ev_ok\" method=\"approve\" loading_style=\"" +
      style +
      "\" onsuccess=\"ev_done\"/>"
      "<local_event id=\"ev_done\" action=\"query_send\" data=\"done\"/>"
      "</events><contents/></engine></template>";
  return {{"msg_unique_key", "key-slow"},
          {"chat_info", {{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 9}}},
          {"msg", msg},
          {"template", tpl},
          {"dynamic_content", nlohmann::ordered_json::object()},
          {"engine_res_path", dir}};
}

// A click whose interaction the host answers late: the loading indicator
// shows only after 500 ms; without an answer in 15 s the wait ends with the
// time-out toast, and an answer that comes after that arms no success.
TEST_F(DynamicCardHostTest, ALateInteractionAnswerShowsLoadingAndTheWaitEndsAtFifteenSeconds) {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  std::vector<std::string> states;
  engineLogic.loadingNotifier.addListener([&](const DcLoadingEntity& e) {
    states.push_back(e.cardId + (e.showLoading ? ":on" : ":off"));
  });
  // The dev host's answer, handed back when the test says so.
  std::vector<std::function<void()>> held;
  host.answerEventAsync(kApi2HostToHostMessage, "dc_action", [&](const Value&, auto reply) {
    const Front2NAMessage asked = host.sentMessages("dc_action").back();
    held.push_back([this, asked, reply] { reply(channels::EncodableList{devHostAnswer(asked)}); });
  });
  DynamicCard card(loadingCard(devhost::CardHostStandin::defaultFixtureDir()));
  const auto [view, at] = showWithButton(card);
  ASSERT_TRUE(view && at);
  auto clickAndAnswerAfter = [&, view = view, at = at](int64_t ms) {
    held.clear();
    pointer_events::click(view, *at);
    QCoreApplication::processEvents();
    clock.flush();
    ASSERT_EQ(held.size(), 1u);
    clock.advance(ms);
    held.front()();
    settle();
  };

  struct Case {
    const char* name;
    int64_t answerAfterMs;
    std::vector<std::string> states;
  };
  const Case cases[] = {
      {"answered within 500 ms", 200, {"slow:off"}},
      {"answered after 2 s", 2000, {"slow:on", "slow:off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    states.clear();
    engineLogic.setInteractSuccess(false, nullptr);
    clickAndAnswerAfter(c.answerAfterMs);
    EXPECT_EQ(states, c.states);
    EXPECT_TRUE(engineLogic.interactSuccess) << "the host's code 200 arms the success event";
  }
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());

  // No answer within 15 s: the toast, the indicator off, no success; the
  // answer that comes at 20 s changes nothing.
  states.clear();
  engineLogic.setInteractSuccess(false, nullptr);
  held.clear();
  pointer_events::click(view, *at);
  QCoreApplication::processEvents();
  clock.flush();
  ASSERT_EQ(held.size(), 1u);
  clock.advance(kInteractTimeoutMs - 1);
  EXPECT_EQ(states, (std::vector<std::string>{"slow:on"}));
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());
  clock.advance(1);
  settle();
  EXPECT_EQ(states, (std::vector<std::string>{"slow:on", "slow:off"}));
  const auto toasts = host.sentMessages("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(json::parse(*toasts[0].params)["message"], S().dynamic_card_load_timeout());
  clock.advance(5000);
  held.front()();
  settle();
  EXPECT_FALSE(engineLogic.interactSuccess) << "the late answer counts for nothing";
  EXPECT_EQ(states, (std::vector<std::string>{"slow:on", "slow:off"}));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A plain show builds the card twice (the second time for its measured
// height): the second build reuses the engine, so the flag reads false once
// the card is shown, while the first build's views saw the change and an
// input element dropped its draft then. Unchanged, the card keeps it.
TEST_F(DynamicCardHostTest, ShownCardsReuseTheirEngineAndDropDraftsOnlyWhenChanged) {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  auto cardWith = [&](const std::string& seed) {
    const std::string msg =
        "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"fld\" v=\"1\"/>"
        "</engines><tags><tag name=\"card_id\" value=\"fld\"/></tags></text></msg>";
    const std::string tpl =
        "<template><engine n=\"fld\" v=\"1\" t=\"vcengine\"><layout>"
        "<flexbox id=\"root\" direction=\"column\"><item id=\"i_tf\" view=\"tf\"/></flexbox>"
        "</layout><views><text_field id=\"tf\" text=\"${seed.content}\"/></views>"
        "<events/><contents><text id=\"seed\" c=\"" +
        seed + "\"/></contents></engine></template>";
    return json{{"msg_unique_key", "key-fld"},
                {"chat_info", {{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 11}}},
                {"msg", msg},
                {"template", tpl},
                {"dynamic_content", json::object()},
                {"engine_res_path", devhost::CardHostStandin::defaultFixtureDir()}};
  };
  struct Case {
    const char* name;
    const char* seed;
    bool draftKept;
  };
  const Case cases[] = {
      {"first seen", "a", false},
      {"shown again unchanged", "a", true},
      {"changed", "b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engineLogic.saveOrUpdateInputDraft(
        "fld", "tf", R"({"user_input_text":"typed","height":36,"selection":5})", false);
    DynamicCard card(cardWith(c.seed));
    show(card);
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
    EXPECT_GE(card.buildCount(), 2);
    EXPECT_FALSE(engineLogic.msgXmlChanged) << "the last build reused the engine";
    EXPECT_EQ(engineLogic.queryInputDraft("fld", "tf", false).has_value(), c.draftKept);
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

using json = nlohmann::ordered_json;

// Cards of one template with `views` and `contents`, as a chat shows them.
json cardWith(const std::string& key, const std::string& views, const std::string& items,
              const std::string& contents, const std::string& events = "") {
  const std::string msg =
      "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"one\" v=\"1\"/>"
      "</engines><tags><tag name=\"card_id\" value=\"c-" + key +
      "\"/><tag name=\"agent_id\" value=\"77\"/></tags></text></msg>";
  const std::string tpl =
      "<template><engine n=\"one\" v=\"1\" t=\"vcengine\"><layout>"
      "<flexbox id=\"root\" direction=\"column\">" + items + "</flexbox></layout><views>" + views +
      "</views><events>" + events + "</events><contents>" + contents +
      "</contents></engine></template>";
  return json{{"msg_unique_key", key},
              {"chat_info", json{{"chat_type", 2}, {"chat_id", 5}, {"s_basemsgid", 9}}},
              {"msg", msg},
              {"template", tpl},
              {"dynamic_content", json::object()},
              {"engine_res_path", devhost::CardHostStandin::defaultFixtureDir()}};
}

// The texts of the card's laid-out text views, in order.
std::vector<std::string> shownTexts(DCCardView& view) {
  std::vector<std::string> out;
  for (const auto& placed : view.placedViews())
    if (placed.text) out.push_back(placed.text->plainText());
  return out;
}

// A label that shows the text of an array or a custom content shows the
// texts of its members; a tag among them, at any depth, is a chip and adds
// no text.
TEST_F(DynamicCardHostTest, ALabelOfAnArrayLeavesItsTagsOutOfTheText) {
  const std::string tag = R"(<mix_data id="t">{"type":"ttag","content":"NEW","style":"default"}</mix_data>)";
  const std::string contents =
      R"(<custom id="c"><text id="a" c="due "/>)" + tag + R"(<text id="b" c="today"/></custom>)" +
      R"(<array id="n"><text id="x" c="one "/><array id="in">)" + tag +
      R"(<text id="y" c="two"/></array>)" + tag + R"(</array>)" +
      R"(<array id="only">)" + tag + R"(</array>)";
  DynamicCard card(cardWith("tags",
                            R"(<label id="l1" text="${c.content}"/>)"
                            R"(<label id="l2" text="${n.content}"/>)"
                            R"(<label id="l3" text="[${only.content}]"/>)",
                            R"(<item id="i1" view="l1"/><item id="i2" view="l2"/>)"
                            R"(<item id="i3" view="l3"/>)",
                            contents));
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  auto* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  EXPECT_EQ(shownTexts(*view), (std::vector<std::string>{"due today", "one two", "[]"}));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A point on the laid-out piece whose text is `text`, or none.
std::optional<QPointF> pointOn(DCCardView& view, const std::string& text) {
  for (const auto& placed : view.placedViews()) {
    if (!placed.text) continue;
    for (double x = 0; x < placed.rect.width(); x += 1) {
      const auto* piece = DCRichTextLayout::pieceAt(*placed.text, placed.rect.width(), x,
                                                    placed.rect.height() / 2);
      if (piece && piece->text == text)
        return placed.rect.topLeft() + QPointF(x + 2, placed.rect.height() / 2);
    }
  }
  return std::nullopt;
}

// A click on a shown card's content shift: the label's text moves on to the
// next candidate as the card is built again from its temporary contents,
// and comes back round after the last.
TEST_F(DynamicCardHostTest, AContentShiftCyclesTheShownText) {
  DynamicCard card(cardWith(
      "shift", R"(<label id="l" text="${state.content}"/>)",
      R"(<flexbox id="toggle" height="30" click="ev_shift"><item id="i_l" view="l"/></flexbox>)",
      R"(<text id="state" c="a"/><biz_data id="shift">{"state":["a","b","c"]}</biz_data>)",
      R"(<content_shift id="ev_shift" data="shift"/>)"));
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    auto* view = cardViewIn(card.content());
    ASSERT_TRUE(view);
    const auto texts = shownTexts(*view);
    ASSERT_EQ(texts.size(), 1u);
    seen.push_back(texts[0]);
    // A box's key is its id and the time of its build.
    const DCPlacedView* box = nullptr;
    for (const auto& placed : view->placedViews())
      if (placed.node->key.rfind("toggle_", 0) == 0) box = &placed;
    ASSERT_TRUE(box);
    // On the box above its label: the label's text takes its own taps.
    pointer_events::click(view, QPointF(box->rect.center().x(), box->rect.top() + 3));
    settle();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "a"}));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A countdown and a timer in a label of a shown card, second by second on
// the engine's clock (the virtual clock starts at 1767225600 s): the
// countdown turns to its reminder colour 2 s before the end, shows
// 00:00:00 in its own colour for the tick at zero, then its finish text,
// and ticks no more; the timer goes on.
TEST_F(DynamicCardHostTest, ACountdownRunsToZeroAndStopsWhileTheTimerGoesOn) {
  const std::string contents = R"(<custom id="r"><text c="left "/>)"
      R"(<mix_data id="c">{"type":"count_down","finish_time":"1767225603","remind_time":"1767225601","original_color":"#112233","remind_color":"#FF0000","display_type":0}</mix_data>)"
      R"(<text c=" used "/>)"
      R"(<mix_data id="t">{"type":"timer","attr":{"startTime":"1767225598000","status":0}}</mix_data>)"
      R"(</custom>)";
  DynamicCard card(cardWith("clocks", R"(<label id="l" richtext="r" font="16"/>)",
                            R"(<item id="i" view="l"/>)", contents));
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  auto* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  struct Shown {
    std::string countdown;
    uint32_t colour = 0;
    double size = 0;
    std::string timer;
  };
  auto shown = [&] {
    Shown out;
    std::vector<DCRichText> clocks;
    for (const auto& placed : view->placedViews())
      if (placed.text)
        for (const auto& piece : placed.text->pieces)
          if (piece.live) clocks.push_back(piece.live->content(placed.rect.width()));
    EXPECT_EQ(clocks.size(), 2u);
    if (clocks.size() != 2) return out;
    out.countdown = clocks[0].plainText();
    out.colour = clocks[0].style.color;
    out.size = clocks[0].style.fontSize;
    out.timer = clocks[1].plainText();
    return out;
  };
  struct Second {
    const char* countdown;
    uint32_t colour;
    const char* timer;
  };
  const Second seconds[] = {
      {"00:00:03", 0xFF112233, "00:02"},
      {"00:00:02", 0xFFFF0000, "00:03"},
      {"00:00:01", 0xFFFF0000, "00:04"},
      {"00:00:00", 0xFF112233, "00:05"},  // the tick at zero
      {"00:00:00", 0xFF112233, "00:06"},  // the finish text
      {"00:00:00", 0xFF112233, "00:07"},
  };
  for (size_t i = 0; i < std::size(seconds); ++i) {
    SCOPED_TRACE("after " + std::to_string(i) + " s");
    if (i) clock.advance(1000);
    view->repaint();
    settle();
    const Shown now = shown();
    EXPECT_EQ(now.countdown, seconds[i].countdown);
    EXPECT_EQ(now.colour, seconds[i].colour);
    EXPECT_EQ(now.size, 16);
    EXPECT_EQ(now.timer, seconds[i].timer);
  }
  // The finished countdown has stopped its tick; the timer's is the only one left.
  std::shared_ptr<CountdownWidget> countdown;
  for (const auto& placed : view->placedViews())
    if (placed.text)
      for (const auto& piece : placed.text->pieces)
        if (auto c = std::dynamic_pointer_cast<CountdownWidget>(piece.live)) countdown = c;
  ASSERT_TRUE(countdown);
  EXPECT_FALSE(countdown->ticking());
  EXPECT_LT(countdown->remaining(), 0);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// Links of a shown card, tapped: the address goes to the dev host's own
// "open_browser" handler with "https://" put in front where it has no scheme
// and its character references decoded; one of the app's own scheme goes as
// it is; a link without address opens nothing.
TEST_F(DynamicCardHostTest, ATappedLinkReachesTheHostsOpenBrowser) {
  const std::string contents = R"(<custom id="r">)"
      R"(<url c="plain"><selector platform="8" ref="kb.example/x?a=1&amp;amp;b=2" open_type="N"/></url>)"
      R"(<text c=" "/>)"
      R"(<url c="app"><selector platform="8" ref="velacord://chat?id=5" open_type="I"/></url>)"
      R"(<text c=" "/>)"
      R"(<url c="none"/>)"
      R"(</custom>)";
  DynamicCard card(cardWith("links", R"(<label id="l" richtext="r"/>)", R"(<item id="i" view="l"/>)",
                            contents));
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  auto* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  std::vector<json> opened;
  // Every request reaches the dev host's handler, which answers without error.
  auto tap = [&](const std::string& title) {
    const auto at = pointOn(*view, title);
    ASSERT_TRUE(at) << title;
    host.clearSent();
    pointer_events::click(view, *at);
    settle();
    for (const auto& a : sent("dc_action"))
      if (a["action"] == "open_browser") opened.push_back(a);
  };
  tap("plain");
  tap("app");
  tap("none");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].dump(),
            R"({"msg_unique_key":"links","action":"open_browser","action_data":{"id":null,)"
            R"("url":"https://kb.example/x?a=1&b=2","open_type":"N","agent_id":"77"}})");
  EXPECT_EQ(opened[1]["action_data"]["url"], "velacord://chat?id=5");
  EXPECT_EQ(opened[1]["action_data"]["open_type"], "I");
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A card's browser buttons, clicked through the card's window: the dev host
// opens the address in its browser window and the card runs the jump's
// "didopen" event; the window's close runs its "didclose". A second jump
// before the window closes loads in that window, and only its own events
// take the reports.
TEST_F(DynamicCardHostTest, TheHostsBrowserRunsTheCardsOpenAndCloseEvents) {
  std::string views, items, events;
  for (const std::string b : {"a", "b"}) {
    views += "<button id=\"" + b + "\" click=\"ev_" + b + "\"><normal title=\"Open " + b +
             "\"/></button>";
    items += "<item id=\"i_" + b + "\" view=\"" + b + "\"/>";
    events += "<browser id=\"ev_" + b + "\" url=\"" +
              (b == "a" ? std::string("kb.example/doc") : std::string("https://other.example/")) +
              "\" type=\"N\" didopen=\"open_" + b + "\" didclose=\"close_" + b + "\"/>" +
              "<local_event id=\"open_" + b + "\" action=\"query_send\" data=\"opened " + b +
              "\"/><local_event id=\"close_" + b + "\" action=\"query_send\" data=\"closed " + b +
              "\"/>";
  }
  DynamicCard card(cardWith("br", views, items, "", events));
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  auto* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  std::vector<QPointF> buttons;
  for (const auto& placed : view->placedViews())
    if (placed.node && placed.node->kind == "button") buttons.push_back(placed.rect.center());
  ASSERT_EQ(buttons.size(), 2u);
  auto told = [&] {
    std::vector<std::string> out;
    for (const json& m : sent("dc_call_local_event")) out.push_back(m["data"].get<std::string>());
    return out;
  };
  using Told = std::vector<std::string>;

  window_events::Pointer pointer(*view);
  pointer.click(*view, buttons[0]);
  settle();
  const auto opened = actionsNamed("open_browser");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["action_data"]["url"], "https://kb.example/doc");
  const devhost::BrowserStandin::Window* window = cards->browsers().windowOf(kEngine);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->address, "https://kb.example/doc");
  EXPECT_EQ(told(), (Told{"opened a"}));
  EXPECT_TRUE(cards->browsers().close(window->id));
  settle();
  EXPECT_EQ(told(), (Told{"opened a", "closed a"}));

  pointer.click(*view, buttons[0]);
  settle();
  pointer.click(*view, buttons[1]);
  settle();
  window = cards->browsers().windowOf(kEngine);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->address, "https://other.example/");
  EXPECT_EQ(window->loads, 2);
  EXPECT_TRUE(cards->browsers().close(window->id));
  settle();
  EXPECT_EQ(told(), (Told{"opened a", "closed a", "opened a", "opened b", "closed b"}));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// The host actions a card sends without waiting get the dev host's answer
// too: a tap on a shown card's text field and its growth reach the host as
// "click_text_field" and "text_field_height_Changed" and fail nothing.
TEST_F(DynamicCardHostTest, ATapOnAShownTextFieldReachesTheHost) {
  cards->useFolders(hostData.path().toStdString() + "/cache",
                    hostData.path().toStdString() + "/save");
  DynamicCard card(
      cardMap("key-tf",
              "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_tf\" view=\"tf\"/>"
              "</flexbox></layout><views><text_field id=\"tf\" max_display_lines=\"3\"/></views>"
              "<events/><contents/>"));
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  auto* edit = card.findChild<QPlainTextEdit*>();
  ASSERT_TRUE(edit);
  pointer_events::click(edit->viewport());
  settle();
  edit->insertPlainText("1\n2\n3");
  settle();
  std::vector<json> taps, grown;
  for (const json& a : sent("dc_action")) {
    if (a["action"] == "click_text_field") taps.push_back(a);
    if (a["action"] == "text_field_height_Changed") grown.push_back(a);
  }
  // Its draft is kept in the host's cache folder, asked for without data.
  const auto cacheAsked = actionsNamed("get_file_cache_path");
  ASSERT_FALSE(cacheAsked.empty());
  EXPECT_EQ(cacheAsked[0].dump(), R"({"msg_unique_key":"key-tf","action":"get_file_cache_path"})");
  EXPECT_TRUE(DCStorageUtil::instance().isOpen());
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0]["msg_unique_key"], "key-tf");
  EXPECT_EQ(taps[0]["action_data"]["text_field_id"], "tf");
  const json& rect = taps[0]["action_data"]["rect"];
  EXPECT_GT(rect["right"].get<double>(), rect["left"].get<double>());
  EXPECT_GT(rect["bottom"].get<double>(), rect["top"].get<double>());
  ASSERT_FALSE(grown.empty());
  EXPECT_TRUE(grown[0]["action_data"]["changed_height"].is_number());
  EXPECT_GT(grown[0]["action_data"]["changed_height"].get<double>(), 0);
  // The grown field tells the host where it lies, scene 3, at its top.
  const auto located = sent("dc_touch_location");
  ASSERT_FALSE(located.empty());
  EXPECT_EQ(
      keysOf(located.back()),
      (std::vector<std::string>{"msg_unique_key", "dynamic_card_touch_lock",
                                "dynamic_card_widget_key", "dynamic_card_listview_location"}));
  EXPECT_EQ(located.back()["msg_unique_key"], "key-tf");
  EXPECT_EQ(located.back()["dynamic_card_touch_lock"], true);
  EXPECT_EQ(located.back()["dynamic_card_widget_key"], "tf");
  const json& where = located.back()["dynamic_card_listview_location"];
  EXPECT_EQ(keysOf(where),
            (std::vector<std::string>{"left", "top", "right", "bottom", "scene", "position"}));
  EXPECT_EQ(where["scene"], 3);
  EXPECT_EQ(where["position"], -1);
  // Back to one line while typed in: the host hears it without a place.
  card.activateWindow();
  edit->setFocus(Qt::OtherFocusReason);
  edit->clear();
  settle();
  if (edit->hasFocus()) {
    ASSERT_GT(sent("dc_touch_location").size(), located.size());
    EXPECT_TRUE(sent("dc_touch_location").back()["dynamic_card_listview_location"].is_null());
  } else {
    ADD_FAILURE() << "the field took no focus";
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// What the user types into a card's text field through the window is its
// draft: kept in the draft box in the dev host's cache folder, and shown
// again by the same card in a new run of the engine.
TEST_F(DynamicCardHostTest, TypedTextIsADraftThatOutlivesARestart) {
  const std::string cacheDir = hostData.path().toStdString() + "/cache";
  cards->useFolders(cacheDir, hostData.path().toStdString() + "/save");
  const json map = cardMap("key-draft",
                           "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_tf\" "
                           "view=\"tf\"/></flexbox></layout><views><text_field id=\"tf\" "
                           "draft=\"1\"/></views><events/><contents/>");
  {
    DynamicCard card(map);
    show(card);
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
    auto* edit = card.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(edit);
    window_events::Pointer pointer(*edit->viewport());
    card.activateWindow();
    pointer.click(*edit->viewport(), QPointF(10, 10));
    settle();
    ASSERT_TRUE(edit->hasFocus());
    window_events::keyClicks(*edit, QStringLiteral("hi"));
    settle();
    EXPECT_EQ(edit->toPlainText(), "hi");
    ASSERT_TRUE(DCStorageUtil::instance().isOpen());
    const json box = json::parse(readFile(cacheDir + "/DCStorageUtil.gs"));
    ASSERT_TRUE(box.contains("t1")) << box.dump();
    const json record = json::parse(box["t1"].get<std::string>());
    EXPECT_EQ(json::parse(record["inputContents"]["tf"].get<std::string>())["user_input_text"],
              "hi");
  }
  // A new run: nothing in memory, the box closed.
  DynamicEngineLogic::resetForTesting();
  DCStorageUtil::instance().close();
  DynamicCard again(map);
  show(again);
  ASSERT_EQ(again.shown(), DynamicCard::Shown::card);
  auto* edit = again.findChild<QPlainTextEdit*>();
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->toPlainText(), "hi");
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A card of the host's pickers: a tap on each opens the host's picker with
// the request the card sends, and the dev host's answer is what the field
// then shows; answers that are no text leave every field as it was.
const char* kPickersCard =
    "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_ts\" view=\"ts\"/>"
    "<item id=\"i_tx\" view=\"tx\"/><item id=\"i_cs\" view=\"cs\"/></flexbox></layout>"
    "<views><time_selector id=\"ts\" timestamp=\"1700000000\"/>"
    "<texts_selector id=\"tx\" options=\"${opts.content}\"/><contacts_selector id=\"cs\"/>"
    "</views><events/><contents><array id=\"opts\"><text id=\"sh\" c=\"上海\"/>"
    "<text id=\"sz\" c=\"深圳\"/></array></contents>";

TEST_F(DynamicCardHostTest, TheHostsPickersAnswerTheFieldsOfAShownCard) {
  for (const bool textAnswers : {true, false}) {
    SCOPED_TRACE(textAnswers ? "the dev host's answers" : "answers that are no text");
    if (!textAnswers) host.answerHostEvent("dc_action", Value(int64_t{5}));
    // Without the drafts of the first pass.
    DynamicEngineLogic::resetForTesting();
    host.clearSent();
    DynamicCard card(cardMap("key-pick", kPickersCard));
    show(card);
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
    auto* view = cardViewIn(card.content());
    ASSERT_TRUE(view);
    auto tapField = [&](const std::string& suffix) {
      const DCPlacedView* field = placedEndingWith(*view, suffix);
      if (!field) return QRectF();
      const QRectF box = field->rect;
      pointer_events::click(view, box.center());
      settle();
      return box;
    };

    const QRectF time = tapField("#time");
    ASSERT_FALSE(time.isEmpty());
    const auto timeAsked = actionsNamed("show_time_selector");
    ASSERT_EQ(timeAsked.size(), 1u);
    EXPECT_EQ(timeAsked[0]["msg_unique_key"], "key-pick");
    EXPECT_EQ(keysOf(timeAsked[0]["action_data"]),
              (std::vector<std::string>{"selector_id", "time_range", "sel_type", "selected_time",
                                        "rect"}));
    EXPECT_EQ(timeAsked[0]["action_data"]["selector_id"], "ts");
    EXPECT_EQ(timeAsked[0]["action_data"]["selected_time"], 1700000000000);
    EXPECT_EQ(keysOf(timeAsked[0]["action_data"]["rect"]),
              (std::vector<std::string>{"left", "top", "right", "bottom"}));
    EXPECT_EQ(textInside(*view, time),
              DCTimeSelector::formatDateTime(false, textAnswers ? 1773800400000 : 1700000000000));
    // The reply is logged as a warning under the operation's name.
    bool logged = false;
    for (const auto& m : host.sentMessages("log_event")) {
      const json line = json::parse(*m.params);
      logged |= line.value("log_level", "") == "w" &&
                line.value("msg", "") ==
                    (textAnswers ? std::string("[DynamicEngineLogic]--showTimeSelector:"
                                               R"({"date_time":1773800400000})")
                                 : std::string("[DynamicEngineLogic]--showTimeSelector:5"));
    }
    EXPECT_TRUE(logged);

    const QRectF texts = tapField("#selector");
    ASSERT_FALSE(texts.isEmpty());
    const auto textAsked = actionsNamed("show_text_selector");
    ASSERT_EQ(textAsked.size(), 1u);
    EXPECT_EQ(keysOf(textAsked[0]["action_data"]),
              (std::vector<std::string>{"selector_id", "options", "mode", "limit_count", "rect",
                                        "border_width"}));
    EXPECT_EQ(textAsked[0]["action_data"]["options"][0].dump(),
              R"({"item_id":"sh","item_text":"上海","enabled":1,"selected":0})");
    const std::string chosen = textInside(*view, texts);
    EXPECT_EQ(chosen.find("上海") != std::string::npos, textAnswers) << chosen;

    auto* contacts = card.findChild<QWidget*>("contacts_selector_field");
    ASSERT_TRUE(contacts);
    pointer_events::click(contacts, QPointF(5, 5));
    settle();
    const auto contactsAsked = actionsNamed("show_contact_selector");
    ASSERT_EQ(contactsAsked.size(), 1u);
    EXPECT_EQ(keysOf(contactsAsked[0]["action_data"]),
              (std::vector<std::string>{"selector_id", "selected_contacts", "rect"}));
    const auto draft = DynamicEngineLogic::getInstance().queryInputDraft("t1", "cs", false);
    EXPECT_EQ(draft.has_value(), textAnswers);
    if (draft) {
      const json picked = json::parse(json::parse(*draft)["selected_string"].get<std::string>());
      EXPECT_EQ(picked["contacts"][1]["name"], "韩梅梅") << "the host's choice, whole";
    }
    EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  }
}

// The chat kind of a card is the chat info's message type, else its chat
// type, as 1, 2 or 7; it picks the card's differs.
TEST_F(DynamicCardHostTest, TheChatKindPicksTheDiffersOfAShownCard) {
  const std::string body =
      "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_lb\" view=\"lb\"/>"
      "</flexbox></layout><views><label id=\"lb\" text=\"person\"/></views><events/>"
      "<differs><differ chattype=\"group\"><label id=\"lb\" text=\"group\"/></differ>"
      "<differ chattype=\"service\"><label id=\"lb\" text=\"service\"/></differ></differs>"
      "<contents/>";
  const struct {
    json chatInfo;
    const char* shown;
  } cases[] = {
      {{{"chat_type", 0}}, "person"},
      {{{"chat_type", 1}}, "person"},
      {{{"chat_type", 2}}, "group"},
      {{{"chat_type", 3}}, "person"},
      {{{"chat_type", 4}}, "person"},
      {{{"chat_type", 5}}, "person"},
      {{{"chat_type", 6}}, "group"},
      {{{"chat_type", 7}}, "service"},
      {{{"chat_type", 8}}, "person"},
      {{{"msgType", 7}, {"chat_type", 1}}, "service"},
      {{{"msgType", 1}, {"chat_type", 2}}, "person"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chatInfo.dump());
    json chat = c.chatInfo;
    chat["chat_id"] = 5;
    chat["s_basemsgid"] = 9;
    DynamicCard card(cardMap("key-kind", body, chat));
    show(card);
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
    auto* view = cardViewIn(card.content());
    ASSERT_TRUE(view);
    EXPECT_EQ(textInside(*view, QRectF(0, 0, 10000, 10000)), c.shown);
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// Progressive printing only where the root view allows it and the card has
// not finished printing: otherwise the host hears "dc_flow_print" 0 and the
// card's text elements print nothing either.
TEST_F(DynamicCardHostTest, FlowPrintIsResetUnlessTheRootAllowsIt) {
  auto bodyWith = [](const char* rootAttrs) {
    return std::string("<layout><flexbox id=\"root\" direction=\"column\" ") + rootAttrs +
           "><item id=\"i_lb\" view=\"lb\"/></flexbox></layout><views><label id=\"lb\" "
           "text=\"a long answer that prints\"/></views><events/>"
           "<differs><differ chattype=\"group\"><flexbox id=\"root\" flow_print=\"1\"/>"
           "</differ></differs><contents/>";
  };
  const struct {
    const char* name;
    const char* rootAttrs;
    int chatType;
    bool printEnded;
    int needFlowPrint;
  } cases[] = {
      {"the root does not allow it", "", 1, false, 0},
      {"the root allows it in group chats only", "", 1, false, 0},
      {"the root allows it in this group chat", "", 2, false, 1},
      {"finished before", "flow_print=\"1\"", 1, true, 0},
      {"the root allows it", "flow_print=\"1\"", 1, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicEngineLogic::resetForTesting();
    host.clearSent();
    if (c.printEnded) DynamicEngineLogic::getInstance().saveKeyValue("dc_print_end_5_9", true);
    json map = cardMap("key-flow", bodyWith(c.rootAttrs),
                       json{{"chat_type", c.chatType}, {"chat_id", 5}, {"s_basemsgid", 9}});
    map["need_flow_print"] = 1;
    DynamicCard card(map);
    show(card);
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
    EXPECT_EQ(card.cardLogic().needFlowPrint, c.needFlowPrint);
    const auto told = sent("dc_flow_print");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front().dump(),
              json({{"msg_unique_key", "key-flow"}, {"move_to_bottom", c.needFlowPrint}}).dump());
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A streamed answer keeps its thinking section closed, as the card map
// asks, only once the server has finished printing it; every other card
// shows it open. The section's arrow tells which.
TEST_F(DynamicCardHostTest, OnlyAFinishedStreamedAnswerKeepsItsThinkingClosed) {
  auto body = [](const char* printEnd) {
    return std::string(
               "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_lb\" "
               "view=\"lb\"/></flexbox></layout><views><label id=\"lb\" "
               "text=\"${think_arrow_img.content}\"/></views><events/><contents>"
               "<text id=\"think_arrow_img\" c=\"ast/arrow_up.png\"/>") +
           printEnd + "</contents>";
  };
  const char* ended = "<text id=\"dc_print_end\" c=\"1\"/>";
  const char* printing = "<text id=\"dc_print_end\" c=\"0\"/>";
  const struct {
    const char* name;
    const char* engine;
    const char* printEnd;
    int showThinking;
    const char* arrow;
  } cases[] = {
      {"finished, asked closed", "streaming_render_md", ended, 0, "ast/arrow_down.png"},
      {"still printing", "streaming_render_md", printing, 0, "ast/arrow_up.png"},
      {"no print end", "streaming_render_rt", "", 0, "ast/arrow_up.png"},
      {"finished, asked open", "streaming_render_md", ended, 1, "ast/arrow_up.png"},
      {"not streamed", "plain_card", ended, 0, "ast/arrow_up.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json map = cardMap("key-think", body(c.printEnd), json(), c.engine);
    map["show_thinking"] = c.showThinking;
    DynamicCard card(map);
    show(card);
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
    auto* view = cardViewIn(card.content());
    ASSERT_TRUE(view);
    EXPECT_EQ(textInside(*view, QRectF(0, 0, 10000, 10000)), c.arrow);
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// The temporary contents kept for a message go into its card when it is
// built, and go with the card's interactions as "current_data".
TEST_F(DynamicCardHostTest, TemporaryContentsOfTheMessageFillItsShownCard) {
  auto kept = std::make_shared<TextItem>("draft_note");
  kept->content = "kept for message 9";
  DynamicEngineLogic::getInstance().saveTempContent("9", {kept});
  DynamicCard card(
      cardMap("key-temp",
              "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_lb\" view=\"lb\"/>"
              "<item id=\"i_ok\" view=\"ok\"/></flexbox></layout><views><label id=\"lb\" "
              "text=\"${draft_note.content}\"/><button id=\"ok\" click=\"ev_ok\"><normal "
              "title=\"OK\"/></button></views><events><interactive_msg id=\"ev_ok\" "
              "method=\"note\"/></events><contents/>"));
  const auto [view, at] = showWithButton(card);
  ASSERT_TRUE(view && at);
  EXPECT_EQ(textInside(*view, QRectF(0, 0, 10000, 10000)), "kept for message 9");
  pointer_events::click(view, *at);
  settle();
  const auto asked = actionsNamed("interact_event");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["action_data"]["interact_fields"].dump(),
            R"([{"field":"current_data","name":"draft_note","value":"kept for message 9"}])");
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(DynamicCardHostTest, TheWorkCardMarkOfAChatCeilingCard) {
  auto ceiling = [&](const char* showMark) {
    json map = cardMap("key-ceil",
                       std::string("<layout show_mark=\"") + showMark +
                           "\"><flexbox id=\"root\" direction=\"column\" height=\"120\">"
                           "<item id=\"i_lb\" view=\"lb\"/></flexbox></layout><views><label "
                           "id=\"lb\" text=\"ceiling\"/></views><events/><contents/>",
                       json{{"chat_type", 2}, {"chat_id", 5}, {"s_basemsgid", 9}});
    map["business_type"] = 6;
    return map;
  };
  {
    DynamicCard card(ceiling("0"));
    show(card);
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
    auto* view = cardViewIn(card.content());
    ASSERT_TRUE(view);
    EXPECT_FALSE(placedEndingWith(*view, "dc_work_card_mark_key-ceil")) << "no mark asked";
  }
  DynamicCard card(ceiling("1"));
  show(card);
  auto* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  const DCPlacedView* mark = placedEndingWith(*view, "dc_work_card_mark_key-ceil");
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->rect, QRectF(0, 70, 16, 16));
  // Drawn there: what the picture holds left of the card's text, below it.
  const QImage shot = view->grab().toImage();
  const QRgb ground = shot.pixel(15, 40);
  QRect drawn;
  for (int y = 30; y < shot.height(); ++y)
    for (int x = 0; x < 16; ++x)
      if (shot.pixel(x, y) != ground) drawn |= QRect(x, y, 1, 1);
  EXPECT_GE(drawn.top(), 70) << drawn.top() << " " << drawn.bottom();
  EXPECT_LE(drawn.bottom(), 85) << drawn.top() << " " << drawn.bottom();
  EXPECT_GE(drawn.height(), 8) << "the icon is drawn";
  const DCViewNode* node = mark->node;
  auto endsWith = [](const std::string& path, const std::string& tail) {
    return path.size() >= tail.size() &&
           path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  EXPECT_TRUE(endsWith(node->imagePath, "images/dynamic_card/ic_dynamic_card_normal.png"))
      << node->imagePath;
  // The pointer over it: the hover picture and the tooltip; away: back.
  auto moveTo = [&](QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    settle();
  };
  moveTo(QPointF(8, 78));
  EXPECT_TRUE(endsWith(node->imagePath, "images/dynamic_card/ic_dynamic_card_hover.png"))
      << node->imagePath;
  ASSERT_TRUE(view->shownTip());
  EXPECT_EQ(view->shownTip()->text(), QStringLiteral("该能力由工作卡提供"));
  moveTo(QPointF(200, 5));
  EXPECT_TRUE(endsWith(node->imagePath, "images/dynamic_card/ic_dynamic_card_normal.png"));
  EXPECT_FALSE(view->shownTip());
  // A tap opens the help document in the browser.
  pointer_events::click(view, QPointF(8, 78));
  settle();
  const auto opened = actionsNamed("open_browser");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["msg_unique_key"], "key-ceil");
  EXPECT_EQ(opened[0]["action_data"]["url"], DynamicCardLogic::workCardHelpUrl());
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// The user's pointer reaches the mark through the card's window: entering
// and leaving turn its picture, and only a press and release both on it open
// the help document.
TEST_F(DynamicCardHostTest, TheWorkCardMarkTakesThePointerThroughTheWindow) {
  json map = cardMap("key-ceil",
                     "<layout show_mark=\"1\"><flexbox id=\"root\" direction=\"column\" "
                     "height=\"120\"><item id=\"i_lb\" view=\"lb\"/></flexbox></layout><views>"
                     "<label id=\"lb\" text=\"ceiling\"/></views><events/><contents/>",
                     json{{"chat_type", 2}, {"chat_id", 5}, {"s_basemsgid", 9}});
  map["business_type"] = 6;
  DynamicCard card(map);
  show(card);
  auto* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  const DCPlacedView* mark = placedEndingWith(*view, "dc_work_card_mark_key-ceil");
  ASSERT_TRUE(mark);
  const DCViewNode* node = mark->node;
  const QPointF on = mark->rect.center();
  const QPointF off(300, 20);
  auto shows = [&](const char* tail) {
    const std::string want = tail;
    const std::string& path = node->imagePath;
    return path.size() >= want.size() &&
           path.compare(path.size() - want.size(), want.size(), want) == 0;
  };
  window_events::Pointer pointer(*view);
  pointer.move(*view, off);
  settle();
  pointer.move(*view, on);
  settle();
  EXPECT_TRUE(shows("ic_dynamic_card_hover.png")) << node->imagePath;
  pointer.move(*view, off);
  settle();
  EXPECT_TRUE(shows("ic_dynamic_card_normal.png")) << node->imagePath;

  pointer.move(*view, on);
  pointer.press(*view, on);
  pointer.move(*view, off);
  pointer.release(*view, off);
  settle();
  EXPECT_TRUE(actionsNamed("open_browser").empty()) << "pressed on it, let go elsewhere";
  pointer.press(*view, off);
  pointer.move(*view, on);
  pointer.release(*view, on);
  settle();
  EXPECT_TRUE(actionsNamed("open_browser").empty()) << "pressed elsewhere, let go on it";
  pointer.click(*view, on);
  settle();
  const auto opened = actionsNamed("open_browser");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["action_data"]["url"], DynamicCardLogic::workCardHelpUrl());
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// The secondary click of the user, through the card's window: a merged
// message asks the host for its menu with what the user selected by dragging
// over the text, a card with message menus opens the standard menu.
TEST_F(DynamicCardHostTest, ASecondaryClickThroughTheWindowOpensTheSelectionMenus) {
  const std::string body =
      "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_lb\" view=\"lb\"/>"
      "</flexbox></layout><views><label id=\"lb\" text=\"weekly report\"/></views>"
      "<events/><contents/>";
  DynamicCard merged(cardMap("key-merged", body, json(), "im_merged_msg_list"));
  show(merged);
  ASSERT_EQ(merged.shown(), DynamicCard::Shown::card);
  auto* view = cardViewIn(merged.content());
  ASSERT_TRUE(view);
  const DCPlacedView* label = nullptr;
  for (const auto& placed : view->placedViews())
    if (placed.text && placed.text->plainText() == "weekly report") label = &placed;
  ASSERT_TRUE(label);
  const QRectF text = label->rect;
  window_events::Pointer pointer(*view);
  pointer.click(*view, QPointF(text.right() + 40, text.center().y()), Qt::RightButton);
  settle();
  pointer.drag(*view, QPointF(text.left() + 1, text.center().y()),
               QPointF(text.right() + 2, text.center().y()));
  settle();
  pointer.click(*view, text.center(), Qt::RightButton);
  settle();
  std::vector<std::string> asked;
  for (const json& m : sent("dc_selection_menu")) {
    EXPECT_EQ(m.value("msg_unique_key", ""), "key-merged");
    asked.push_back(m.value("selected_content", "?"));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"", "weekly report"}));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A chat-ceiling card raises its appear events once per appear interval,
// however often it is built again; the interval is the layout's
// "appear_interval" in seconds, 300 when it gives none or 0.
TEST_F(DynamicCardHostTest, AChatCeilingCardAppearsOncePerInterval) {
  auto ceiling = [&](const std::string& layoutAttrs, const std::string& title) {
    json map = cardMap("key-ceil",
                       "<layout " + layoutAttrs +
                           "><flexbox id=\"root\" direction=\"column\"><item id=\"i_lb\" "
                           "view=\"lb\"/></flexbox></layout><views><label id=\"lb\" text=\"" +
                           title +
                           "\"/></views><events><local_event id=\"ev_a\" action=\"query_send\" "
                           "data=\"appeared\"/></events><contents/>",
                       json{{"chat_type", 2}, {"chat_id", 5}, {"s_basemsgid", 9}});
    map["business_type"] = 6;
    // What names the ceiling card whose changes it takes.
    map["business_data"] = json{{"card_id", "c1"}};
    return map;
  };
  const struct {
    const char* attrs;
    int64_t intervalMs;
  } cases[] = {
      {"appear=\"ev_a\" appear_interval=\"60\"", 60000},
      {"appear=\"ev_a\"", 300000},
      {"appear=\"ev_a\" appear_interval=\"0\"", 300000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    DynamicEngineLogic::resetForTesting();
    host.clearSent();
    DynamicCard card(ceiling(c.attrs, "v0"));
    show(card);
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
    ASSERT_EQ(sent("dc_call_local_event").size(), 1u);
    EXPECT_EQ(sent("dc_call_local_event")[0]["data"], "appeared");
    // Changed versions of the card within the interval: no appear event.
    int version = 0;
    auto change = [&] {
      cards->pushCardMessage(kEngine, "dc_content_changed",
                             ceiling(c.attrs, "v" + std::to_string(++version)));
      settle();
    };
    clock.advance(c.intervalMs - 1000);
    change();
    clock.advance(1000);
    change();
    EXPECT_EQ(sent("dc_call_local_event").size(), 1u) << "still within the interval";
    clock.advance(1);
    change();
    EXPECT_EQ(sent("dc_call_local_event").size(), 2u) << "once the interval has passed";
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A two-card message shows one card view per element of its "card_info":
// each gets the message's key and a copy of its chat info, with the
// element's "flag" in it; what the element holds itself wins.
TEST_F(DynamicCardHostTest, ATwoCardMessageShowsEachCardWithItsOwnChatInfo) {
  auto element = [&](const std::string& title) {
    json one = cardMap("unused",
                       "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_lb\" "
                       "view=\"lb\"/></flexbox></layout><views><label id=\"lb\" text=\"" +
                           title + "\"/></views><events/><contents/>");
    one.erase("msg_unique_key");
    one.erase("chat_info");
    return one;
  };
  json first = element("first");
  first["flag"] = 8;
  json second = element("second");
  second["chat_info"] = json{{"chat_type", 2}, {"chat_id", 6}, {"s_basemsgid", 10}};
  const json message{
      {"msg_unique_key", "key-two"},
      {"chat_info", {{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 9}, {"flag", 0}}},
      {"card_info", json::array({first, second})}};
  MultiDynamicCard cards(message);
  cards.resize(420, 600);
  cards.show();
  settle();
  ASSERT_EQ(cards.showCount(), 2);
  const auto& maps = cards.dcParamList();
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0]["msg_unique_key"], "key-two");
  EXPECT_EQ(maps[0]["chat_info"].dump(), R"({"chat_type":1,"chat_id":5,"s_basemsgid":9,"flag":8})");
  EXPECT_EQ(maps[1]["msg_unique_key"], "key-two");
  EXPECT_EQ(maps[1]["chat_info"].dump(), R"({"chat_type":2,"chat_id":6,"s_basemsgid":10})");
  const char* titles[] = {"first", "second"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(titles[i]);
    DynamicCard* card = cards.card(i);
    ASSERT_TRUE(card);
    ASSERT_EQ(card->shown(), DynamicCard::Shown::card);
    auto* view = cardViewIn(card->content());
    ASSERT_TRUE(view);
    EXPECT_EQ(textInside(*view, QRectF(0, 0, 10000, 10000)), titles[i]);
  }
  EXPECT_TRUE(cards.card(0)->cardLogic().isRichTextMsg) << "the element's flag 8";
  EXPECT_FALSE(cards.card(1)->cardLogic().isRichTextMsg);

  // One element: one card.
  json single = message;
  single["card_info"] = json::array({first});
  MultiDynamicCard one(single);
  one.resize(420, 300);
  one.show();
  settle();
  EXPECT_EQ(one.showCount(), 1);
  EXPECT_EQ(one.dcParamList().size(), 1u);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST(DynamicCardTypeNamesTest, TextFormsAreTheTypeAndMemberName) {
  const std::pair<DCBusinessType, const char*> types[] = {
      {DCBusinessType::msgFilter, "DCBusinessType.msgFilter"},
      {DCBusinessType::assistantTips, "DCBusinessType.assistantTips"},
      {DCBusinessType::meetingReminder, "DCBusinessType.meetingReminder"},
      {DCBusinessType::namecard, "DCBusinessType.namecard"},
      {DCBusinessType::quickButton, "DCBusinessType.quickButton"},
      {DCBusinessType::quickButtonMenu, "DCBusinessType.quickButtonMenu"},
      {DCBusinessType::chatCeilingPanel, "DCBusinessType.chatCeilingPanel"},
  };
  for (const auto& [type, name] : types) EXPECT_EQ(toString(type), name);
  EXPECT_EQ(toString(DynamicCardMode::single), "DynamicCardMode.single");
  EXPECT_EQ(toString(DynamicCardMode::multi), "DynamicCardMode.multi");
  EXPECT_EQ(toString(MultiDCSequence::card1), "MultiDCSequence.card1");
  EXPECT_EQ(toString(MultiDCSequence::card2), "MultiDCSequence.card2");
}

// An interaction of another loading style shows no indicator and waits as
// long as the host takes: its answer after ten minutes still arms the
// success event, without a time-out toast.
TEST_F(DynamicCardHostTest, AnInteractionOfAnotherLoadingStyleWaitsWithoutLimit) {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  std::vector<std::string> states;
  engineLogic.loadingNotifier.addListener([&](const DcLoadingEntity& e) {
    states.push_back(e.cardId + (e.showLoading ? ":on" : ":off"));
  });
  std::function<void()> answer;
  host.answerEventAsync(kApi2HostToHostMessage, "dc_action", [&](const Value&, auto reply) {
    const Front2NAMessage asked = host.sentMessages("dc_action").back();
    answer = [this, asked, reply] { reply(channels::EncodableList{devHostAnswer(asked)}); };
  });
  DynamicCard card(loadingCard(devhost::CardHostStandin::defaultFixtureDir(), "0"));
  const auto [view, at] = showWithButton(card);
  ASSERT_TRUE(view && at);
  pointer_events::click(view, *at);
  QCoreApplication::processEvents();
  clock.flush();
  ASSERT_TRUE(answer);
  EXPECT_EQ(actionsNamed("interact_event").at(0)["action_data"]["loading_style"], "0");
  clock.advance(kSlowHostMs);
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());
  EXPECT_FALSE(engineLogic.interactSuccess);
  answer();
  settle();
  EXPECT_TRUE(engineLogic.interactSuccess) << "the late answer's code 200";
  EXPECT_TRUE(states.empty());
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A markdown card's link, mention and chat picture ask the host: the
// mention its name when shown and the chat it opens when tapped, the link
// its browser, the picture the host's preview.
TEST_F(DynamicCardHostTest, TheLinksMentionsAndPicturesOfAShownMarkdownCard) {
  DynamicCard card(cardMap(
      "key-md",
      "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_md\" view=\"md\"/>"
      "</flexbox></layout><views><markdown id=\"md\" content=\"${md_text.content}\" "
      "md_style=\"richtext\"/></views>"
      "<events/><contents><text id=\"md_text\" c=\"see [help](https://kb.velacord.example/help)"
      " and &lt;at imid=&quot;42&quot;&gt;@李雷&lt;/at&gt;&#10;&#10;&lt;vcImg "
      "md5=&quot;devimg01&quot; "
      "t=&quot;png&quot; w=&quot;64&quot; "
      "h=&quot;36&quot;&gt;rt_img&lt;/vcImg&gt;\"/></contents>"));
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  auto* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  const auto asked = actionsNamed("query_at_span_params");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0]["action_data"].dump(),
            R"({"chat_id":5,"chat_type":1,"imid":42,"user_name":"李雷"})");

  auto tap = [&](const char* what, const std::function<bool(const DCInlinePiece&)>& wanted) {
    const auto at = pointOnPiece(*view, wanted);
    if (!at) {
      ADD_FAILURE() << "no " << what << " shown";
      return;
    }
    pointer_events::click(view, *at);
    settle();
  };
  tap("link", [](const DCInlinePiece& p) { return p.text == "help"; });
  const auto opened = actionsNamed("open_browser");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(keysOf(opened[0]["action_data"]),
            (std::vector<std::string>{"id", "url", "open_type", "agent_id"}));
  EXPECT_EQ(opened[0]["action_data"]["url"], "https://kb.velacord.example/help");

  tap("mention", [](const DCInlinePiece& p) {
    return p.clickCursor && (p.live || p.text.rfind("@", 0) == 0);
  });
  const auto target = actionsNamed("open_at_target");
  ASSERT_EQ(target.size(), 1u);
  EXPECT_EQ(target[0]["action_data"].dump(), R"({"chat_id":5,"chat_type":1,"imid":42})");

  tap("picture", [](const DCInlinePiece& p) { return p.view && p.view->kind == "image"; });
  const auto preview = sent("dc_md5_image_preview");
  ASSERT_EQ(preview.size(), 1u);
  EXPECT_EQ(keysOf(preview[0]),
            (std::vector<std::string>{"action", "msg_unique_key", "chat_id", "chat_type",
                                      "s_basemsgid", "md5", "src"}));
  EXPECT_EQ(preview[0]["action"], "dc_img_preview");
  EXPECT_EQ(preview[0]["msg_unique_key"], "key-md");
  EXPECT_EQ(preview[0]["s_basemsgid"], 9);
  EXPECT_EQ(preview[0]["md5"], "devimg01");
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A drop-down in a shown card's label opens the host's drop-down panel
// with the panel's data Base64-encoded, and the host's choice is what the
// label then shows.
TEST_F(DynamicCardHostTest, ADropDownOfAShownCardTakesTheHostsChoice) {
  DynamicCard card(
      cardMap("key-drop",
              "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_lb\" view=\"lb\"/>"
              "</flexbox></layout><views><label id=\"lb\" richtext=\"r\"/></views><events/>"
              "<contents><custom id=\"r\"><text c=\"approver: \"/><mix_data id=\"d1\">"
              "{\"type\":\"dropDown\",\"text\":\"AB\",\"popoverId\":\"approver\","
              "\"data\":[{\"text\":\"王芳\"}],\"select\":{\"eventId\":\"ev_pick\"}}</mix_data>"
              "</custom></contents>"));
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  auto* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  // The drop-down's text is laid out a character a piece.
  const auto at =
      pointOnPiece(*view, [](const DCInlinePiece& p) { return p.selectionText == "A"; });
  ASSERT_TRUE(at);
  pointer_events::click(view, *at);
  settle();
  const auto asked = actionsNamed("show_drop_down_selector");
  ASSERT_EQ(asked.size(), 1u);
  const json& data = asked[0]["action_data"];
  EXPECT_EQ(keysOf(data), (std::vector<std::string>{"position", "data", "selector_id"}));
  EXPECT_EQ(data["selector_id"], "approver");
  const json panel =
      json::parse(QByteArray::fromBase64(QByteArray::fromStdString(data["data"].get<std::string>()))
                      .toStdString());
  EXPECT_EQ(keysOf(panel),
            (std::vector<std::string>{"selectIndex", "select", "data", "popoverId", "text"}));
  EXPECT_EQ(panel["popoverId"], "approver");
  EXPECT_EQ(panel["text"], "AB");
  // What a selection of the label copies: the drop-down's characters are views of their own.
  std::string shown;
  for (const auto& placed : view->placedViews())
    if (placed.text)
      shown += DCRichTextLayout::selectedText(*placed.text, 0,
                                              DCRichTextLayout::textLength(*placed.text));
  EXPECT_NE(shown.find("王芳"), std::string::npos) << shown;
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A contact field preset with ids: the host's person and group lookups give
// its contacts, and the host's selected result for them is kept as text.
TEST_F(DynamicCardHostTest, APresetContactFieldAsksTheHostForItsSelectedResult) {
  DynamicCard card(
      cardMap("key-preset",
              "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_cs\" view=\"cs\"/>"
              "</flexbox></layout><views><contacts_selector id=\"cs\" data=\"${preset.content}\"/>"
              "</views><events/><contents><biz_data id=\"preset\">{\"selectedImids\":[\"1001\","
              "\"1002\"],\"selectedGroupids\":[\"501\"]}</biz_data></contents>"));
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  const auto asked = actionsNamed("query_selected_result");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back()["action_data"].dump(), R"({"1":[1001,1002],"2":[501]})");
  auto forward = std::dynamic_pointer_cast<DCWidgetForward>(
      card.cardLogic().engine->rootGroup->findChildWidgetByViewId("cs"));
  ASSERT_TRUE(forward);
  auto selector = std::dynamic_pointer_cast<DCContactSelector>(forward->target());
  ASSERT_TRUE(selector);
  ASSERT_TRUE(selector->selectResult);
  EXPECT_EQ(json::parse(*selector->selectResult)["persons"][1], "han.meimei@corp.example")
      << "the host's answer as it came";
  EXPECT_EQ(selector->contacts->size(), 3u);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// A chat-ceiling card with neither an appear event nor a card id has no
// appear key: it says so and raises nothing.
TEST_F(DynamicCardHostTest, AChatCeilingCardWithoutAppearKeySaysSo) {
  json map = cardMap("key-nokey",
                     "<layout><flexbox id=\"root\" direction=\"column\"><item id=\"i_lb\" "
                     "view=\"lb\"/></flexbox></layout><views><label id=\"lb\" text=\"c\"/>"
                     "</views><events/><contents/>",
                     json{{"chat_type", 2}, {"chat_id", 5}, {"s_basemsgid", 9}});
  std::string msg = map["msg"];
  const std::string tag = "<tag name=\"card_id\" value=\"t1\"/>";
  msg.erase(msg.find(tag), tag.size());
  map["msg"] = msg;
  map["business_type"] = 6;
  DynamicCard card(map);
  show(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event")) {
    const std::string line = json::parse(*m.params).value("msg", "");
    if (line.find("ceilingPanel") != std::string::npos) lines.push_back(line);
  }
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines)
    EXPECT_EQ(line, "[ceilingPanel]--ceilingPanel: cardId=,_onAppear::key is empty");
  EXPECT_TRUE(DynamicEngineLogic::getInstance().appearTimes.empty());
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

}  // namespace
