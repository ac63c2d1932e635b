/*
 * Runs two kinds of card widget on a clock the tests move by hand: a flow print that reveals a
 * card's elements step by step, and a workflow card nested in an outer card. Both fixtures build
 * an engine from template XML, ask it for a view tree, and check that tree, the messages the host
 * received and the state held in the DynamicEngineLogic singleton. Timed changes happen only when
 * a test advances or flushes the clock, so build, advance, flush and expectation must stay in that
 * order. One test also places the tree in a real card view and reads its pixels.
 */
#include "app/im/card_views/dc_workflow_card_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/lottie_asset_view.h"

namespace {

const char* kMessage =
    "<msg><text cfn=\"8\" c=\"card\"><contents/><engines><engine t=\"vcengine\" n=\"f\" v=\"1\"/>"
    "</engines></text></msg>";

class DCFlowGenerateWidgetTest : public CardTest {
 protected:
  // Every test here prints the same message under the same ids, and a kept tree outlives its view.
  // Without forgetting the trees on both sides of a test, the next one would resume a
  // half-revealed print instead of starting at its first element.
  DCFlowGenerateWidgetTest() { DCFlowGenerateWidget::forgetTrees(); }
  ~DCFlowGenerateWidgetTest() override { DCFlowGenerateWidget::forgetTrees(); }
  // A card whose root holds `items`; its views are lines.
  void card(const std::string& items, const std::string& views) {
    const std::string xml =
        "<template><engine n=\"f\" v=\"1\" t=\"vcengine\"><layout><flexbox id=\"root\" "
        "direction=\"column\" flow_print=\"1\">" +
        items + "</flexbox></layout><views>" + views + "</views></engine></template>";
    logic.engine = DynamicCardEngine::buildEngine(std::nullopt, kMessage, xml, json::object());
    logic.chatInfo = std::make_shared<ChatInfo>();
    // Chat id 5 and message id 9 form the "5_9" at the end of the keys the tests read and write,
    // such as "dc_print_end_5_9". Change them together with those keys.
    logic.chatInfo->chatId = 5;
    logic.chatInfo->sBasemsgid = 9;
    logic.chatInfo->chatType = 1;
    logic.chatInfo->engine = logic.engine;
    logic.msgUniqueKey = "k";
    logic.needFlowPrint = 1;
  }
  // Needs card() first, since it reads the engine's root group. The arguments carry a plain
  // pointer to the fixture's `logic`, which as a member outlives the views a test holds in its
  // locals.
  DCViewPtr flow(bool serverEnd) {
    return DCFlowGenerateWidget::build(
        DynamicCardLogic::FlowGenerateArgs{"9_1", logic.engine->rootGroup, 1, serverEnd, &logic});
  }
  // Counts the node itself and then its whole subtree, so it gives the number of elements revealed
  // so far whatever boxes wrap them. The view must not be null.
  static int lines(const DCViewPtr& v) {
    int n = v->kind == "line" ? 1 : 0;
    for (const auto& c : v->children) n += lines(c);
    return n;
  }
  // The "move_to_bottom" value of each print message, in sending order, so the front is what the
  // print said first.
  std::vector<int> bottoms() const {
    std::vector<int> out;
    for (const auto& m : host.sentMessages("dc_flow_print"))
      out.push_back(json::parse(*m.params)["move_to_bottom"].get<int>());
    return out;
  }
  DynamicCardLogic logic;
};

const char* kThreeItems =
    "<item id=\"a\" view=\"la\"/><item id=\"b\" view=\"lb\"/><item id=\"c\" view=\"lc\"/>";
const char* kThreeLines = "<line id=\"la\"/><line id=\"lb\"/><line id=\"lc\"/>";

TEST_F(DCFlowGenerateWidgetTest, RevealsAnElementPerTickAndEndsWhole) {
  card(kThreeItems, kThreeLines);
  auto view = flow(true);
  // The build itself reveals the first element; each 300 ms after it adds one, giving 1, 2 and 3
  // lines at 0, 300 and 600 ms.
  EXPECT_EQ(lines(view), 1);
  clock.advance(300);
  EXPECT_EQ(lines(view), 2);
  clock.advance(300);
  clock.flush();
  EXPECT_EQ(lines(view), 3) << "the whole card";
  EXPECT_EQ(DynamicEngineLogic::getInstance().getKeyValue("dc_print_end_5_9"), json(true));
  const auto b = bottoms();
  // Stops the test here if messages are missing, because front() on an empty vector is undefined.
  ASSERT_GE(b.size(), 3u);
  EXPECT_EQ(b.front(), 1);
  // Only asks that a 0 was sent at some point, not that it came last.
  EXPECT_NE(std::find(b.begin(), b.end(), 0), b.end());
  // Ten more steps' worth of time: the count must stay at 3 and no timer may be left waiting.
  clock.advance(3000);
  EXPECT_EQ(lines(view), 3);
  EXPECT_EQ(clock.pendingCount(), 0u) << "the tick stopped";
}

TEST_F(DCFlowGenerateWidgetTest, WithoutTheServersEndTheLastElementWaits) {
  card(kThreeItems, kThreeLines);
  auto view = flow(false);
  clock.advance(600);
  clock.flush();
  // The same 600 ms shows all three lines when the server has ended; here the print holds at two
  // and does not record its end.
  EXPECT_EQ(lines(view), 2);
  EXPECT_FALSE(DynamicEngineLogic::getInstance().getKeyValue("dc_print_end_5_9"));
  // A later build resumes from the kept tree; the server's end shows the rest.
  view.reset();
  auto again = flow(true);
  // Two lines straight after the build show the resume, as a fresh print would start with one.
  EXPECT_EQ(lines(again), 2);
  clock.advance(300);
  clock.flush();
  EXPECT_EQ(lines(again), 3);
}

TEST_F(DCFlowGenerateWidgetTest, ABoxWithoutFlowPrintShowsInOneStep) {
  card(
      "<flexbox id=\"box\" direction=\"column\" flow_print=\"0\">"
      "<item id=\"a\" view=\"la\"/><item id=\"b\" view=\"lb\"/></flexbox><item id=\"c\" "
      "view=\"lc\"/>",
      kThreeLines);
  auto view = flow(true);
  // No time has passed: the box's two lines and the leaf after it all come with the build, 2 + 1 =
  // 3.
  EXPECT_EQ(lines(view), 3) << "the box whole, then the next leaf";
}

// A print whose tree never reaches the card's node count keeps ticking
// until its view goes away.
TEST_F(DCFlowGenerateWidgetTest, APrintThatStopsGrowingTicksUntilItsViewGoes) {
  card(kThreeItems, kThreeLines);
  auto view = flow(true);
  // The revealed set is lost before every tick, so each walk reveals the
  // first element again and the tree never grows.
  for (int ticks = 0; ticks < 100; ++ticks) {
    DynamicEngineLogic::getInstance().saveKeyValue("dc_added_5_9", "");
    // Advancing by the widget's own tick length makes one pass of the loop one tick, even if that
    // length changes.
    clock.advance(DCFlowGenerateWidget::kTickMs);
    clock.flush();
    ASSERT_GT(clock.pendingCount(), 0u) << "tick " << ticks;
  }
  EXPECT_EQ(lines(view), 1);
  EXPECT_FALSE(DynamicEngineLogic::getInstance().getKeyValue("dc_print_end_5_9"));
  // Dropping the view is the only thing that ends this print, so it must come before the check
  // that no timer is pending.
  view.reset();
  clock.flush();
  EXPECT_EQ(clock.pendingCount(), 0u) << "the view went, and its tick with it";
}

TEST_F(DCFlowGenerateWidgetTest, NodeCounts) {
  card(
      "<flexbox id=\"box\" direction=\"column\"><item id=\"a\" view=\"la\"/>"
      "<item id=\"b\" view=\"lb\"/></flexbox><flexbox id=\"off\" install=\"0\">"
      "<item id=\"c\" view=\"lc\"/></flexbox><flexbox id=\"empty\"/>",
      kThreeLines);
  // The layout declares seven nodes counting the root, yet the count is 3, so being declared is
  // not enough to be counted. A print ends on reaching this number; counting a node that is never
  // revealed would leave it ticking.
  EXPECT_EQ(DCFlowGenerateWidget::getWidgetTreeNodeCount(*logic.engine->rootGroup,
                                                         logic.engine->wholeContent, 1),
            3);
}

}  // namespace

namespace {

class DCWorkflowCardWidgetTest : public CardTest {
 protected:
  // An outer card whose "workflow_card" element shows the inner card of engine wf3;
  // `rootAttrs` are the inner layout's.
  DCViewPtr build(const std::string& rootAttrs) {
    // The engine name "wf" and version "3" join into "wf3", the key under which the inner template
    // is cached below. The "card_id" tag, "wf-1", is the key the loading veil answers to.
    const json inner{{"contents", json::object()},
                     {"engines", json{{"engine", json{{"n", "wf"}, {"v", "3"}}}}},
                     {"tags", json{{"card_id", "wf-1"}}}};
    // The inner card travels as a JSON string inside JSON, so it is dumped here and again with
    // `data`.
    const json data{{"type", "workflow-card"}, {"content", inner.dump()}};
    std::string escaped;
    // The JSON becomes the text of an XML element, where a bare less-than sign would open a tag,
    // so that character is written as an entity.
    for (char c : data.dump()) escaped += c == '<' ? std::string("&lt;") : std::string(1, c);
    const std::string outer =
        "<template><engine n=\"o\" v=\"1\" t=\"vcengine\"><layout><flexbox id=\"root\" "
        "direction=\"column\"><item id=\"i\" view=\"wf\"/></flexbox></layout><views>"
        "<workflow_card id=\"wf\" init_data=\"${w.content}\"/></views><contents>"
        "<mix_data id=\"w\">" +
        escaped + "</mix_data></contents></engine></template>";
    // The cache must be filled before getView below: the nested card then finds its template at
    // once and sends no "dc_get_template" request.
    DynamicEngineLogic::getInstance().saveOrUpdateCache(
        "wf3",
        json{{"wf3", "<template><engine n=\"wf\" v=\"3\" t=\"vcengine\"><layout " + rootAttrs +
                         "><flexbox id=\"root\" direction=\"column\">"
                         "<item id=\"x\" view=\"l\"/></flexbox></layout><views><line id=\"l\"/>"
                         "</views></engine></template>"}});
    logic.engine = DynamicCardEngine::buildEngine(std::nullopt, kMessage, outer, json::object());
    chat = std::make_shared<ChatInfo>();
    chat->chatId = 5;
    chat->sBasemsgid = 9;
    chat->chatType = 1;
    chat->engine = logic.engine;
    logic.chatInfo = chat;
    // The arguments hold plain pointers into `logic` and `chat`. Both are fixture members, so what
    // they point to is still there after this method returns and the views react to later changes.
    ViewBuildArgs args;
    args.contents = &logic.engine->wholeContent;
    args.chatInfo = chat.get();
    args.logic = &logic;
    return logic.engine->rootGroup->getView(args);
  }
  // Depth first, the node before its children, so an outer match wins over one nested in it. The
  // result points into the tree and is valid only while the caller keeps that tree; null means no
  // node matched.
  static const DCViewNode* find(const DCViewPtr& v,
                                const std::function<bool(const DCViewNode&)>& f) {
    if (f(*v)) return v.get();
    for (const auto& c : v->children) {
      if (auto* hit = find(c, f)) return hit;
    }
    return nullptr;
  }
  DynamicCardLogic logic;
  std::shared_ptr<ChatInfo> chat;
};

// "init_data" naming no workflow card item builds no view and says which
// kind of item it named.
TEST_F(DCWorkflowCardWidgetTest, InitDataOfAnotherKindBuildsNothing) {
  const std::string outer =
      "<template><engine n=\"o\" v=\"1\" t=\"vcengine\"><layout><flexbox id=\"root\" "
      "direction=\"column\"><item id=\"i\" view=\"wf\"/></flexbox></layout><views>"
      "<workflow_card id=\"wf\" init_data=\"${w.content}\"/></views><contents>"
      "<text id=\"w\" c=\"plain\"/></contents></engine></template>";
  logic.engine = DynamicCardEngine::buildEngine(std::nullopt, kMessage, outer, json::object());
  ChatInfo info;
  info.engine = logic.engine;
  ViewBuildArgs args;
  args.contents = &logic.engine->wholeContent;
  args.chatInfo = &info;
  args.logic = &logic;
  auto widget = logic.engine->getWidget("wf");
  // The engine may hand out a forwarding wrapper; it is taken off so that the null view checked
  // below comes from the workflow card widget itself.
  if (auto* forward = dynamic_cast<DCWidgetForward*>(widget.get())) widget = forward->target();
  ASSERT_TRUE(widget);
  EXPECT_FALSE(widget->getView(args));
  // The log line reaches the host through the clock, so the queue is run dry before the messages
  // are read.
  clock.runUntilIdle();
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event"))
    lines.push_back(json::parse(*m.params).at("msg").get<std::string>());
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) {
                           return l.find("getDCEngine::cardInitData data type misMatch::TextItem") !=
                                  std::string::npos;
                         }),
            lines.end());
}

TEST_F(DCWorkflowCardWidgetTest, ACachedTemplateDrawsAtOnceInItsFrame) {
  const auto view = build("");
  EXPECT_TRUE(host.sentMessages("dc_get_template").empty()) << "no host request";
  // The outer template declares no line, so finding one shows that the inner card was drawn.
  EXPECT_TRUE(find(view, [](const DCViewNode& n) { return n.kind == "line"; }));
  const auto* frame = find(view, [](const DCViewNode& n) {
    return n.decoration && n.decoration->borderColor == 0xFFEDF0F5u;
  });
  ASSERT_TRUE(frame) << "the default border";
  EXPECT_EQ(frame->decoration->radius, (IDCAbilityImageLoader::Radii{8, 8, 8, 8}));
  EXPECT_FALSE(find(view, [](const DCViewNode& n) { return n.maxWidth.has_value(); }));
}

// As drawn: the nested card lies 2 inside the frame's 1-wide border; the
// veil covers it as soon as its interaction starts loading and goes when it
// ends, and the card view may go while it shows.
TEST_F(DCWorkflowCardWidgetTest, TheFrameAndTheVeilAsDrawn) {
  // Held by pointer so that the test can destroy the card view while the veil is still showing.
  auto cardView = std::make_unique<DCCardView>();
  cardView->resize(480, 120);
  cardView->setRoot(build(""));
  cardView->show();
  // Alternates Qt's events with the clock's, since either may queue work for the other; five
  // rounds move the clock by 50 ms.
  auto settle = [&] {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      clock.flush();
      clock.advance(10);
    }
  };
  settle();
  // Each call renders the view anew. The tests sample x = 100, well clear of the frame's corners
  // with their radius of 8.
  auto pixel = [&](int x, int y) { return cardView->grab().toImage().pixel(x, y); };
  // The veil's node is keyed by the inner card's id. It is in the tree even when hidden, so what
  // tells the two states apart is whether it was placed.
  auto veiled = [&] {
    for (const auto& v : cardView->placedViews())
      if (v.node->key == "wf-1") return true;
    return false;
  };
  EXPECT_EQ(pixel(100, 0), 0xFFEDF0F5u) << "the border";
  EXPECT_EQ(pixel(100, 1), 0xFFFFFFFFu) << "padding";
  EXPECT_EQ(pixel(100, 2), 0xFFFFFFFFu) << "padding";
  EXPECT_NE(pixel(100, 3), 0xFFFFFFFFu) << "the nested card's line";
  for (const auto& v : cardView->placedViews()) {
    // The inset is 1 of border plus 2 of padding, so a 480 wide view leaves 480 - 2 * 3 = 474 for
    // the line.
    if (v.node->key == "l") EXPECT_EQ(v.rect, QRectF(3, 3, 474, 1)) << "3 in on every side";
  }
  EXPECT_FALSE(veiled());

  auto& loading = DynamicEngineLogic::getInstance().loadingNotifier;
  loading.changeLoadingState("wf-1", true);
  settle();
  EXPECT_TRUE(veiled());
  // White at 80 % over the border.
  const QRgb under = pixel(100, 0);
  // Red comes to 237 * 0.2 + 255 * 0.8 = 251.4 and blue to 245 * 0.2 + 204 = 253; the tolerance of
  // 1.5 absorbs rounding to whole channel values.
  EXPECT_NEAR(qRed(under), 0xED * 0.2 + 0xFF * 0.8, 1.5);
  EXPECT_NEAR(qBlue(under), 0xF5 * 0.2 + 0xFF * 0.8, 1.5);
  loading.changeLoadingState("wf-1", false);
  settle();
  EXPECT_FALSE(veiled());
  EXPECT_EQ(pixel(100, 0), 0xFFEDF0F5u);
  loading.changeLoadingState("wf-1", true);
  settle();
  EXPECT_TRUE(veiled());
  cardView.reset();
  // Runs whatever the destroyed view left queued, so that a callback still reaching for it would
  // show up within this test.
  clock.flush();
}

TEST_F(DCWorkflowCardWidgetTest, BorderAndWidthFollowTheInnerRoot) {
  const auto view = build("show_border=\"false\" width_desktop=\"400\"");
  EXPECT_FALSE(find(view, [](const DCViewNode& n) {
    return n.decoration && n.decoration->borderColor == 0xFFEDF0F5u;
  }));
  const auto* limited = find(view, [](const DCViewNode& n) { return n.maxWidth.has_value(); });
  ASSERT_TRUE(limited);
  // The inner layout's "width_desktop" of 400 arrives as a maximum width; without the attribute no
  // node has one, as the default-frame test checks.
  EXPECT_EQ(*limited->maxWidth, 400);
}

TEST_F(DCWorkflowCardWidgetTest, TheLoadingVeilShowsOnItsOwnCardOnly) {
  const auto view = build("");
  const auto* veil = find(view, [](const DCViewNode& n) { return n.key == "wf-1"; });
  ASSERT_TRUE(veil);
  EXPECT_TRUE(veil->hidden);
  // The notifier is shared by all cards, so a veil has to compare the id. The change is visible as
  // soon as the call returns, with no flush between.
  DynamicEngineLogic::getInstance().loadingNotifier.changeLoadingState("other", true);
  EXPECT_TRUE(veil->hidden);
  DynamicEngineLogic::getInstance().loadingNotifier.changeLoadingState("wf-1", true);
  EXPECT_FALSE(veil->hidden);
  DynamicEngineLogic::getInstance().loadingNotifier.changeLoadingState("wf-1", false);
  EXPECT_TRUE(veil->hidden);
}

// Over its card the veil plays the packaged loading animation, 96 × 96,
// round and round.
TEST_F(DCWorkflowCardWidgetTest, TheLoadingVeilPlaysTheLoadingAnimation) {
  // Hides the fixture's clock of the same name and drives the controls instead. It is installed
  // before the build so that the animation starts on it, and being declared before the view it is
  // destroyed after it.
  ManualControlClock clock;
  ScopedControlClock use(&clock);
  const auto view = build("");
  const auto* veil = find(view, [](const DCViewNode& n) { return n.key == "wf-1"; });
  ASSERT_TRUE(veil);
  ASSERT_EQ(veil->children.size(), 1u);
  const DCViewNode& spinner = *veil->children.front();
  ASSERT_TRUE(spinner.embedded);
  // Offered a width of 300, the spinner still asks for 96 by 96.
  EXPECT_EQ(spinner.embedded->sizeFor(300), QSizeF(96, 96));
  QWidget* widget = spinner.embedded->widget();
  ASSERT_NE(widget, nullptr);
  auto* animation = widget->findChild<LottieAssetView*>();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->asset(), "images/dynamic_card/dc_loading.json");
  // The frame and duration checks below mean nothing without a loaded animation, so the test stops
  // here if it did not load.
  ASSERT_TRUE(animation->loaded());
  EXPECT_EQ(animation->size(), QSize(96, 96));
  const size_t first = animation->currentFrame();
  clock.advance(animation->durationMs() / 2);
  const size_t middle = animation->currentFrame();
  EXPECT_GT(middle, first);
  // Past its end it starts again.
  clock.advance(animation->durationMs() * 3 / 4);
  // Half a duration plus three quarters is 1.25 rounds, so the animation stands a quarter into its
  // second round, before the middle frame. Had it stopped at its end, the frame would be later
  // than the middle.
  EXPECT_LT(animation->currentFrame(), middle);
}

}  // namespace
