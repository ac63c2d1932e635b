// The annotation menu by the user's role and its stored recognition
// setting; the network panels' figures from the quality text and the
// "update" event.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

#include "app/l10n/s.h"
#include "app/meeting/bars/tests/bars_test_support.h"
#include "app/meeting/extras/annotate/annotate_menu_window.h"
#include "app/meeting/extras/netstatus/zelk_media_network_panel_widget.h"
#include "app/services/key_value_preferences.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/window_fonts.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using Json = nlohmann::ordered_json;
using Reply = engine::testing::ScriptedHost::MethodReply;

// Opens annotation menus against a key-value store kept in a map. The scripted host reads the map
// at each call, so a test can change a stored value between two openings and the next menu sees
// it.
class AnnotateMenuWindowTest : public BarsTest {
 protected:
  AnnotateMenuWindowTest() {
    // The expected labels and widths are taken from S(), so the locale has to be loaded before a
    // menu is built.
    S::load(Locale{"en", std::nullopt, std::nullopt});
    host.answerMethods(kKeyValueChannel, [this](const channels::MethodCall& call) {
      if (call.method == "get") {
        auto it = store.find(call.arguments.as<std::string>());
        // A key that was never stored answers with a null value and not with an error; this is how
        // a menu meets its first opening.
        return Reply::success(it == store.end() ? Value() : it->second);
      }
      if (call.method == "set") {
        // "set" comes as a list of two: the key, then the value.
        const auto& args = call.arguments.as<EncodableList>();
        store[args.at(0).as<std::string>()] = args.at(1);
        return Reply::success(Value(true));
      }
      return Reply::success();
    });
  }
  // The menu fills itself from the store's reply, so its rows are there only after settle() has
  // let that reply arrive.
  std::unique_ptr<AnnotateMenuWindow> open(Json args) {
    auto menu = std::make_unique<AnnotateMenuWindow>(std::move(args));
    menu->resize(400, 300);
    menu->show();
    settle();
    return menu;
  }
  // Flattens the menu to one text per row: the tag, " *" after it when the row is checked, and "-"
  // where a group ends in a divider. The menu data is dereferenced unchecked, so call this only
  // for a menu that has loaded.
  std::vector<std::string> rows(const AnnotateMenuWindow& menu) {
    std::vector<std::string> out;
    for (const auto& g : menu.menuData()->groups) {
      for (const auto& i : g.items) out.push_back(i.tag + (i.check ? " *" : ""));
      if (g.divider) out.push_back("-");
    }
    return out;
  }
  std::map<std::string, Value> store;
};

TEST_F(AnnotateMenuWindowTest, TheSharerSeesThePermissionsAndAViewerOnlyRecognition) {
  // Only allowAdd is given, so the rest shows the defaults: without isSharer the user counts as
  // the sharer, modifying is off and displaying is on.
  auto sharer = open(Json{{"originX", 700}, {"originY", 60}, {"arrowEdge", 1}, {"allowAdd", true}});
  EXPECT_EQ(rows(*sharer), (std::vector<std::string>{"annotate_allowAdd *", "annotate_allowModify",
                                                     "annotate_allowDisplay *", "-",
                                                     "annotate_allowRecognize *"}));
  // The first opening stores recognition as on.
  ASSERT_TRUE(store.count(AnnotateMenuWindow::kRecognizeKey));
  EXPECT_EQ(store[AnnotateMenuWindow::kRecognizeKey], Value(true));
  // Turning the stored value off between the two openings shows that the second menu reads the
  // store and does not write its default over an existing choice.
  store[AnnotateMenuWindow::kRecognizeKey] = Value(false);
  auto viewer = open(Json{{"originX", 700}, {"originY", 60}, {"isSharer", false}});
  // One row, with no mark and no divider.
  EXPECT_EQ(rows(*viewer), std::vector<std::string>{"annotate_allowRecognize"});
  // With a single row the width can be worked out exactly: the label's advance in the 13 point
  // size of the base style, plus 62. The sharer's menu has longer labels to hold and must come out
  // wider.
  const QFontMetricsF metrics(baseTextStyle(13).font);
  EXPECT_DOUBLE_EQ(viewer->menuWidth(), metrics.horizontalAdvance(QString::fromStdString(
                                            S().white_board_enable_image_recognition())) +
                                            62);
  EXPECT_GT(sharer->menuWidth(), viewer->menuWidth());
}

TEST_F(AnnotateMenuWindowTest, WithoutAnArrowEdgeTheMenuStandsAboveItsAnchor) {
  // originX is given as text here and originY as a number; both forms are read as numbers.
  auto menu = open(Json{{"originX", "700"}, {"originY", 500}});
  EXPECT_EQ(menu->anchor().arrowEdge, ArrowEdge::bottom);
  const auto frames = sent("set_window_frame_on_screen");
  ASSERT_EQ(frames.size(), 1u);
  // Above the anchor means that the body's bottom edge lies on originY and its middle on originX:
  // a body 200 wide and 100 high would stand at left 600, top 400.
  EXPECT_EQ(frames[0]["top"].get<double>(), 500 - menu->body()->height());
  EXPECT_EQ(frames[0]["left"].get<double>(), 700 - menu->body()->width() / 2.0);
  // Both origins are required; an empty text counts as 0, anything that is
  // no number fails the page, as do arguments of another kind.
  EXPECT_EQ(open(Json{{"originX", ""}, {"originY", " "}})->anchor().origin, QPointF(0, 0));
  // In turn: a text that is no number, a missing originY, an edge out of range, and a text and a
  // number where a bool is needed. No value is converted to bool, so 0 is refused as well.
  for (const Json& bad : {Json{{"originX", "left"}, {"originY", 1}}, Json{{"originX", 1}},
                          Json{{"originX", 1}, {"originY", 1}, {"arrowEdge", 4}},
                          Json{{"originX", 1}, {"originY", 1}, {"allowAdd", "yes"}},
                          Json{{"originX", 1}, {"originY", 1}, {"isSharer", 0}}}) {
    SCOPED_TRACE(bad.dump());
    // The constructor itself throws, before the menu is shown or the store is asked.
    EXPECT_THROW(AnnotateMenuWindow{bad}, FloatMenuArgsError);
  }
}

TEST_F(AnnotateMenuWindowTest, AChoiceGoesToTheMainEngineAndClosesTheMenu) {
  auto menu = open(Json{{"originX", 700}, {"originY", 60}, {"arrowEdge", 1}});
  click(BarsTest::row(menu.get(), QString::fromStdString(S().white_board_show_annotator_name())));
  settle();
  // The last relayed call is looked at, since opening the menu may send others before it.
  EXPECT_EQ(relayed().back(), "allow_display");
  // One press closes the page once; a second request would show up in the count.
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);
  // Recognition on: off is stored and sent.
  auto again = open(Json{{"originX", 700}, {"originY", 60}, {"arrowEdge", 1}});
  click(BarsTest::row(again.get(),
                      QString::fromStdString(S().white_board_enable_image_recognition())));
  settle();
  // The first opening found no stored value and wrote true, the second menu showed that as
  // checked, and the press turned it to false.
  EXPECT_EQ(store[AnnotateMenuWindow::kRecognizeKey], Value(false));
  const auto r = relays();
  EXPECT_EQ(r.back()["callMethod"], "allow_recognize");
  // The relayed value is the new state after the press, the same one that was stored.
  EXPECT_EQ(r.back()["callParams"], (Json{{"allow", false}}));
}

TEST_F(AnnotateMenuWindowTest, AStoreFailureIsLoggedAndLeavesAnEmptyPage) {
  // Replaces the fixture's handler before the menu opens, so that the very first read fails.
  host.answerMethods(kKeyValueChannel, [](const channels::MethodCall&) {
    return Reply::failure("store_down", "no store");
  });
  // Starts from an empty list, so that the check below speaks only of what this opening raised.
  uncaught.clear();
  auto menu = open(Json{{"originX", 700}, {"originY", 60}});
  // A failed read leaves no rows and no body, and therefore no window frame is sent. The page is
  // not closed either, and the failure does not become an uncaught error.
  EXPECT_FALSE(menu->menuData());
  EXPECT_EQ(menu->body(), nullptr);
  EXPECT_TRUE(sent("set_window_frame_on_screen").empty());
  EXPECT_TRUE(sent("close_global_float_page").empty());
  EXPECT_TRUE(uncaught.empty());
  // The page's name and the "code: message" text have to stand in the same log line; two separate
  // lines would not do.
  bool logged = false;
  for (const auto& line : logLines())
    logged |= line.find("AnnotateMenuWindow") != std::string::npos &&
              line.find("store_down: no store") != std::string::npos;
  EXPECT_TRUE(logged);
}

// The choice is stored without waiting: a store that refuses it is the
// engine's uncaught error, and the choice still goes to the main engine.
TEST_F(AnnotateMenuWindowTest, ARefusedStoreOfTheRecognitionChoiceIsTheEnginesUncaughtError) {
  auto menu = open(Json{{"originX", 700}, {"originY", 60}, {"arrowEdge", 1}});
  // The handler is swapped only after the menu has opened: the read at opening succeeds and just
  // the write caused by the press is refused.
  host.answerMethods(kKeyValueChannel, [](const channels::MethodCall&) {
    return Reply::failure("store_down", "no store");
  });
  uncaught.clear();
  click(BarsTest::row(menu.get(),
                      QString::fromStdString(S().white_board_enable_image_recognition())));
  settle();
  EXPECT_EQ(relays().back()["callMethod"], "allow_recognize");
  // Comparing the whole list shows that the refusal is raised exactly once.
  EXPECT_EQ(uncaught, std::vector<std::string>{"store_down: no store"});
}

class NetworkPanelTest : public BarsTest {
 protected:
  NetworkPanelTest() { S::load(Locale{"en", std::nullopt, std::nullopt}); }
};

// The text holds four parts split by commas: status, uplink loss, downlink loss and delay. Losses
// are fractions cut down to whole percents, not rounded: 0.057 gives "5%" and 0.999 gives "99%".
TEST_F(NetworkPanelTest, TheFiguresFollowTheQualityText) {
  struct Case {
    const char* text;
    std::string status;
    const char* delay;
    const char* up;
    const char* down;
  };
  // The status can overrule the figures. With 3 the delay is "--" and both losses are 100%
  // whatever the text says (0.2, 0.3, 500); with 4 all three are "--". Empty or unreadable text
  // ends up the same as 4.
  const Case cases[] = {
      {"0,0.0,0.0,40", S().voip_network_status_good(), "40ms", "0%", "0%"},
      {"1,0.057,0.999,86", S().voip_network_status_medium(), "86ms", "5%", "99%"},
      {"3,0.2,0.3,500", S().voip_network_status_disconnect(), "--", "100%", "100%"},
      {"4,0.1,0.1,80", S().voip_network_status_unknow(), "--", "--", "--"},
      {"", S().voip_network_status_unknow(), "--", "--", "--"},
      {"x,y", S().voip_network_status_unknow(), "--", "--", "--"},
  };
  for (const Case& c : cases) {
    // build() hands out a plain QWidget that the caller owns; the cast below reaches the state
    // whose texts are checked.
    std::unique_ptr<QWidget> view(ZelkMediaNetworkPanelWidget{Json{{"data", c.text}}}.build());
    auto* panel = dynamic_cast<_ZelkMediaNetworkPanelWidgetState*>(view.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->_getTextWithStatus(), c.status) << c.text;
    EXPECT_EQ(panel->_getDelay(), c.delay) << c.text;
    EXPECT_EQ(panel->_getUpLostRate(), c.up) << c.text;
    EXPECT_EQ(panel->_getDownLostRate(), c.down) << c.text;
  }
  // Arguments without "data" show no quality; a "data" that is no text fails the page.
  std::unique_ptr<QWidget> bare(ZelkMediaNetworkPanelWidget{Json::object()}.build());
  auto* panel = dynamic_cast<_ZelkMediaNetworkPanelWidgetState*>(bare.get());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->_getTextWithStatus(), S().voip_network_status_unknow());
  // Constructing the panel with a wrong "data" does not throw yet; the argument is read in
  // build(), and that is where it fails.
  const ZelkMediaNetworkPanelWidget wrong{Json{{"data", 5}}};
  EXPECT_ANY_THROW(std::unique_ptr<QWidget>(wrong.build()));
}

// The downlink figure starts 16.5 after the uplink value: after the 6.5
// wide icon, its gap of 2 and the value's own width.
TEST_F(NetworkPanelTest, TheDownlinkFigureSits16AndAHalfAfterTheUplinkValue) {
  // Finds the downlink icon by its pixels, since its place is a fraction of a pixel and depends on
  // the font. The first inked column in the panel is compared with that of the same icon drawn
  // alone at the same fraction.
  std::unique_ptr<QWidget> view(
      ZelkMediaNetworkPanelWidget{Json{{"data", "1,0.057,0.999,86"}}}.build());
  view->show();
  auto* figures = view->findChild<QWidget*>("ZelkMediaNetworkLossFigures");
  ASSERT_NE(figures, nullptr);
  const double up = QFontMetricsF(baseTextStyle(13).font).horizontalAdvance("5%");
  // The sum of icon, gap, uplink value and spacing: a value 18.4 wide would put the downlink icon
  // at 43.4.
  const double downIcon = 6.5 + 2 + up + 16.5;
  QImage image(figures->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // Only the children are drawn, without the window's background. The image stays transparent
  // between the figures, so alpha alone tells ink from gap.
  figures->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // A column counts as inked from an alpha above 40, which passes over the faintest smoothed
  // edges.
  auto inked = [&](int x) {
    for (int y = 0; y < image.height(); ++y)
      if (qAlpha(image.pixel(x, y)) > 40) return true;
    return false;
  };
  // Nothing in the gap, then the downlink icon from where it should start.
  int first = -1;
  // The search starts at least one whole pixel beyond the uplink value, so that a smoothed edge of
  // its "%" is not taken for the icon.
  for (int x = static_cast<int>(std::ceil(6.5 + 2 + up)) + 1; x < image.width(); ++x)
    if (inked(x)) {
      first = x;
      break;
    }
  ASSERT_GE(first, 0);
  // The icon drawn alone at the same fraction of a pixel: where its own ink
  // starts in its box.
  const QImage drawn = renderImageFile(
      resolveImagePath("images/meeting/netstatus/voip_lost_rate_down.svg"), QSize(26, 36));
  // Without the picture the comparison below would have nothing to measure.
  ASSERT_FALSE(drawn.isNull());
  QImage alone(12, image.height(), QImage::Format_ARGB32);
  alone.fill(Qt::transparent);
  {
    // The painter lives in its own block: it has to be finished before the image's pixels are
    // read.
    QPainter painter(&alone);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the fraction of the position is kept, 0.4 for 43.4, so that smoothing spreads the ink
    // over the columns just as it does in the panel.
    drawFitted(painter, drawn,
               QRectF(downIcon - std::floor(downIcon), (image.height() - 8.8) / 2, 6.5, 8.8),
               BoxFit::fill);
  }
  // Stays at -1 until a column with ink is found, which also ends the outer loop.
  int own = -1;
  for (int x = 0; x < alone.width() && own < 0; ++x)
    for (int y = 0; y < alone.height(); ++y)
      if (qAlpha(alone.pixel(x, y)) > 40) {
        own = x;
        break;
      }
  ASSERT_GE(own, 0);
  // The whole pixels cut off above are added back: an icon at 43.4 whose own ink starts in column
  // 1 must first show in column 44.
  EXPECT_EQ(first, static_cast<int>(std::floor(downIcon)) + own);
}

// An update redraws; one that is no JSON map with a text "data" fails to the
// host's event and leaves the figures.
TEST_F(NetworkPanelTest, AnUpdateRedrawsAndABadOneFails) {
  // The compact panel builds the same state class as the full one, so the cast works for both;
  // they differ in width, 120 against 170.
  std::unique_ptr<QWidget> view(ZelkMediaTopNetworkPanelWidget{Json{{"data", "0,0,0,40"}}}.build());
  auto* panel = dynamic_cast<_ZelkMediaNetworkPanelWidgetState*>(view.get());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(view->width(), 120);
  // The event is delivered within the call, so the new figures can be read right after it.
  DesktopEventBroadcast::fireNativeEvent("update", std::string(R"({"data":"2,0.3,0.1,300"})"));
  EXPECT_EQ(panel->_getDelay(), "300ms");
  // A number, a list, a map without "data", a null, broken JSON and no payload at all: each has to
  // throw out to whoever fired the event.
  for (const std::optional<std::string>& bad :
       {std::optional<std::string>(R"({"data":5})"), std::optional<std::string>("[]"),
        std::optional<std::string>(R"({"other":"1,0,0,1"})"),
        std::optional<std::string>(R"({"data":null})"),
        std::optional<std::string>("not json"), std::optional<std::string>()}) {
    SCOPED_TRACE(bad.value_or("(none)"));
    EXPECT_ANY_THROW(DesktopEventBroadcast::fireNativeEvent("update", bad));
  }
  // Still the figure of the last good update: a bad one must fail before it touches the shown
  // quality.
  EXPECT_EQ(panel->_getDelay(), "300ms");
  // An empty text is no quality.
  DesktopEventBroadcast::fireNativeEvent("update", std::string(R"({"data":""})"));
  EXPECT_EQ(panel->_getDelay(), "--");
  EXPECT_EQ(panel->_getTextWithStatus(), S().voip_network_status_unknow());
  // Gone with the panel: nobody listens any more.
  view.reset();
  // Deleting the panel has to end its listening; a listener left behind would be called for a
  // widget that no longer exists.
  EXPECT_FALSE(DesktopEventBroadcast::isNativeEventExist("update"));
}

// The screen-share bar's panel is 120 wide; its status line holds the
// unknown network's text whole, in the windows' own fonts.
TEST_F(NetworkPanelTest, TheCompactPanelShowsTheUnknownStatusWhole) {
  // The font belongs to the whole application, so it is kept here and put back at the end for the
  // tests that follow.
  const QFont before = QGuiApplication::font();
  window_fonts::pin();
  std::unique_ptr<QWidget> view(ZelkMediaTopNetworkPanelWidget{Json{{"data", ""}}}.build());
  view->show();
  // Gives the layout a turn to settle, since the status line's width is measured below.
  QApplication::processEvents();
  EXPECT_EQ(view->width(), 120);
  auto* status = view->findChild<QWidget*>("NetworkStatusLine");
  ASSERT_NE(status, nullptr);
  const QString text = QString::fromStdString(S().voip_network_status_unknow());
  EXPECT_EQ(text, "Unknown network");
  // Rounded up, because a line narrower than the text's advance by part of a pixel could already
  // cut it.
  EXPECT_GE(status->width(),
            std::ceil(QFontMetricsF(baseTextStyle(13).font).horizontalAdvance(text)));
  // The panel goes first, so that the change back of the application font no longer reaches it.
  view.reset();
  QGuiApplication::setFont(before);
}

TEST_F(NetworkPanelTest, TheCheckButtonAsksForTheFullNetworkCheck) {
  std::unique_ptr<QWidget> view(ZelkMediaNetworkPanelWidget{Json{{"data", "0,0,0,40"}}}.build());
  view->show();
  EXPECT_EQ(view->width(), 170);
  QWidget* button = view->findChild<QWidget*>("NetCheckButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->size(), QSize(146, 28));
  // The press is relayed as a call for the main engine; simpleMode false is what asks for the full
  // check.
  click(button);
  const auto r = relays();
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back()["callMethod"], "network_check");
  EXPECT_EQ(r.back()["callParams"], (Json{{"simpleMode", false}}));
}

}  // namespace
