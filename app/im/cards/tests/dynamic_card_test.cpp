#include "app/im/cards/dynamic_card.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QClipboard>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/dc_label_dynamic.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/cards/tests/recording_event.h"
#include "app/im/richtext/rich_text.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/services/api2_front_impl.h"
#include "app/services/user_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/tests/widgets_app.h"

namespace {

using engine::testing::widgetsApp;

// The card view below `widget` (it has no meta-object of its own, so
// findChild cannot tell it from other widgets).
DCCardView* cardViewIn(QWidget* widget) {
  if (!widget) return nullptr;
  if (auto* view = dynamic_cast<DCCardView*>(widget)) return view;
  for (auto* child : widget->findChildren<QWidget*>()) {
    if (auto* view = dynamic_cast<DCCardView*>(child)) return view;
  }
  return nullptr;
}

class DynamicCardTest : public CardTest {
 protected:
  DynamicCardTest() {
    RecordingEvent::registerKind();
    RecordingEvent::runs().clear();
    DCReportCounters::instance() = {};
    cardUserReady() = []() -> QCoro::Task<void> { co_return; };
    savedAdapter = cardDataAdapter();
    richTextTransform() = nullptr;
    host.answerHostEvent("dc_cache", Value());
  }
  // A card whose template is cut off inside its engine element.
  json malformedCardMap() {
    json map = cardMap();
    map["template"] = "<template><engine n=\"notice\"";
    return map;
  }
  void showCard(DynamicCard& card) {
    card.resize(400, 600);
    card.show();
    settle();
  }
  ~DynamicCardTest() override {
    cardDataAdapter() = savedAdapter;
    cardUserReady() = [] { return UserManager::initRealCurrentUser(); };
    DynamicCardLogic::flowGenerateFactory() = nullptr;
  }

  json cardMap(const std::string& key = "mk1", const std::string& name = "") const {
    const std::string dir = std::string(VELACORD_TEST_DATA) + "/card_views/";
    return json{{"msg_unique_key", key},
                {"chat_info", json{{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 9}}},
                {"msg", readFile(dir + name + "message.xml")},
                {"template", readFile(dir + name + "template.xml")},
                {"dynamic_content", json::object()},
                {"engine_res_path", dir}};
  }
  // Runs the host answers, the preparation and the queued size reports.
  void settle() {
    for (int i = 0; i < 6; ++i) {
      clock.flush();
      QCoreApplication::processEvents();
    }
  }
  // The exception types of the card reports sent so far.
  std::vector<int> exceptionReports() const {
    std::vector<int> out;
    for (const auto& m : host.sentMessages()) {
      if (!m.params || m.params->find("dynamic_card_exception") == std::string::npos) continue;
      const auto at = m.params->find("\"exceptionType\":");
      if (at != std::string::npos) out.push_back(std::stoi(m.params->substr(at + 16)));
    }
    return out;
  }

  QApplication& app = widgetsApp();
  CardDataAdapter savedAdapter;
};

TEST_F(DynamicCardTest, ShowsLoadingThenThePreparedCardAndReportsItsHeight) {
  DynamicCard card(cardMap());
  EXPECT_EQ(card.shown(), DynamicCard::Shown::loading);
  card.resize(400, 600);
  card.show();
  settle();
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  ASSERT_EQ(sent("page_ready").size(), 1u);
  EXPECT_FALSE(host.sentMessages("page_ready")[0].params) << "no parameters at all";
  EXPECT_EQ(host.sentMessages("page_ready")[0].msgType, "front_msg_type_custom");
  const auto* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->accessibleDescription().toStdString(), "cardId=card-n,token=***,sbmi=mk1");
  EXPECT_EQ(sent("dc_flow_print").back(), (json{{"msg_unique_key", "mk1"}, {"move_to_bottom", 0}}));
  const auto heights = sent("dc_height_changed");
  ASSERT_FALSE(heights.empty());
  // 12 + 40 + 12 + 1 + 12 high.
  EXPECT_EQ(heights[0]["dynamic_card_view_height"], 77.0);
  EXPECT_EQ(heights[0]["msg_unique_key"], "mk1");
  for (size_t i = 0; i < heights.size(); ++i) {
    EXPECT_EQ(heights[i]["dynamic_card_view_height_sequence_num"], static_cast<int64_t>(i));
  }
  EXPECT_TRUE(sent("dc_size_changed").empty());
}

TEST_F(DynamicCardTest, MalformedXmlShowsTheFailureBoxAndReportsABuildFault) {
  DynamicCard card(malformedCardMap());
  showCard(card);
  EXPECT_EQ(card.shown(), DynamicCard::Shown::failed);
  EXPECT_EQ(card.content()->findChild<QWidget*>("DynamicCardFailure") ||
                card.content()->objectName() == "DynamicCardFailure",
            true);
  EXPECT_EQ(exceptionReports(), std::vector<int>{2});
}

TEST_F(DynamicCardTest, AFailedCardKeepsItsFailureBoxWhileARebuildRuns) {
  DynamicCard card(malformedCardMap());
  showCard(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::failed);
  // What every rebuild runs (temporary contents, outside clicks, ...), here
  // with the user's data a while in coming.
  cardUserReady() = []() -> QCoro::Task<void> { co_await engine::delay(50); };
  card.build();
  EXPECT_EQ(card.shown(), DynamicCard::Shown::failed) << "no loading box over the failure";
  clock.advance(20);
  EXPECT_EQ(card.shown(), DynamicCard::Shown::failed);
  clock.advance(50);
  settle();
  EXPECT_EQ(card.shown(), DynamicCard::Shown::failed);
  // A later rebuild that succeeds replaces it.
  Api2FrontImpl::getEventBus().fire(DynamicCardContentUpdateEvent{cardMap()});
  settle();
  EXPECT_EQ(card.shown(), DynamicCard::Shown::failed);
  clock.advance(50);
  settle();
  EXPECT_EQ(card.shown(), DynamicCard::Shown::card);
}

// The texts of a label's pieces, an inline view (an icon) as "[icon WxH]".
std::vector<std::string> pieceTexts(const DCRichText& rt) {
  std::vector<std::string> out;
  for (const auto& p : rt.pieces) {
    out.push_back(p.view ? "[icon " + std::to_string(static_cast<int>(p.viewWidth)) + "x" +
                               std::to_string(static_cast<int>(p.viewHeight)) + "]"
                         : p.text);
  }
  return out;
}

TEST_F(DynamicCardTest, ALabelsLinkShowsItsTitleOnceTheHostNamesIt) {
  DynamicCard card(cardMap());
  card.resize(400, 600);
  card.show();
  settle();
  const std::string url = "https://a.example/x";
  LabelDynamicArgs args;
  args.text = "see " + url + " now";
  args.draftKey = "c_l";
  args.textStyle.fontSize = 14;
  args.cardLogic = &card.cardLogic();
  DCLabelDynamic label(args);
  EXPECT_EQ(pieceTexts(label.content(300)), (std::vector<std::string>{"see ", url, " now"}));
  clock.flush();
  ASSERT_EQ(host.sentMessages("identify_words_by_url").size(), 1u);

  // The host's answer through the front's own dispatch.
  Api2FrontImpl front;
  const int builds = card.buildCount();
  front.toFrontMessageProc(NA2FrontMessage{
      "identify_words_by_url",
      json::array({json{{"url", url}, {"name", "Title"}, {"icon", "https://a.example/i.png"}}})
          .dump()});
  clock.flush();
  EXPECT_GT(card.buildCount(), builds) << "a titled link rebuilds the card";
  const std::vector<std::string> titled{"see ", "[icon 16x16]", "Title", " now"};
  EXPECT_EQ(pieceTexts(label.content(300)), titled);
  // Every later layout keeps the title.
  EXPECT_EQ(pieceTexts(label.content(300)), titled);
  EXPECT_FALSE(label.noLink());
  // A second label with the same address does not ask again.
  DCLabelDynamic again(args);
  EXPECT_EQ(pieceTexts(again.content(300)), titled);
  clock.flush();
  EXPECT_EQ(host.sentMessages("identify_words_by_url").size(), 1u);
}

TEST_F(DynamicCardTest, AFoldingLabelMeasuresItsLinksWithoutTheirIcons) {
  const std::string url = "https://b.example/y";
  Sentence known;
  known.rawSentence = url;
  known.hasTransformed = true;
  known.name = "Title";
  known.icon = "https://b.example/i.png";
  DynamicEngineLogic::getInstance().saveOrUpdateCache(url, known.toMap());
  LabelDynamicArgs args;
  args.text = "see " + url;
  args.draftKey = "c_fold";
  args.textStyle.fontSize = 14;
  args.maxLines = 1;
  args.autoFold = true;
  args.unfoldText = "展开";
  args.foldText = "收起";
  DCLabelDynamic label(args);
  ASSERT_EQ(pieceTexts(label.content(1000)),
            (std::vector<std::string>{"see ", "[icon 16x16]", "Title", ""}));
  DCRichText text;
  text.style = args.textStyle;
  text.pieces = {{"see ", args.textStyle}, {"Title", args.textStyle}};
  const double textWidth = DCRichTextLayout::measure(text, 1000).width;
  // The text and its icon fit one line with 8 to spare: no control.
  EXPECT_FALSE(label.content(std::ceil(textWidth) + 16 + 8).below);
  EXPECT_TRUE(label.content(std::ceil(textWidth) + 16 - 8).below);
}

TEST_F(DynamicCardTest, WidthLimitSetsWidthModeAndSizeReports) {
  struct Case {
    json width;
    std::optional<double> limit;
  };
  const std::vector<Case> cases = {
      {json(200), 272.0}, {json(400), 400.0}, {json("320"), 320.0}, {json(), std::nullopt}};
  for (const auto& c : cases) {
    json map = cardMap();
    if (!c.width.is_null()) map["card_max_width"] = c.width;
    DynamicCard card(map);
    EXPECT_EQ(card.cardMaxWidth(), c.limit) << c.width.dump();
    EXPECT_EQ(card.cardLogic().cardMaxWidth, c.limit);
    EXPECT_EQ(card.needProcessCardSizeForLogicMaxWidth(), c.limit.has_value());
  }
  json map = cardMap();
  map["card_max_width"] = 200;
  DynamicCard card(map);
  card.resize(600, 600);
  card.show();
  settle();
  const auto sizes = sent("dc_size_changed");
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes[0]["dynamic_card_view_size"], (json{{"width", 272.0}, {"height", 77.0}}));
  EXPECT_EQ(sizes[0]["dynamic_card_view_size_sequence_num"], 0);
  EXPECT_TRUE(sent("dc_height_changed").empty());
  // Too thin or unchanged sizes are neither kept nor sent.
  card.onSizeChanged(QSizeF(0.5, 400));
  card.onSizeChanged(QSizeF(272, 77));
  EXPECT_EQ(sent("dc_size_changed").size(), sizes.size());
  EXPECT_EQ(card.cardSize(), QSizeF(272, 77));
  // A width event without a width gives the least limit.
  Api2FrontImpl::getEventBus().fire(DCCardMaxWidthEvent{0});
  clock.flush();
  EXPECT_EQ(card.cardMaxWidth(), 272.0);
}

// The same card shown under another message key forgets its size, and the
// next layout, at the same size, tells the host that size under the new key;
// under the same key an update sends the size it has, and no more.
TEST_F(DynamicCardTest, AContentUpdateUnderANewKeyReportsTheSameSizeAgain) {
  auto limited = [this](const std::string& key) {
    json map = cardMap(key);
    map["card_max_width"] = 200;
    return map;
  };
  DynamicCard card(limited("mk1"));
  card.resize(600, 600);
  card.show();
  settle();
  const json size = {{"width", 272.0}, {"height", 77.0}};
  auto reports = [&] {
    std::vector<std::pair<std::string, json>> out;
    for (const json& r : sent("dc_size_changed"))
      out.push_back({r["msg_unique_key"], r["dynamic_card_view_size"]});
    return out;
  };
  ASSERT_EQ(reports(), (std::vector<std::pair<std::string, json>>{{"mk1", size}}));
  Api2FrontImpl::getEventBus().fire(DynamicCardContentUpdateEvent{limited("mk2")});
  settle();
  EXPECT_EQ(card.cardSize(), QSizeF(272, 77));
  Api2FrontImpl::getEventBus().fire(DynamicCardContentUpdateEvent{limited("mk2")});
  settle();
  EXPECT_EQ(reports(),
            (std::vector<std::pair<std::string, json>>{{"mk1", size}, {"mk2", size}, {"mk2", size}}));
  const auto numbers = sent("dc_size_changed");
  for (size_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(numbers[i]["dynamic_card_view_size_sequence_num"], static_cast<int>(i));
}

TEST_F(DynamicCardTest, InWidthModeACardTakesTheWidthItsViewsNeedUpToTheLimit) {
  // The narrow card is one 48 by 48 picture with 12 around it: 72 by 72.
  const struct {
    const char* name;
    int room;  // the width its parent gives it
    json size;
  } cases[] = {
      {"narrow_", 600, json{{"width", 72.0}, {"height", 72.0}}},
      {"narrow_", 40, json{{"width", 72.0}, {"height", 72.0}}},
      // A line fills what it is given: the limit.
      {"", 600, json{{"width", 400.0}, {"height", 77.0}}},
  };
  for (const auto& c : cases) {
    host.clearSent();
    DCReportCounters::instance() = {};
    json map = cardMap(std::string("mk-") + c.name, c.name);
    map["card_max_width"] = 400;
    DynamicCard card(map);
    card.resize(c.room, 600);
    card.show();
    settle();
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card) << c.name;
    const auto sizes = sent("dc_size_changed");
    ASSERT_FALSE(sizes.empty()) << c.name << c.room;
    EXPECT_EQ(sizes.back()["dynamic_card_view_size"], c.size) << c.name << c.room;
    EXPECT_EQ(card.content()->width(), c.size["width"].get<double>()) << c.name << c.room;
  }
}

TEST_F(DynamicCardTest, ACardInAShorterWindowKeepsAndReportsItsOwnHeight) {
  // A host that fits its window to the card must hear the card's height,
  // not the window's: 12 + 40 + 12 + 1 + 12 high in a window 40 high.
  const struct {
    json limit;
    const char* event;
    json report;
  } cases[] = {
      {json(), "dc_height_changed", json(77.0)},
      {json(200), "dc_size_changed", json{{"width", 272.0}, {"height", 77.0}}},
  };
  for (const auto& c : cases) {
    host.clearSent();
    json map = cardMap();
    if (!c.limit.is_null()) map["card_max_width"] = c.limit;
    // Placed by its window as a page is, not a window of its own.
    QWidget window;
    auto* placed =
        new DynamicCard(map, DynamicCardMode::single, MultiDCSequence::card1, {}, &window);
    DynamicCard& card = *placed;
    window.resize(600, 40);
    card.setGeometry(0, 0, 600, 40);
    window.show();
    settle();
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card) << c.event;
    const auto reports = sent(c.event);
    ASSERT_FALSE(reports.empty()) << c.event;
    const json& last = reports.back();
    EXPECT_EQ(c.limit.is_null() ? last["dynamic_card_view_height"] : last["dynamic_card_view_size"],
              c.report)
        << c.event;
    EXPECT_EQ(card.content()->height(), 77) << c.event;
  }
}

TEST_F(DynamicCardTest, HeightChangesAboveTwelveRebuild) {
  DynamicCard card(cardMap());
  settle();
  const int before = card.buildCount();
  card.onHeightChanged(100);  // from 0
  EXPECT_EQ(card.buildCount(), before + 1);
  card.onHeightChanged(112);  // exactly 12
  EXPECT_EQ(card.buildCount(), before + 1);
  card.onHeightChanged(124.5);
  EXPECT_EQ(card.buildCount(), before + 2);
  card.onHeightChanged(124.5);  // unchanged: not even sent
  card.onHeightChanged(std::numeric_limits<double>::infinity());
  settle();
  auto& logic = DynamicEngineLogic::getInstance();
  logic.saveKeyValue("text_field_height_update_mk1", true);
  const size_t sentBefore = sent("dc_height_changed").size();
  card.onHeightChanged(300);
  EXPECT_EQ(card.buildCount(), before + 2);
  EXPECT_EQ(logic.getKeyValue("text_field_height_update_mk1"), json(false));
  settle();
  const auto heights = sent("dc_height_changed");
  ASSERT_GT(heights.size(), sentBefore);
  EXPECT_EQ(heights[sentBefore]["dynamic_card_view_height"], 300.0);
  size_t reports124 = 0;
  for (const auto& h : heights) reports124 += h["dynamic_card_view_height"] == 124.5;
  EXPECT_EQ(reports124, 1u);
}

// A rebuild keeps the card view and its measuring wrapper: a new build of
// the same size is neither reported nor followed by another rebuild.
TEST_F(DynamicCardTest, ARebuildOfTheSameSizeIsNotReportedAgain) {
  DynamicCard card(cardMap());
  card.resize(400, 600);
  card.show();
  settle();
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  const QWidget* shown = card.content();
  const DCCardView* view = cardViewIn(card.content());
  const size_t reports = sent("dc_height_changed").size();
  const int builds = card.buildCount();
  card.build();
  settle();
  EXPECT_EQ(card.buildCount(), builds + 1);
  EXPECT_EQ(card.content(), shown);
  EXPECT_EQ(cardViewIn(card.content()), view);
  EXPECT_EQ(sent("dc_height_changed").size(), reports);
}

TEST_F(DynamicCardTest, ContentUpdatesOfChatCeilingCardsNeedTheSameCardId) {
  auto ceiling = [this](const std::string& cardId) {
    json map = cardMap();
    map["business_type"] = 6;
    map["business_data"] = json{{"card_id", cardId}};
    return map;
  };
  DynamicCard card(ceiling("a"));
  settle();
  auto& bus = Api2FrontImpl::getEventBus();
  const int before = card.buildCount();
  bus.fire(DynamicCardContentUpdateEvent{ceiling("b")});
  clock.flush();
  EXPECT_EQ(card.buildCount(), before);
  bus.fire(DynamicCardContentUpdateEvent{ceiling("a")});
  clock.flush();
  EXPECT_EQ(card.buildCount(), before + 1);
  json message = cardMap("mk2");
  bus.fire(DynamicCardContentUpdateEvent{message});
  clock.flush();
  EXPECT_EQ(card.buildCount(), before + 2);
  EXPECT_EQ(card.cardParams()["msg_unique_key"], "mk2");
  EXPECT_FALSE(DynamicEngineLogic::getInstance().updateMode);
}

// Each shown card hands the host's browser message to the engine logic;
// the listener of the last opened browser hears each message once.
TEST_F(DynamicCardTest, TheBrowserListenerHearsEachHostMessageOnceWithTwoCardsShown) {
  struct Listener : DCBrowserOpenCloseListener {
    std::vector<std::string> heard;
    void onOpened() override { heard.push_back("opened"); }
    void onClosed() override { heard.push_back("closed"); }
  };
  auto listener = std::make_shared<Listener>();
  DynamicEngineLogic::getInstance().browserOpenCloseListener = listener;
  DynamicCard first(cardMap("mk1"));
  DynamicCard second(cardMap("mk2"));
  settle();
  DynamicCardReceiver receiver(Api2FrontImpl::getEventBus());
  for (const char* event : {"opened", "closed"}) {
    const QByteArray params = QByteArray("{\"event\":\"") + event + "\"}";
    receiver.onReceiveMsg(NA2FrontMessage{"dc_browser_event", params.toBase64().toStdString()});
  }
  clock.flush();
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"opened", "closed"}));
}

// While the card prepares, the loading box's indicator turns: it repaints on
// its own as time passes, and each picture shows it further on.
TEST_F(DynamicCardTest, TheLoadingIndicatorTurnsWhileTheCardPrepares) {
  cardUserReady() = []() -> QCoro::Task<void> { co_await engine::delay(60000); };
  DynamicCard card(cardMap());
  card.resize(400, 600);
  card.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(card.shown(), DynamicCard::Shown::loading);
  QWidget* box = card.findChild<QWidget*>(QStringLiteral("DynamicCardLoading"));
  ASSERT_TRUE(box);
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  box->installEventFilter(&counter);
  const QImage before = box->grab().toImage();
  counter.paints = 0;
  clock.advance(250);
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0) << "it repaints without being asked";
  const QImage later = box->grab().toImage();
  EXPECT_NE(before, later);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::loading);
  box->removeEventFilter(&counter);
}

TEST_F(DynamicCardTest, SecondaryClickOnAPreparedCardAsksForTheMenuOnce) {
  DynamicCard card(cardMap());
  card.resize(400, 600);
  card.show();
  settle();
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  // Where the user clicks: on the card's view, over its text.
  QWidget* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  const QPointF at(20, 20);
  pointer_events::click(view, at, Qt::RightButton);
  pointer_events::click(view, at);
  settle();
  EXPECT_EQ(sent("dc_long_pressed"), (std::vector<json>{json{{"msg_unique_key", "mk1"}}}));
}

TEST_F(DynamicCardTest, CardListAccountsTheSecondCardsWidth) {
  auto list = [](json first, json second) {
    json cards = json::array({std::move(first)});
    if (!second.is_null()) cards.push_back(std::move(second));
    return json{{"msg_unique_key", "list"},
                {"chat_info", json{{"chat_type", 1}, {"flag", 0}}},
                {"card_info", cards}};
  };
  MultiDynamicCard two(list(json{{"card_max_width", 280}}, json::object()));
  EXPECT_EQ(two.showCount(), 2);
  EXPECT_EQ(two.card2MaxWidth(), 304);
  EXPECT_EQ(two.cardMaxWidth(), 280.0);
  two.onCard1SizeChanged(QSizeF(250, 100));
  two.onCard2SizeChanged(QSizeF(0, 50));
  EXPECT_EQ(two.card2Size(), QSizeF(280, 50));
  EXPECT_EQ(sent("dc_size_changed").back()["dynamic_card_view_size"],
            (json{{"width", 280.0}, {"height", 160.0}}));
  two.onCard1SizeChanged(QSizeF(320, 100));
  two.onCard2SizeChanged(QSizeF(0, 50));
  EXPECT_EQ(two.card2Size(), QSizeF(0, 50));
  EXPECT_EQ(sent("dc_size_changed").back()["dynamic_card_view_size"]["width"], 320.0);

  MultiDynamicCard none(list(json::object(), json()) = json{{"msg_unique_key", "empty"}});
  EXPECT_EQ(none.showCount(), 0);
  EXPECT_EQ(none.card1Size(), QSizeF(300, 300));
  EXPECT_EQ(sent("dc_size_changed").back()["msg_unique_key"], "empty");

  // An update holding one card reaches the second card, which ignores it;
  // the list rebuilds with one card.
  MultiDynamicCard changing(list(json::object(), json{{"card_max_width", 100}}));
  EXPECT_EQ(changing.card2MaxWidth(), 272);
  Api2FrontImpl::getEventBus().fire(DynamicCardContentUpdateEvent{list(json::object(), json())});
  clock.flush();
  EXPECT_EQ(changing.showCount(), 1);
  // An update of the same shape leaves the list as it is (its cards update
  // themselves), with or without a background; another background rebuilds it.
  for (const json& bg : {json(), json("#F0F0F0")}) {
    json first = bg.is_null() ? json::object() : json{{"card_bg_color", bg}};
    MultiDynamicCard same(list(first, json::object()));
    DynamicCard* shown = same.card(0);
    Api2FrontImpl::getEventBus().fire(DynamicCardContentUpdateEvent{list(first, json::object())});
    clock.flush();
    EXPECT_EQ(same.card(0), shown) << bg;
    Api2FrontImpl::getEventBus().fire(
        DynamicCardContentUpdateEvent{list(json{{"card_bg_color", "#123456"}}, json::object())});
    clock.flush();
    EXPECT_NE(same.card(0), shown) << bg;
  }
  // The card list numbers its reports on its own counter.
  EXPECT_GE(DCReportCounters::instance().list, 3);
  EXPECT_EQ(DCReportCounters::instance().size, 0);
}

TEST_F(DynamicCardTest, PrepareReportsWhereItFailedAndRaisesAgain) {
  DynamicCardLogic logic;
  auto run = [&](json map) {
    logic = DynamicCardLogic{};
    auto result = engine::toFuture(prepare(std::move(map), logic));
    settle();
    try {
      result.get();
      return std::string("ok");
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  };
  json rich = cardMap();
  rich["chat_info"]["flag"] = 8;
  EXPECT_NE(run(rich), "ok");
  json noChatType = cardMap();
  noChatType["chat_info"] = json{{"chat_id", 5}};
  EXPECT_EQ(run(noChatType), "the card has no chat type");
  json badType = cardMap();
  badType["business_type"] = 7;
  EXPECT_NE(run(badType), "ok");
  EXPECT_EQ(exceptionReports(), (std::vector<int>{2, 3, 2}));
  // Each report carries the first five lines of the stack where it was caught.
  int traced = 0;
  for (const auto& m : host.sentMessages()) {
    if (!m.params || m.params->find("dynamic_card_exception") == std::string::npos) continue;
    const json report = json::parse(*m.params, nullptr, false);
    if (report.is_discarded() || !report.contains("body")) continue;  // the log line of it
    const std::string trace = report["body"]["param"].value("stackTrace", std::string());
    ++traced;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 4) << trace;
    EXPECT_EQ(trace.find("callStack"), std::string::npos) << "the helper's own frame is left out";
  }
  EXPECT_EQ(traced, 3);

  // With a transformation the caller's map stays as it was.
  std::string seen;
  richTextTransform() = [&](const std::string& msg, DynamicCardLogic& l) {
    seen = msg;
    l.richTextElements = json::array({"block"});
    return msg;
  };
  const json before = rich;
  EXPECT_EQ(run(rich), "ok");
  EXPECT_EQ(seen, before["msg"].get<std::string>());
  EXPECT_EQ(logic.richTextElements, json::array({"block"}));
  EXPECT_EQ(rich, before);
}

TEST_F(DynamicCardTest, OnlyNativelyBuiltCardsGoThroughTheAdapter) {
  int adapted = 0;
  cardDataAdapter() = [&](json params, DynamicCardLogic&) {
    ++adapted;
    return params;
  };
  for (int type : {6, 0, 5}) {
    DynamicFrameworkReportUtil::instance().reportDisabled = false;
    DynamicCardLogic logic;
    json map = cardMap();
    map["business_type"] = type;
    auto result = engine::toFuture(prepare(map, logic));
    settle();
    EXPECT_TRUE(result.get().view) << type;
    EXPECT_EQ(adapted, type == 6 ? 0 : (type == 0 ? 1 : 2));
    EXPECT_EQ(DynamicFrameworkReportUtil::instance().reportDisabled, type != 6);
    EXPECT_EQ(logic.reportScene, type == 6 ? "ceiling_panel" : "message");
  }
}

// Closes the selection menus a card opened on a secondary click.
void closeCardSelectionMenus() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->objectName() == "CardSelectionMenu")
      menu->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DynamicCardTest, SelectionAreasRememberTheTextAndTheMergedOneAsksTheHostForItsMenu) {
  struct Case {
    const char* name;
    const char* key;
    const char* files;
    const char* area;
    std::vector<std::string> menuAsks;  // the selected texts the host is asked about
  };
  const std::vector<Case> cases = {
      {"merged message", "mk7", "merged_", "merged", {"abc", ""}},
      {"plain card", "mk8", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicCardLogic logic;
    auto built = engine::toFuture(logic.buildEngine(cardMap(c.key, c.files)));
    settle();
    DCViewPtr view = logic.createDynamicView(built.get(), logic);
    if (std::string(c.area) == "merged") EXPECT_EQ(view->selectionArea, "merged");
    ASSERT_TRUE(view->textSelection) << "the card's text can be selected";
    view->textSelection->onSelectionChanged(std::string("abc"));
    view->textSelection->onContextMenu();
    view->textSelection->onSelectionChanged(std::nullopt);
    view->textSelection->onContextMenu();
    settle();
    std::vector<std::string> asked;
    for (const json& m : sent("dc_selection_menu")) {
      if (m.value("msg_unique_key", "") == c.key) asked.push_back(m.value("selected_content", "?"));
    }
    EXPECT_EQ(asked, c.menuAsks);
    closeCardSelectionMenus();
  }
}

// A card with message menus offers the standard text-selection menu on a
// secondary click: copy what is selected, or select the whole card.
TEST_F(DynamicCardTest, ACardWithMessageMenusOffersTheStandardSelectionMenu) {
  const auto openMenu = [] {
    QMenu* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->objectName() == "CardSelectionMenu" &&
                                                menu->isVisible())
        found = menu;
    return found;
  };
  const auto action = [](QMenu* menu, const char* name) {
    return menu->findChild<QAction*>(QString::fromLatin1(name));
  };
  // Menus another test opened and left are not this test's.
  const auto closeMenus = closeCardSelectionMenus;
  closeMenus();
  DynamicCardLogic logic;
  auto built = engine::toFuture(logic.buildEngine(cardMap("mk9", "")));
  settle();
  auto cardEngine = built.get();
  cardEngine->msgMenus.emplace();
  DCViewPtr view = logic.createDynamicView(cardEngine, logic);
  EXPECT_EQ(view->selectionArea, "standard");
  ASSERT_TRUE(view->textSelection);
  int selectedAll = 0;
  view->textSelection->selectAll = [&] { ++selectedAll; };

  // Nothing selected: copy is offered greyed, select all runs the area's select-all.
  view->textSelection->onContextMenu();
  QMenu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(action(menu, "CardSelectionCopy"), nullptr);
  EXPECT_EQ(action(menu, "CardSelectionCopy")->text(), "Copy");
  EXPECT_FALSE(action(menu, "CardSelectionCopy")->isEnabled());
  EXPECT_EQ(action(menu, "CardSelectionSelectAll")->text(), "Select all");
  action(menu, "CardSelectionSelectAll")->trigger();
  EXPECT_EQ(selectedAll, 1);
  closeMenus();

  // A selection: copy puts it on the clipboard.
  QGuiApplication::clipboard()->clear();
  view->textSelection->onSelectionChanged(std::string("weekly report"));
  view->textSelection->onContextMenu();
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(action(menu, "CardSelectionCopy")->isEnabled());
  action(menu, "CardSelectionCopy")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "weekly report");
  closeMenus();
  EXPECT_TRUE(sent("dc_selection_menu").empty()) << "the standard menu asks the host nothing";

  // Without message menus the card's area has no menu at all.
  cardEngine->msgMenus.reset();
  view = logic.createDynamicView(cardEngine, logic);
  EXPECT_EQ(view->selectionArea, "no_menu");
  view->textSelection->onContextMenu();
  EXPECT_EQ(openMenu(), nullptr);
}

TEST_F(DynamicCardTest, ViewBuildChoosesSelectionPrintingAndAppearRuns) {
  DynamicCardLogic logic;
  json map = cardMap("mk3", "merged_");
  map["need_flow_print"] = 1;
  auto built = engine::toFuture(logic.buildEngine(map));
  settle();
  auto cardEngine = built.get();
  // The root allows printing but no flow view is installed: the plain view.
  DCViewPtr view = logic.createDynamicView(cardEngine, logic);
  EXPECT_EQ(view->selectionArea, "merged");
  const std::string firstKey = view->key;
  EXPECT_NE(logic.createDynamicView(cardEngine, logic)->key, firstKey);

  // A finished print turns progressive printing off.
  int factoryRuns = 0;
  DynamicCardLogic::flowGenerateFactory() = [&](const DynamicCardLogic::FlowGenerateArgs& a) {
    ++factoryRuns;
    EXPECT_EQ(a.key.rfind("9_", 0), 0u);
    return std::make_shared<DCViewNode>();
  };
  logic.createDynamicView(cardEngine, logic);
  EXPECT_EQ(factoryRuns, 1);
  DynamicEngineLogic::getInstance().saveKeyValue("dc_print_end_5_9", true);
  logic.needFlowPrint = 1;
  logic.createDynamicView(cardEngine, logic);
  EXPECT_EQ(factoryRuns, 1);
  EXPECT_EQ(logic.needFlowPrint, 0);
  DynamicCardLogic::flowGenerateFactory() = nullptr;

  // A chat-ceiling card: a mark, no selection, appear events once a minute.
  logic.hasBusinessType = true;
  logic.businessType = DCBusinessType::chatCeilingPanel;
  for (int i = 0; i < 3; ++i) logic.createDynamicView(cardEngine, logic);
  EXPECT_EQ(RecordingEvent::runs().size(), 1u);
  clock.advance(60001);
  view = logic.createDynamicView(cardEngine, logic);
  EXPECT_EQ(RecordingEvent::runs().size(), 2u);
  EXPECT_TRUE(view->selectionArea.empty());
  ASSERT_EQ(view->children.size(), 2u);
  // The mark lies over the card's left edge: the card's own view comes first
  // and keeps the whole width.
  EXPECT_EQ(view->kind, "stack");
  EXPECT_NE(view->children[0]->key.rfind("dc_work_card_mark_", 0), 0u);
  // The work-card mark: its picture, and the hover picture while the pointer is over it.
  const auto& mark = view->children[1];
  EXPECT_EQ(mark->stackAlign, "left");
  EXPECT_EQ(mark->key.rfind("dc_work_card_mark_", 0), 0u);
  EXPECT_EQ(mark->kind, "image");
  EXPECT_EQ(mark->width, 16);
  EXPECT_EQ(mark->height, 16);
  EXPECT_EQ(mark->margins.top, 70);
  EXPECT_EQ(mark->tooltip, "该能力由工作卡提供");
  const std::string normal = cardAssetPath("images/dynamic_card/ic_dynamic_card_normal.png");
  const std::string hover = cardAssetPath("images/dynamic_card/ic_dynamic_card_hover.png");
  EXPECT_EQ(mark->imagePath, normal);
  for (const std::string& picture : {normal, hover})
    EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull()) << picture;
  ASSERT_TRUE(mark->hoverEvents && mark->onHoverEnter && mark->onHoverExit);
  mark->onHoverEnter();
  EXPECT_EQ(mark->imagePath, hover);
  mark->onHoverExit();
  EXPECT_EQ(mark->imagePath, normal);
  // A tap opens the help document in the browser, as a card's links open.
  ASSERT_TRUE(mark->onTap);
  host.clearSent();
  mark->onTap();
  clock.flush();
  const auto opened = sentActions();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["action"], "open_browser");
  EXPECT_EQ(opened[0]["action_data"]["url"], DynamicCardLogic::workCardHelpUrl());
  EXPECT_TRUE(host.sentMessages("open_url").empty());

  // Every quick-filter card fades out at its right end.
  logic.businessType = DCBusinessType::msgFilter;
  EXPECT_TRUE(logic.createDynamicView(cardEngine, logic)->rightFade);
}

}  // namespace

namespace {

class DynamicCardPictureTest : public DynamicCardTest {
 protected:
  ~DynamicCardPictureTest() override { cardUiIsEnglish() = previousLanguage; }
  // Written where VELACORD_CARD_SCREENSHOT_DIR points, for a person to look at.
  static void keep(const QImage& image, const std::string& name) {
    if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT_DIR")) {
      image.save(QString::fromStdString(std::string(out) + "/" + name), "PNG");
    }
  }
  static bool near(QRgb a, QColor b, int tolerance = 16) {
    const QColor x = QColor::fromRgb(a);
    return std::abs(x.red() - b.red()) <= tolerance &&
           std::abs(x.green() - b.green()) <= tolerance &&
           std::abs(x.blue() - b.blue()) <= tolerance;
  }
  std::function<bool()> previousLanguage = cardUiIsEnglish();
};

TEST_F(DynamicCardPictureTest, ShowcaseCardInBothLanguages) {
  for (const bool english : {false, true}) {
    cardUiIsEnglish() = [english] { return english; };
    json map = cardMap("mk-s", "showcase_");
    map["need_border"] = 1;
    DynamicCard card(map);
    card.resize(420, 320);
    card.show();
    settle();
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
    auto* view = cardViewIn(card.content());
    ASSERT_TRUE(view);
    const DCPlacedView* ok = nullptr;
    const DCPlacedView* gone = nullptr;
    const DCPlacedView* logo = nullptr;
    for (const auto& v : view->placedViews()) {
      if (v.node->key == "ok") ok = &v;
      if (v.node->key == "gone") gone = &v;
      if (v.node->key == "logo") logo = &v;
    }
    ASSERT_TRUE(ok && gone && logo);
    EXPECT_EQ(ok->node->text, english ? "Approve" : "同意");
    // The pointer over the first button shows its highlight.
    const QPointF over = ok->rect.center();
    QMouseEvent move(QEvent::MouseMove, over, view->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    const QImage image = card.grab().toImage();
    keep(image, english ? "dynamic_card_en.png" : "dynamic_card_zh.png");
    const QPoint inCard = view->mapTo(&card, QPoint(0, 0));
    auto at = [&](QPointF p) { return image.pixel((p + inCard).toPoint()); };
    EXPECT_TRUE(near(at(QPointF(ok->rect.left() + 20, ok->rect.top() + 4)), QColor("#2A62D9")));
    EXPECT_TRUE(near(at(QPointF(gone->rect.left() + 20, gone->rect.top() + 4)), Qt::white));
    EXPECT_TRUE(near(at(logo->rect.topLeft() + QPointF(24, 4)), QColor("#3377FF")));
    // The border: 1 wide at the side, in (232, 233, 235).
    EXPECT_TRUE(
        near(image.pixel(inCard.x(), inCard.y() + view->height() / 2), QColor(232, 233, 235), 8));
  }
}

TEST_F(DynamicCardPictureTest, AQuickFilterCardFadesOutAtItsRightEnd) {
  // Full width, where the fade lies over the progress bar's percentage.
  QImage pictures[2];
  for (const int type : {0, 1}) {
    json map = cardMap("mk-f" + std::to_string(type), "showcase_");
    map["business_type"] = type;
    DynamicCard card(map);
    card.resize(1024, 320);
    card.show();
    settle();
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card) << type;
    pictures[type] = card.grab().toImage();
  }
  keep(pictures[0], "dynamic_card_filter_type_full_width.png");
  EXPECT_NE(pictures[0], pictures[1]);
  // Opaque white from 60 % of the 24 wide area that ends 38 from the right edge.
  const int right = pictures[0].width() - 38 - 1;
  int shaded = 0;
  for (int y = 0; y < pictures[0].height(); ++y) {
    if (pictures[0].pixel(right, y) != pictures[1].pixel(right, y)) {
      EXPECT_EQ(QColor(pictures[0].pixel(right, y)), QColor(Qt::white)) << y;
      ++shaded;
    }
  }
  EXPECT_GT(shaded, 0);
  EXPECT_LE(shaded, 30);
}

TEST_F(DynamicCardPictureTest, FailureBoxForMalformedXml) {
  json map = cardMap();
  map["msg"] = "<msg><text";
  map["need_border"] = 1;
  DynamicCard card(map);
  card.resize(420, 320);
  card.show();
  settle();
  ASSERT_EQ(card.shown(), DynamicCard::Shown::failed);
  const QImage image = card.grab().toImage();
  keep(image, "dynamic_card_failure.png");
  // White, 300 high, with dark text in the middle.
  EXPECT_TRUE(near(image.pixel(40, 150), Qt::white));
  bool dark = false;
  for (int x = 150; x < 270 && !dark; ++x) {
    for (int y = 140; y < 160 && !dark; ++y) dark = qGray(image.pixel(x, y)) < 100;
  }
  EXPECT_TRUE(dark);
}

}  // namespace

namespace {

TEST_F(DynamicCardPictureTest, BorderClipsTheCardToRoundCornersAndDrawsOverIt) {
  auto* red = new QWidget;
  red->setAutoFillBackground(true);
  QPalette palette = red->palette();
  palette.setColor(QPalette::Window, Qt::red);
  red->setPalette(palette);
  EXPECT_EQ(WrapWithBorder(false, red), red);

  QWidget window;
  window.setAutoFillBackground(true);
  palette.setColor(QPalette::Window, Qt::blue);
  window.setPalette(palette);
  QWidget* framed = WrapWithBorder(true, red);
  framed->setParent(&window);
  framed->setGeometry(0, 0, 120, 80);
  window.resize(120, 80);
  window.show();
  settle();
  const QImage image = window.grab().toImage();
  keep(image, "dynamic_card_border.png");
  const QColor border(232, 233, 235);
  auto at = [&](int x, int y) { return image.pixel(x, y); };
  // One wide at the top and the sides, in front of the card.
  EXPECT_TRUE(near(at(60, 0), border, 4));
  EXPECT_TRUE(near(at(0, 40), border, 4));
  EXPECT_TRUE(near(at(119, 40), border, 4));
  EXPECT_TRUE(near(at(60, 1), Qt::red, 4));
  EXPECT_TRUE(near(at(1, 40), Qt::red, 4));
  EXPECT_TRUE(near(at(118, 40), Qt::red, 4));
  // One and a half at the bottom: a full row, then a half-covered one.
  EXPECT_TRUE(near(at(60, 79), border, 4));
  const QColor half = QColor::fromRgb(at(60, 78));
  EXPECT_GT(half.green(), 60);
  EXPECT_LT(half.green(), 200);
  EXPECT_TRUE(near(at(60, 77), Qt::red, 4));
  // Corners of radius 11: what lies outside them shows what is behind the card.
  for (const QPoint p : {QPoint(1, 1), QPoint(118, 1), QPoint(1, 78), QPoint(118, 78)}) {
    EXPECT_TRUE(near(at(p.x(), p.y()), Qt::blue, 4)) << p.x() << "," << p.y();
  }
  EXPECT_TRUE(near(at(6, 6), Qt::red, 4));
  EXPECT_FALSE(near(at(2, 2), Qt::red, 60));
}

}  // namespace

// A secondary click on a merged-message card, where the user makes it, asks
// the host for its menu once, with nothing selected on a card without text.
TEST_F(DynamicCardTest, SecondaryClickOnAMergedMessageAsksTheHostForItsMenu) {
  json map = cardMap("mk7");
  for (const char* k : {"msg", "template"}) {
    std::string t = map[k];
    t.replace(t.find("n=\"notice\""), 10, "n=\"im_merged_msg_list\"");
    map[k] = t;
  }
  DynamicCard card(map);
  card.resize(400, 600);
  card.show();
  settle();
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  QWidget* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  pointer_events::click(view, QPointF(20, 20), Qt::RightButton);
  settle();
  const auto asks = sent("dc_selection_menu");
  EXPECT_EQ(asks, (std::vector<json>{json{{"msg_unique_key", "mk7"}, {"selected_content", ""}}}));
}

namespace {

// A quick-button card the host builds from its business data: a click on the
// first button shown, as the window delivers it, reports that button, not
// the one the host listed first.
TEST_F(DynamicCardTest, AQuickButtonClickReportsTheButtonShownThere) {
  json map = json::parse(fixture("adapter/quick_button.json"));
  map["template"] = R"(<engines><engine n="qbtn" v="1" t="vcengine">
<layout><flexbox id="root" direction="column"><item id="i_l" view="quickButtonView"/></flexbox></layout>
<views><list_view id="quickButtonView" content="${quickButtons.content}" direction="horizontal">
<flexbox id="processCell" direction="row"><flexbox id="quickButtonFlexbox" direction="row" click="ev_btn">
<item id="i_t" view="t"/></flexbox></flexbox></list_view>
<label id="t" text="${title.content}"/></views>
<events><interactive_msg id="ev_btn"/></events>
</engine></engines>)";
  DynamicCard card(map);
  showCard(card);
  ASSERT_EQ(card.shown(), DynamicCard::Shown::card);
  DCCardView* view = cardViewIn(card.content());
  ASSERT_TRUE(view);
  // The visible order puts buttonId 2 ("官网") first, buttonId 1 ("签到") second.
  std::optional<QRectF> first;
  for (const auto& v : view->placedViews()) {
    if (v.text && v.text->plainText() == "官网") first = v.rect;
  }
  ASSERT_TRUE(first);
  window_events::Pointer pointer(*view);
  pointer.click(*view, first->center());
  settle();
  EXPECT_EQ(RecordingEvent::runs().size(), 1u);
  std::vector<json> reports;
  for (const json& r : sent("local_report")) {
    if (r.value("rep_id", "") == "10001.6.33") reports.push_back(r);
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["rep_params"]["button"]["buttonId"], 2);
  EXPECT_EQ(reports[0]["rep_params"]["chatid"], "777");
  EXPECT_EQ(reports[0]["rep_params"]["chattype"], "2");
  EXPECT_EQ(reports[0]["rep_params"]["source"], "4100000001");
}

}  // namespace
