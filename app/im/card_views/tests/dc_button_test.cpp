#include "app/im/card_views/dc_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <cmath>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/tests/one_element_card.h"

#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/cards/tests/recording_event.h"
#include "app/shell/controls/desktop_hover_widget.h"
#include "platform/engine/testing/window_events.h"

namespace {

class DCButtonTest : public CardTest {
 protected:
  DCButtonTest() {
    RecordingEvent::registerKind();
    RecordingEvent::runs().clear();
    const std::string data = VELACORD_TEST_DATA;
    engine =
        DynamicCardEngine::buildEngine(data, readFile(data + "/buttons_message.xml"),
                                       readFile(data + "/buttons_template.xml"), json::object());
    chat.engine = engine;
    chat.chatType = 1;
  }
  DCViewPtr build(const std::string& id) {
    ViewBuildArgs args;
    args.contents = &engine->wholeContent;
    args.chatInfo = &chat;
    args.logic = &logic;
    args.inRow = false;
    return engine->getWidget(id)->getView(args);
  }

  std::shared_ptr<DynamicCardEngine> engine;
  ChatInfo chat;
  DynamicCardLogic logic;
};

TEST_F(DCButtonTest, StatesChooseTitleLookAndTap) {
  struct Case {
    const char* id;
    const char* title;
    bool tappable;
    uint32_t color;  // resting title colour
    uint32_t fill;
  };
  const std::vector<Case> cases = {
      {"plain", "Go", true, 0xFF1C1D1F, 0xFFFFFFFF},
      // No disabled child: the disabled look falls back to the normal one.
      {"colored", "Go", false, 0xFFFF0000, 0xFFFFFFFF},
      {"off", "Gone", false, 0xFFC8C9CC, 0xFFFFFFFF},
      {"high_silent", "Lit", false, 0xFFC8C9CC, 0xFFFFFFFF},
      {"high_click", "Lit", true, 0xFF1C1D1F, 0xFFFFFFFF},
      {"idle", "Idle", true, 0xFF1C1D1F, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    auto view = build(c.id);
    ASSERT_TRUE(view) << c.id;
    EXPECT_EQ(view->kind, "button");
    EXPECT_EQ(view->text, c.title) << c.id;
    EXPECT_EQ(static_cast<bool>(view->onTap), c.tappable) << c.id;
    EXPECT_EQ(view->color, c.color) << c.id;
    EXPECT_EQ(view->decoration->fill, c.fill) << c.id;
    EXPECT_EQ(view->highlightLook.has_value(), c.tappable) << c.id;
    // Wrapped in the shared hover frame: the title as its tip, no frame.
    ASSERT_TRUE(view->hoverWidget) << c.id;
    EXPECT_EQ(view->hoverWidget->tips.toStdString(), c.title);
    EXPECT_TRUE(view->hoverWidget->showTips) << c.id;
    EXPECT_TRUE(view->hoverWidget->hoverColor.isEmpty()) << c.id;
    EXPECT_TRUE(view->hoverWidget->borderRadius.isEmpty()) << c.id;
    EXPECT_TRUE(view->hoverWidget->viewId.empty()) << c.id;
    EXPECT_TRUE(view->hoverWidget->hoverImage.isEmpty()) << c.id;
  }
  // Hovering an enabled button takes the highlight defaults.
  auto plain = build("plain");
  EXPECT_EQ(plain->highlightLook->decoration.fill, 0xFFF7F8FAu);
  EXPECT_EQ(plain->highlightLook->color, 0xFF1C1D1Fu);
}

TEST_F(DCButtonTest, TapsRunTheClickEventOrNothing) {
  build("plain")->onTap();
  EXPECT_EQ(RecordingEvent::runs(), std::vector<std::string>{"ev@1"});
  build("idle")->onTap();
  EXPECT_EQ(RecordingEvent::runs().size(), 1u);
}

TEST_F(DCButtonTest, HeightCornersAndTips) {
  auto plain = build("plain");
  EXPECT_EQ(plain->height, 36.0);
  EXPECT_EQ(plain->decoration->radius, (IDCAbilityImageLoader::Radii{18, 18, 18, 18}));
  EXPECT_EQ(plain->decoration->borderColor, 0xFFE8E9EBu);
  auto cornered = build("cornered");
  EXPECT_EQ(cornered->height, 36.0);
  EXPECT_EQ(cornered->decoration->radius, (IDCAbilityImageLoader::Radii{4, 4, 4, 4}));
  EXPECT_FALSE(build("notip")->hoverWidget->showTips);
  EXPECT_FALSE(build("truetip")->hoverWidget->showTips);
  // Outside a row the button takes a loose share of the column.
  EXPECT_EQ(plain->flexFit, DCFlexFit::loose);
  EXPECT_EQ(plain->flexShare, 1);
}

// A layout width is the least a button takes: a short title keeps it that
// wide, a longer one widens it to the title and its 8 of padding each side.
TEST_F(DCButtonTest, ALayoutWidthIsTheLeastTheButtonTakes) {
  static int argc = 1;
  static char name[] = "button-test";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
  struct Case {
    const char* id;
    const char* title;
    double least;
  };
  const Case cases[] = {{"roomy", "Go", 200}, {"narrow", "A rather long button title", 60}};
  for (const auto& c : cases) {
    auto node = build(c.id);
    ASSERT_TRUE(node) << c.id;
    const QFontMetricsF metrics([&] {
      QFont font;
      font.setPixelSize(static_cast<int>(node->fontSize));
      return font;
    }());
    const double titled = std::ceil(metrics.horizontalAdvance(QString(c.title))) + 16;
    // The long title needs more than its 60, the short one less than its 200.
    EXPECT_EQ(titled > c.least, std::string(c.id) == "narrow") << c.id;
    // In a column, which hands its children the whole width to take or not.
    auto column = std::make_shared<DCViewNode>();
    column->kind = "column";
    column->children = {node};
    DCCardView view;
    view.setRoot(column);
    view.resize(400, view.heightForWidth(400));
    const DCPlacedView* placed = nullptr;
    for (const auto& v : view.placedViews())
      if (v.node->kind == "button") placed = &v;
    ASSERT_TRUE(placed) << c.id;
    EXPECT_DOUBLE_EQ(placed->rect.width(), std::max(c.least, titled)) << c.id;
    EXPECT_EQ(placed->rect.height(), 36) << c.id;
  }
}

// The keyboard reaches the enabled buttons: Tab and Shift+Tab move the
// focus among them, Enter and Space press the focused one, and it shows its
// highlight look while it holds the focus.
TEST_F(DCButtonTest, TheKeyboardFocusesAndPressesEnabledButtons) {
  static int argc = 1;
  static char name[] = "button-test";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
  auto column = std::make_shared<DCViewNode>();
  column->kind = "column";
  // "off" is disabled: the keyboard passes it by.
  for (const char* id : {"plain", "off", "idle", "high_click"}) column->children.push_back(build(id));
  QWidget window;
  DCCardView view(&window);
  view.setRoot(column);
  view.resize(300, view.heightForWidth(300));
  window.resize(300, 400);
  window.show();
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  ASSERT_EQ(view.focusPolicy(), Qt::TabFocus);
  auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(&view, &press);
    clock.flush();
  };
  auto focusedTitle = [&]() -> std::string {
    const DCViewNode* n = view.focusedView();
    return n ? n->text : "";
  };
  auto fillAt = [&](const std::string& title) {
    for (const auto& v : view.placedViews()) {
      if (v.node->kind != "button" || v.node->text != title) continue;
      const QImage shot = view.grab().toImage();
      // Left of the title, inside the border.
      return shot.pixel(QPoint(static_cast<int>(v.rect.left()) + 6,
                               static_cast<int>(v.rect.center().y())));
    }
    return QRgb(0);
  };
  view.clearFocus();
  QApplication::processEvents();
  EXPECT_EQ(fillAt("Go"), 0xFFFFFFFFu) << "resting without the focus";
  view.setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(view.hasFocus());
  EXPECT_EQ(focusedTitle(), "Go");
  EXPECT_EQ(fillAt("Go"), 0xFFF7F8FAu) << "the focused button is lit";
  key(Qt::Key_Return);
  EXPECT_EQ(RecordingEvent::runs(), std::vector<std::string>{"ev@1"});
  key(Qt::Key_Tab);
  EXPECT_EQ(focusedTitle(), "Idle") << "the disabled button is passed by";
  EXPECT_EQ(fillAt("Go"), 0xFFFFFFFFu);
  key(Qt::Key_Space);
  EXPECT_EQ(RecordingEvent::runs().size(), 1u) << "a button without a click event does nothing";
  key(Qt::Key_Tab);
  EXPECT_EQ(focusedTitle(), "Lit");
  key(Qt::Key_Space);
  key(Qt::Key_Enter);
  EXPECT_EQ(RecordingEvent::runs().size(), 3u);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focusedTitle(), "Idle");
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focusedTitle(), "Go");
  // A card without enabled buttons takes no focus.
  auto off = std::make_shared<DCViewNode>();
  off->kind = "column";
  off->children = {build("off")};
  view.setRoot(off);
  EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
}

TEST_F(DCButtonTest, SubmitsItsLastTitle) {
  auto widget = engine->getWidget("high_click");
  if (auto* forward = dynamic_cast<DCWidgetForward*>(widget.get())) widget = forward->target();
  auto button = std::dynamic_pointer_cast<DCButton>(widget);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->getUserInput()->size(), 0u);
  build("high_click");
  const auto fields = button->getUserInput();
  ASSERT_EQ(fields->size(), 1u);
  EXPECT_EQ((*fields)[0].name, "high_click");
  EXPECT_EQ((*fields)[0].value, "Lit");
  EXPECT_EQ((*fields)[0].index, -1);
}

// A button in a card shown in its window, under the user's pointer.
class DCButtonPointerTest : public OneElementCardTest {
 protected:
  DCButtonPointerTest() {
    RecordingEvent::registerKind();
    RecordingEvent::runs().clear();
    events = R"(<interactive_msg id="ev"/><interactive_msg id="root_ev"/>)";
    rootAttrs = R"(click="root_ev")";
  }
  QRectF buttonRect() {
    for (const auto& v : card.placedViews())
      if (v.node->kind == "button") return v.rect;
    return {};
  }
};

// While the pointer is over the button its highlight fill is laid twice:
// once as the ground, once as the overlay, so a see-through fill shows as
// such. Only a press that went down on the button and ends on it taps it,
// and the card behind it does not take that tap.
TEST_F(DCButtonPointerTest, TheHighlightFillIsAlsoTheOverlayAndOnlyItsOwnPressTaps) {
  showCard(R"(<button id="s" click="ev" width="120"><normal title="Go"/>)"
           R"(<highlight background_color="#80FF0000"/></button>)",
           "");
  card.show();
  settle();
  // Without the keyboard's focus, which would light the button too.
  card.clearFocus();
  settle();
  const QRectF button = buttonRect();
  ASSERT_FALSE(button.isEmpty());
  // Left of the title, clear of the border and the round corners.
  const QPoint inside(static_cast<int>(button.left() + button.height() / 2 + 2),
                      static_cast<int>(button.center().y()));
  const QPoint outside(static_cast<int>(button.right() + 20), inside.y());
  const QPointF on(inside.x() + 0.5, inside.y() + 0.5);
  const QPointF off(outside.x() + 40.5, inside.y() + 40.5);
  window_events::Pointer pointer(card);
  pointer.move(card, off);
  const QImage resting = card.grab().toImage();
  EXPECT_EQ(resting.pixel(inside), 0xFFFFFFFFu) << "the normal fill";
  const QColor ground = resting.pixelColor(outside);
  pointer.move(card, on);
  const QImage hovered = card.grab().toImage();
  hovered.save("/tmp/button_hovered_overlay.png");
  const double a = 128.0 / 255;
  auto twice = [a](int under, int over) {
    const double once = under * (1 - a) + over * a;
    return once * (1 - a) + over * a;
  };
  const QColor lit = hovered.pixelColor(inside);
  EXPECT_NEAR(lit.red(), twice(ground.red(), 255), 2);
  EXPECT_NEAR(lit.green(), twice(ground.green(), 0), 2);
  EXPECT_NEAR(lit.blue(), twice(ground.blue(), 0), 2);

  pointer.press(card, on);
  pointer.release(card, off);
  pointer.press(card, off);
  pointer.release(card, on);
  settle();
  EXPECT_TRUE(RecordingEvent::runs().empty()) << "neither press is a tap of the button";
  pointer.click(card, on);
  settle();
  ASSERT_EQ(RecordingEvent::runs().size(), 1u);
  EXPECT_EQ(RecordingEvent::runs()[0].substr(0, 3), "ev@");
  pointer.leave();
}

// "font" is any number: a size of 0 or less shows no title, where the
// base size would show it.
TEST_F(DCButtonPointerTest, AFontOfNoSizeShowsNoTitle) {
  struct Case {
    const char* font;
    bool titled;
  };
  for (const auto& c : {Case{"0", false}, Case{"-3", false}, Case{"word", true}, Case{"16", true}}) {
    SCOPED_TRACE(c.font);
    showCard(std::string(R"(<button id="s" font=")") + c.font +
                 R"(" width="120"><normal title="WWWW"/></button>)",
             "");
    card.show();
    settle();
    card.clearFocus();
    settle();
    const QRect button = buttonRect().toAlignedRect().adjusted(4, 4, -4, -4);
    ASSERT_FALSE(button.isEmpty());
    const QImage shot = card.grab().toImage();
    int dark = 0;
    for (int y = button.top(); y <= button.bottom(); ++y)
      for (int x = button.left(); x <= button.right(); ++x)
        if (qGray(shot.pixel(x, y)) < 128) ++dark;
    EXPECT_EQ(dark > 0, c.titled) << dark;
    card.setRoot(nullptr);
    reset();
  }
}

// A disabled button shows the arrow even over a clickable box, whose click
// its tap then is; an enabled one shows the click cursor and keeps its tap.
TEST_F(DCButtonPointerTest, ADisabledButtonShowsTheArrowAndLeavesItsTapToTheBox) {
  struct Case {
    const char* xml;
    Qt::CursorShape cursor;
    const char* run;
  };
  const Case cases[] = {
      {R"(<button id="s" click="ev" state="disabled"><normal title="Go"/></button>)",
       Qt::ArrowCursor, "root_ev@"},
      {R"(<button id="s" state="highlight"><normal title="Go"/></button>)", Qt::ArrowCursor,
       "root_ev@"},
      {R"(<button id="s" click="ev"><normal title="Go"/></button>)", Qt::PointingHandCursor,
       "ev@"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    RecordingEvent::runs().clear();
    showCard(c.xml, "");
    card.show();
    settle();
    const QPointF on = buttonRect().center();
    window_events::Pointer pointer(card);
    pointer.move(card, on + QPointF(0, 100));
    pointer.move(card, on);
    EXPECT_EQ(card.cursor().shape(), c.cursor);
    pointer.click(card, on);
    settle();
    ASSERT_EQ(RecordingEvent::runs().size(), 1u);
    EXPECT_EQ(RecordingEvent::runs()[0].rfind(c.run, 0), 0u) << RecordingEvent::runs()[0];
    pointer.leave();
    card.setRoot(nullptr);
    reset();
  }
}

}  // namespace
