// Cards shown as the IM windows build them, against the dev host's own
// handlers: its card cache ("dc_cache") and its card actions ("dc_action"),
// with the host's card messages pushed back as the host sends them.
#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/cards/card_app_sources.h"
#include "app/im/cards/countdown_widget.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host.h"
#include "platform/engine/future.h"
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
    for (const char* event : {"dc_cache", "dc_action"}) {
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
  std::vector<json> sent(const std::string& event) const {
    std::vector<json> out;
    for (const auto& m : host.sentMessages(event)) {
      out.push_back(m.params ? json::parse(*m.params) : json());
    }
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
nlohmann::ordered_json loadingCard(const std::string& dir) {
  const std::string msg =
      "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"act\" v=\"1\"/>"
      "</engines><tags><tag name=\"card_id\" value=\"slow\"/>"
      "<tag name=\"interactivity_token\" value=\"t-slow\"/></tags></text></msg>";
  const std::string tpl =
      "<template><engine n=\"act\" v=\"1\" t=\"vcengine\"><layout>"
      "<flexbox id=\"root\" direction=\"column\"><item id=\"i_ok\" view=\"ok\"/></flexbox>"
      "</layout><views><button id=\"ok\" click=\"ev_ok\"><normal title=\"OK\"/></button></views>"
      "<events><interactive_msg id=\"ev_ok\" method=\"approve\" loading_style=\"1\""
      " onsuccess=\"ev_done\"/>"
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

}  // namespace
