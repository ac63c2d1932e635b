/*
 * Checks an adapter that makes one arbitrary widget selectable as a whole unit with a fixed copy
 * text. Region acts as the registrar: adapters built beneath it register themselves, and it passes
 * select-all and clear events on to them. Edge events arrive in global coordinates, are turned
 * into a start and an end edge in the adapter's box, and from these follow the selection geometry,
 * the highlight, the copied text and the handle positions. The tests follow that path from event
 * to pixels, and also cover registration, reparenting and rebuilding with a new configuration.
 */
#include "app/shell/controls/selectable_adapter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "app/shell/controls/control_theme.h"
#include "app/shell/controls/json_info_extend_text.h"
#include "app/shell/controls/layer_link.h"
#include "app/shell/controls/render_selectable_adapter.h"
#include "app/shell/controls/selectable.h"
#include "app/shell/controls/selection_registrar.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

const QColor kChip(200, 200, 200);
const QColor kWhite(255, 255, 255);
constexpr double kInf = std::numeric_limits<double>::infinity();

// The fixed size equals the 100 x 30 geometry given to the adapter, so local coordinates run from
// (0, 0) to (100, 30) throughout.
QWidget* chip() {
  QWidget* w = fillBackground(new QWidget, kChip);
  w->setFixedSize(100, 30);
  return w;
}

// The region the adapters sit in: it keeps who registered and tells them
// all to select everything or nothing.
class Region : public QWidget, public SelectionRegistrar {
 public:
  using QWidget::QWidget;
  // Left to ~QWidget, the children would die after selectables_ had been destroyed, and their
  // remove() calls would reach a dead vector. Only direct children are listed because each takes
  // its own descendants along; a recursive list would delete those twice.
  ~Region() override {
    // Participants unregister while they die: let them do it while the region is whole.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  }
  void add(Selectable* selectable) override {
    // Registering twice keeps one entry, so the counts in the tests are counts of distinct
    // adapters.
    if (std::find(selectables_.begin(), selectables_.end(), selectable) == selectables_.end())
      selectables_.push_back(selectable);
  }
  void remove(Selectable* selectable) override { std::erase(selectables_, selectable); }
  const std::vector<Selectable*>& selectables() const { return selectables_; }
  void selectAll() { tellAll(SelectionEvent::selectAll()); }
  void clearSelection() { tellAll(SelectionEvent::clear()); }

 private:
  void tellAll(const SelectionEvent& event) {
    // Iterates over a copy because a participant that registers or unregisters while handling the
    // event would invalidate iterators into selectables_.
    const auto snapshot = selectables_;
    for (Selectable* s : snapshot) s->dispatchSelectionEvent(event);
  }
  std::vector<Selectable*> selectables_;
};

class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApplication();
    window = std::make_unique<QWidget>();
    window->resize(300, 120);
    fillBackground(window.get(), kWhite);
    // The window owns the region and the region owns the adapters, so area and adapter are plain
    // pointers that die with window.
    area = new Region(window.get());
    area->setGeometry(0, 0, 300, 120);
    adapter = make(SelectableAdapter{chip(), "copy me", std::nullopt});
    // In window coordinates the box spans (40, 40) to (140, 70); the pixel and handle checks below
    // depend on this.
    adapter->setGeometry(40, 40, 100, 30);
    showAndActivate(window.get());
  }

  RenderSelectableAdapter* make(const SelectableAdapter& config) {
    // build() returns the bare child when it finds no registrar, so the cast also proves that an
    // adapter was really created under area.
    auto* built = dynamic_cast<RenderSelectableAdapter*>(config.build(area));
    EXPECT_NE(built, nullptr);
    return built;
  }

  // An event at a point in the adapter's own coordinates.
  SelectionEvent at(SelectionEventType type, double x, double y) {
    // Events carry global positions. Mapping through the adapter keeps the local numbers in the
    // tests valid wherever the window lands on the screen.
    return SelectionEvent::of(type, adapter->mapToGlobal(QPointF(x, y)));
  }
  double globalX(double localX) { return adapter->mapToGlobal(QPointF(localX, 0)).x(); }

  std::unique_ptr<QWidget> window;
  Region* area = nullptr;
  RenderSelectableAdapter* adapter = nullptr;
};

TEST_F(AdapterTest, OutsideAnySelectionAreaTheChildStandsAlone) {
  QWidget plain;
  QWidget* child = chip();
  // No ancestor of plain is a registrar, so build() only parents the child and hands it back
  // without a wrapper.
  QWidget* built = JsonInfoSelectableAdapter(child, {{"type", "image"}}).build(&plain);
  EXPECT_EQ(built, child);
  EXPECT_EQ(child->parentWidget(), &plain);
  EXPECT_EQ(SelectionRegistrar::of(&plain), nullptr);
  for (QObject* o : plain.children()) EXPECT_EQ(dynamic_cast<RenderSelectableAdapter*>(o), nullptr);
}

TEST_F(AdapterTest, RegistersInsideTheAreaAndLeavesWhenGoneOrMoved) {
  EXPECT_EQ(adapter->registrar(), area);
  ASSERT_EQ(area->selectables().size(), 1u);
  EXPECT_EQ(area->selectables()[0], adapter);

  RenderSelectableAdapter* second = make(SelectableAdapter{chip(), "2", std::nullopt});
  EXPECT_EQ(area->selectables().size(), 2u);
  delete second;
  EXPECT_EQ(area->selectables().size(), 1u);

  QWidget outside;
  // Reparenting alone has to update the registration: leaving the area unregisters and returning
  // registers again. The adapter must be moved back before outside goes out of scope, since a
  // dying widget deletes its children.
  adapter->setParent(&outside);
  EXPECT_EQ(adapter->registrar(), nullptr);
  EXPECT_TRUE(area->selectables().empty());
  adapter->setParent(area);
  EXPECT_EQ(area->selectables().size(), 1u);
}

TEST_F(AdapterTest, EventsMoveEdgesAndAnswerWhereThePointWent) {
  using T = SelectionEventType;
  using R = SelectionResult;
  struct Step {
    SelectionEvent event;
    R result;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool selected;
  };
  // The answer tells where the point fell relative to the box: previous for above it or left of it
  // on its row, next for below it or right of it on its row, end for inside.
  auto edge = [this](T type, double x, double y) { return at(type, x, y); };
  // isEnd chooses the edge that moves. After select all, moving the end backward or the start
  // forward brings both edges together, which leaves nothing selected.
  auto granular = [](bool forward, bool isEnd = true) {
    return SelectionEvent::granularlyExtend(forward, isEnd);
  };
  // Takes a local x for readability but sends the global one. For forward, x = 50 lies within the
  // box and passes the selection on with next, while x = 120 lies beyond the right side at 100 and
  // selects the unit with end.
  auto directional = [this](SelectionExtendDirection d, double localX) {
    return SelectionEvent::directionallyExtend(globalX(localX), true, d);
  };
  using D = SelectionExtendDirection;
  // A unit counts as selected when its two edges span a rectangle with both width and height. Left
  // on the row to inside gives (0, 0) to (50, 20), which is selected. Same row inside gives (10,
  // 15) to (60, 15), whose height is 0, so it is not. Both left of it puts both edges on (0, 0),
  // again empty.
  const std::vector<Case> cases = {
      {"inside to inside",
       {{edge(T::startEdgeUpdate, 10, 5), R::end}, {edge(T::endEdgeUpdate, 60, 25), R::end}},
       true},
      {"same row inside",
       {{edge(T::startEdgeUpdate, 10, 15), R::end}, {edge(T::endEdgeUpdate, 60, 15), R::end}},
       false},
      {"same column inside",
       {{edge(T::startEdgeUpdate, 30, 5), R::end}, {edge(T::endEdgeUpdate, 30, 25), R::end}},
       false},
      {"from above to below",
       {{edge(T::startEdgeUpdate, 50, -20), R::previous},
        {edge(T::endEdgeUpdate, 50, 60), R::next}},
       true},
      {"left on the row to inside",
       {{edge(T::startEdgeUpdate, -5, 15), R::previous}, {edge(T::endEdgeUpdate, 50, 20), R::end}},
       true},
      {"both left of it",
       {{edge(T::startEdgeUpdate, -30, 15), R::previous},
        {edge(T::endEdgeUpdate, -5, 10), R::previous}},
       false},
      {"both right of it",
       {{edge(T::startEdgeUpdate, 130, 15), R::next}, {edge(T::endEdgeUpdate, 150, 10), R::next}},
       false},
      {"backward from below to above",
       {{edge(T::startEdgeUpdate, 10, 80), R::next},
        {edge(T::endEdgeUpdate, 10, -40), R::previous}},
       true},
      {"select all", {{SelectionEvent::selectAll(), R::none}}, true},
      {"select word", {{edge(T::selectWord, 5, 5), R::none}}, true},
      {"select paragraph", {{edge(T::selectParagraph, 5, 5), R::none}}, true},
      {"clear",
       {{SelectionEvent::selectAll(), R::none}, {SelectionEvent::clear(), R::none}},
       false},
      {"forward from nothing", {{granular(true), R::end}}, true},
      {"forward again", {{granular(true), R::end}, {granular(true), R::next}}, true},
      {"backward from nothing", {{granular(false), R::end}}, true},
      {"backward again", {{granular(false), R::end}, {granular(false), R::previous}}, true},
      {"all then end back",
       {{SelectionEvent::selectAll(), R::none}, {granular(false), R::end}},
       false},
      {"all then start forward",
       {{SelectionEvent::selectAll(), R::none}, {granular(true, false), R::end}},
       false},
      {"next line", {{directional(D::nextLine, 50), R::end}}, true},
      {"forward within", {{directional(D::forward, 50), R::next}}, false},
      {"forward beyond", {{directional(D::forward, 120), R::end}}, true},
      {"previous line", {{directional(D::previousLine, 50), R::end}}, true},
      {"backward within", {{directional(D::backward, 50), R::previous}}, false},
      {"backward before", {{directional(D::backward, -5), R::end}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one adapter, so edges left by the previous case must be cleared first;
    // "forward from nothing" in particular needs no edge to be set.
    adapter->dispatchSelectionEvent(SelectionEvent::clear());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(adapter->dispatchSelectionEvent(c.steps[i].event), c.steps[i].result)
          << "step " << i;
    }
    EXPECT_EQ(adapter->value().hasSelection(), c.selected);
    if (c.selected) {
      EXPECT_EQ(adapter->getSelectedContent()->plainText, "copy me");
    } else {
      EXPECT_FALSE(adapter->getSelectedContent().has_value());
    }
  }
}

TEST_F(AdapterTest, EdgesOutsideAreAdjustedToTheBoxCorners) {
  // A point before the box becomes its top left corner and a point after it the bottom right one:
  // (50, -20) turns into (0, 0) and (140, 10) into (100, 30). Points inside are kept as they are.
  adapter->dispatchSelectionEvent(at(SelectionEventType::startEdgeUpdate, 50, -20));
  adapter->dispatchSelectionEvent(at(SelectionEventType::endEdgeUpdate, 140, 10));
  EXPECT_EQ(*adapter->startEdge(), QPointF(0, 0));
  EXPECT_EQ(*adapter->endEdge(), QPointF(100, 30));
  adapter->dispatchSelectionEvent(at(SelectionEventType::endEdgeUpdate, 20, 10));
  EXPECT_EQ(*adapter->endEdge(), QPointF(20, 10));
  adapter->dispatchSelectionEvent(SelectionEvent::selectAll());
  EXPECT_EQ(*adapter->startEdge(), QPointF(0, 0));
  // Select all stores an end edge at positive infinity rather than at the corner. Code that reads
  // endEdge() directly must expect this; the reported selection rectangle is still the box.
  EXPECT_TRUE(std::isinf(adapter->endEdge()->x()) && std::isinf(adapter->endEdge()->y()));
  EXPECT_GT(adapter->endEdge()->x(), 0);
}

TEST_F(AdapterTest, GeometryCoversTheBoxWithHandlesAtItsBottomCorners) {
  int notified = 0;
  const int id = adapter->addListener([&] { ++notified; });
  adapter->dispatchSelectionEvent(SelectionEvent::selectAll());
  const SelectionGeometry& g = adapter->value();
  EXPECT_EQ(g.status, SelectionStatus::uncollapsed);
  ASSERT_EQ(g.selectionRects.size(), 1u);
  EXPECT_EQ(g.selectionRects[0], QRectF(0, 0, 100, 30));
  // Each point holds the local position, the line height, which here is the box height of 30, and
  // the handle side.
  EXPECT_TRUE(g.hasContent);
  EXPECT_EQ(*g.startSelectionPoint,
            (SelectionPoint{QPointF(0, 30), 30, TextSelectionHandleType::left}));
  EXPECT_EQ(*g.endSelectionPoint,
            (SelectionPoint{QPointF(100, 30), 30, TextSelectionHandleType::right}));
  EXPECT_EQ(adapter->boundingBoxes(), std::vector<QRectF>{QRectF(0, 0, 100, 30)});
  EXPECT_EQ(notified, 1);
  // Listeners hear of changed geometry, not of every event, so a repeated select all is silent.
  adapter->dispatchSelectionEvent(SelectionEvent::selectAll());
  EXPECT_EQ(notified, 1) << "same geometry, no notification";

  // A start edge after the end edge swaps the two points.
  adapter->dispatchSelectionEvent(at(SelectionEventType::startEdgeUpdate, 90, 25));
  // The end at (10, 5) now lies before the start at (90, 25). The selection still covers the whole
  // box, but the start point moves to the right corner with the right handle, and the end point to
  // the left corner.
  adapter->dispatchSelectionEvent(at(SelectionEventType::endEdgeUpdate, 10, 5));
  EXPECT_EQ(adapter->value().startSelectionPoint->handleType, TextSelectionHandleType::right);
  EXPECT_EQ(adapter->value().endSelectionPoint->localPosition, QPointF(0, 30));

  adapter->dispatchSelectionEvent(SelectionEvent::clear());
  EXPECT_EQ(adapter->value(), SelectionGeometry{});
  adapter->removeListener(id);
  adapter->dispatchSelectionEvent(SelectionEvent::selectAll());
  // The three calls are the first select all, the swap of the points and the clear. Moving only
  // the start to (90, 25) left the geometry unchanged, and the last select all came after the
  // listener was removed.
  EXPECT_EQ(notified, 3);
}

TEST_F(AdapterTest, HighlightCoversTheChildInTheSelectionColour) {
  struct Case {
    std::optional<QColor> selectColor;
    std::optional<QColor> themeColor;
    QColor expectedSelected;
    const char* name;
  };
  // As an example of the blend, blueish has alpha 102 / 255 = 0.4, so over the chip's 200 grey it
  // gives red and green 0.6 * 200 = 120 and blue 0.4 * 255 + 0.6 * 200 = 222.
  const QColor blueish(0, 0, 255, 102), green(0, 180, 0, 128);
  // The adapter's own colour wins over the theme's, and the theme's over the default. A fully
  // transparent own colour still counts as set, so it hides the highlight instead of falling back
  // to green.
  const Case cases[] = {
      {std::nullopt, std::nullopt, alphaBlend(ControlTheme().textSelectionColor, kChip),
       "adapter_default_colour"},
      {std::nullopt, green, alphaBlend(green, kChip), "adapter_theme_colour"},
      {blueish, green, alphaBlend(blueish, kChip), "adapter_own_colour"},
      {QColor(0, 0, 0, 0), green, kChip, "adapter_transparent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlTheme theme;
    if (c.themeColor) theme.textSelectionColor = *c.themeColor;
    ControlTheme::install(area, theme);
    // The old adapter unregisters as it dies, leaving the region with one participant. The theme
    // is installed beforehand so that the new adapter is built under it.
    delete adapter;
    const SelectableAdapter config{chip(), "x", c.selectColor};
    adapter = make(config);
    adapter->setGeometry(40, 40, 100, 30);
    adapter->show();
    EXPECT_EQ(renderWidget(window.get()).pixelColor(90, 55), kChip);
    area->selectAll();
    QImage image = renderWidget(window.get());
    saveTestImage(image, c.name);
    // (90, 55) is the middle of the box, (41, 41) lies just inside its corner and (39, 39) just
    // outside, so together they show that the highlight fills the box and stops there. A distance
    // of 1 allows for rounding in the blend.
    EXPECT_LE(colorDistance(image.pixelColor(90, 55), c.expectedSelected), 1);
    EXPECT_LE(colorDistance(image.pixelColor(41, 41), c.expectedSelected), 1);
    EXPECT_EQ(image.pixelColor(39, 39), kWhite);
    // Rebuilt with the same configuration: the same look.
    adapter->updateRenderObject(config);
    image = renderWidget(window.get());
    EXPECT_LE(colorDistance(image.pixelColor(90, 55), c.expectedSelected), 1);
    area->clearSelection();
    EXPECT_EQ(renderWidget(window.get()).pixelColor(90, 55), kChip);
  }
}

TEST_F(AdapterTest, UpdateAppliesTextAndColourOfTheNewConfiguration) {
  QWidget* child = adapter->child();
  adapter->updateRenderObject(SelectableAdapter{child, "new text", QColor(1, 2, 3)});
  EXPECT_EQ(adapter->selectionColor(), QColor(1, 2, 3));
  adapter->dispatchSelectionEvent(SelectionEvent::selectAll());
  EXPECT_EQ(adapter->getSelectedContent()->plainText, "new text");
  EXPECT_EQ(adapter->child(), child);
  // Dropping the own colour must not leave (1, 2, 3) behind. No theme is installed in this test,
  // so the default applies.
  adapter->updateRenderObject(SelectableAdapter{child, "new text", std::nullopt});
  EXPECT_EQ(adapter->selectionColor(), ControlTheme().textSelectionColor);

  // A new child takes the old one's place.
  QPointer<QWidget> old = child;
  QWidget* replacement = chip();
  adapter->updateRenderObject(SelectableAdapter{replacement, "new text", std::nullopt});
  EXPECT_EQ(adapter->child(), replacement);
  EXPECT_EQ(replacement->parentWidget(), adapter);
  EXPECT_EQ(adapter->layout()->count(), 1);
  // A deferred delete takes effect only when its event is delivered. No event loop runs here, so
  // the events are flushed by hand before checking that the old child is gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
}

TEST_F(AdapterTest, JsonInfoAdapterCopiesTheInfoText) {
  const nlohmann::ordered_json info = {
      {"type", "at"}, {"atId", "u7"}, {"atAll", false}, {"name", "李四"}};
  const JsonInfoSelectableAdapter config(chip(), info, QColor(0, 0, 0, 0));
  EXPECT_EQ(config.text, jsonInfoText(info));
  EXPECT_EQ(config.selectColor, QColor(0, 0, 0, 0));
  RenderSelectableAdapter* built = make(config);
  built->dispatchSelectionEvent(SelectionEvent::selectAll());
  // The 51 counts UTF-16 units of the JSON text. The two Chinese characters count as one each; in
  // UTF-8 bytes the length would be 55.
  EXPECT_EQ(built->getSelectedContent()->plainText,
            std::string("I51") + R"({"type":"at","atId":"u7","atAll":false,"name":"李四"})");
}

TEST_F(AdapterTest, HandleLinksFollowTheSelectionPoints) {
  LayerLink start, end;
  adapter->pushHandleLayers(&start, &end);
  adapter->dispatchSelectionEvent(SelectionEvent::selectAll());
  EXPECT_EQ(start.leader(), adapter);
  EXPECT_EQ(start.leaderOffset(), QPointF(0, 30));
  EXPECT_EQ(end.leaderOffset(), QPointF(100, 30));
  // The adapter sits at (40, 40), so the local bottom left corner (0, 30) becomes (40, 70) in the
  // window.
  EXPECT_EQ(start.offsetIn(window.get()), QPointF(40, 70));
  // The links are locals that die before the fixture's adapter, so the adapter has to let go of
  // them first.
  adapter->pushHandleLayers(nullptr, nullptr);
  // These two events swap the selection points, which would move a link still attached as start to
  // (100, 30).
  adapter->dispatchSelectionEvent(at(SelectionEventType::startEdgeUpdate, 90, 25));
  adapter->dispatchSelectionEvent(at(SelectionEventType::endEdgeUpdate, 10, 5));
  EXPECT_EQ(start.leaderOffset(), QPointF(0, 30)) << "dropped links are no longer moved";
}

}  // namespace
