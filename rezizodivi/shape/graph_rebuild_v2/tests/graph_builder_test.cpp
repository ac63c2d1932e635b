// The second-generation rebuilder on packages written for the test: a transparent decoder (its
// last layer norm of scale 0 and shift 1, the shared embedding pointing at one label) fixes the
// class, the features come from the stroke feature extractor streaming each drawn stroke, and
// the builders are configured in the package's own sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/shape/graph_rebuild_v2/rebuild_manager.h"
#include "rezizodivi/shape/graph_rebuild_v2/tests/shape_package.h"

namespace {

namespace g = ocr_engine::geometric;
using g::GraphBuilder;
using g::RebuildManager;
using ocr_engine::PkgResourceParser;
using ocrtest::OcrLogCapture;

using shapetest::draw;
using shapetest::kOffset;
using shapetest::Loaded;
using shapetest::section;
using shapetest::ShapePackage;

// Reads a flat x, y, x, y list as points, the layout the builders return: 128 floats give 64
// points. The bound i + 1 drops an odd last value instead of reading past the end, and an empty
// list gives no points.
std::vector<g::Point2D> pairs(const std::vector<float>& v) {
  std::vector<g::Point2D> out;
  for (size_t i = 0; i + 1 < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
  return out;
}

TEST(GraphBuilderTest, InitReadsItsSectionModelAndBuilders) {
  {
    // The capture must exist before the package is loaded, because the lines checked below are
    // written while init runs inside Loaded.
    OcrLogCapture log;
    Loaded ok{ShapePackage{}};
    ASSERT_EQ(ok.result, 0);
    // has_conf:0 marks a key the section sets. has_conf:-1 marks an absent one, and the value
    // printed is then the default: a label offset of 5 and a classify_thres of 0.9.
    EXPECT_TRUE(log.has("ConfigParser: has_conf:0 graph_model:graph_model"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 _graph_label_offset:5"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 classify_thres:0.900000"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:0 rebuild_info:shapes"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:0 type:rectangle"));
    // A second init starts again from nothing.
    EXPECT_EQ(ok.builder.init(&ok.package, "REBUILDER_V2"), 0);
  }
  {
    // Without "infer_type" the model runs its first task.
    OcrLogCapture log;
    ShapePackage s;
    s.keys.erase("infer_type");
    Loaded untagged{s};
    EXPECT_EQ(untagged.result, 0);
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 infer_type:1"));
  }
  // Each row breaks one thing in an otherwise working package and lists log fragments that must
  // all appear. Fragments such as ":110]" hold the source line of the log call in
  // graph_builder.cpp or rebuild_manager.cpp, so moving code there means updating them here. They
  // also tell apart failures that share the result -1.
  const struct {
    const char* name;
    std::function<void(ShapePackage&)> change;
    std::vector<std::string> lines;
  } cases[] = {
      {"no section", [](ShapePackage& s) { s.keys.clear(); }, {"[OCR][ERROR][graph_builder.cpp:103]get config buff error"}},
      // The engine holds no beam or step count below 1.
      {"beam 0", [](ShapePackage& s) { s.keys["beam"] = "0"; }, {":110]graph infer create handle error"}},
      {"no steps", [](ShapePackage& s) { s.keys["max_decode_step"] = "0"; }, {":110]graph infer create handle error"}},
      {"no label scores", [](ShapePackage& s) { s.keys["decoder_head_dim"] = "0"; }, {":122]decode init error"}},
      // 2 x 600 million scores of 4 bytes would not fit the 32-bit allocator.
      {"oversized scores", [](ShapePackage& s) { s.keys["decoder_head_dim"] = "600000000"; },
       {":141]ocr_malloc error"}},
      {"no model", [](ShapePackage& s) { s.model = false; }, {":110]graph infer create handle error"}},
      {"tag beyond the model", [](ShapePackage& s) { s.keys["infer_type"] = "3"; }, {":115]set tag error"}},
      {"no length penalty", [](ShapePackage& s) { s.keys["lp_alpha"] = "0"; }, {":122]decode init error"}},
      {"absent rebuild_info", [](ShapePackage& s) { s.keys.erase("rebuild_info"); },
       {"ERROR][rebuild_manager.cpp:29] not found", ":129]rebuild_mgr init failed"}},
      {"rebuild_info names no entry", [](ShapePackage& s) { s.keys["rebuild_info"] = "elsewhere"; },
       {"elsewhere not found", ":129]rebuild_mgr init failed"}},
      {"redefined class", [](ShapePackage& s) { s.rebuild_info = section(0, "circle", 7) + section(1, "ellipse", 7); },
       {"class_id[7] redefined", ":129]rebuild_mgr init failed"}},
      {"unknown type", [](ShapePackage& s) { s.rebuild_info = section(0, "Circle", 7); },
       {"Circle is not implemented", "builder init failed"}},
      {"no type", [](ShapePackage& s) { s.rebuild_info = "[SHAPE_0]\nclass_id=3\n[END]\n"; },
       {"[SHAPE_0] type is not defined"}},
      {"no class", [](ShapePackage& s) { s.rebuild_info = "[SHAPE_0]\ntype=quad\n[END]\n"; },
       {"[SHAPE_0] class_id is not defined"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OcrLogCapture log;
    // A fresh package for each row keeps one row's change from reaching the next.
    ShapePackage s;
    c.change(s);
    Loaded failed{s};
    EXPECT_EQ(failed.result, -1);
    for (const auto& line : c.lines) EXPECT_TRUE(log.has(line)) << line;
    // What was made is released with the rebuilder; forward refuses meanwhile.
    GraphBuilder::RecoGraphicItem item;
    // The stroke is a single point followed by the pair 65535, 0, which ends a stroke and is not a
    // point itself. Forward has to return -1 after a failed init and leave all three lists of the
    // item empty.
    EXPECT_EQ(failed.builder.forward({{0, 0, 65535, 0}}, item), -1);
    EXPECT_TRUE(item.graph_ids.empty() && item.points.empty() && item.rebuild_flags.empty());
  }
}

TEST(GraphBuilderTest, SizesTheEngineTakesInitialise) {
  const ocrtest::Stroke circle = ocrtest::jitter(ocrtest::ellipse(200, 150, 60, 60, 0.3), 0.7, 5);
  // An encoder output of no width is no buffer, and a negative width sizes none: both load, and
  // every drawing then fails at the encoder, whose output has nowhere to go.
  const struct {
    // The two widths fail at different places: 0 is reported as an encoder error, while -1 is
    // reported by the message about the encoder output itself.
    const char* width;
    const char* line;
  } widths[] = {{"0", "ocr encoder error"}, {"-1", ":408]encoder output of"}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.width);
    ShapePackage s;
    s.keys["encoder_head_dim"] = w.width;
    Loaded loaded{s};
    // Has to be an ASSERT: forward also returns -1 after a failed init, so the check below would
    // pass without the encoder being reached.
    ASSERT_EQ(loaded.result, 0);
    // Starts after loading, so a matching line can only come from drawing or forward, not from
    // init.
    OcrLogCapture log;
    GraphBuilder::RecoGraphicItem item;
    EXPECT_EQ(loaded.builder.forward(draw(loaded.builder, {circle}), item), -1);
    EXPECT_TRUE(log.has(w.line));
    EXPECT_TRUE(item.graph_ids.empty());
  }
  // A hundred thousand steps of two hypotheses take far more bytes than the package holds; the
  // search holds them all the same.
  ShapePackage s;
  s.keys["max_decode_step"] = "100000";
  Loaded loaded{s};
  EXPECT_EQ(loaded.result, 0);
}

TEST(GraphBuilderTest, SectionsEndAtTheFirstGapAndClassMinusOneIsTheDefault) {
  // The indices are 0, 1 and 3. Reading stops at the missing 2, so the triangle is never
  // registered and class 0 stays without a builder although the entry describes one.
  const std::string entry = section(0, "circle", 7) + section(1, "quad", 2) + section(3, "triangle", 0);
  const std::string bytes = ocrtest::writePackage({{"shapes", entry}});
  PkgResourceParser package;
  ASSERT_EQ(package.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), 0);
  RebuildManager manager;
  ASSERT_EQ(manager.init(&package, "shapes"), 0);
  EXPECT_EQ(manager.size(), 3u);  // two sections and the default
  EXPECT_TRUE(manager.has(7) && manager.has(2) && manager.has(-1));
  EXPECT_FALSE(manager.has(0));
  // One stroke of three points, closed by the end pair 65535, 0. The default builder's output
  // below is this list without that pair.
  const GraphBuilder::Strokes strokes = {{0, 0, 50, 20, 100, 0, 65535, 0}};
  std::vector<float> points;
  // The result is the id of the shape that was built. The circle builder answers 7 and writes 64
  // points, which is 128 floats.
  EXPECT_EQ(manager.forward(7, strokes, 0, 0, points), 7);
  EXPECT_EQ(points.size(), 128u);
  EXPECT_EQ(manager.forward(0, strokes, 0, 0, points), 8);  // no builder of its own
  // points still held the circle's 128 floats before the call, so equality also shows that the
  // default builder replaces the contents instead of appending to them.
  EXPECT_EQ(points, (std::vector<float>{0, 0, 50, 20, 100, 0}));

  // A section for class -1 replaces the built-in default.
  const std::string replaced = ocrtest::writePackage({{"shapes", section(0, "circle", -1)}});
  PkgResourceParser package2;
  ASSERT_EQ(package2.init(reinterpret_cast<const unsigned char*>(replaced.data()), replaced.size()), 0);
  // The same manager is initialised again. A size of 1 shows that the builders of classes 7 and 2
  // from the first package are gone.
  ASSERT_EQ(manager.init(&package2, "shapes"), 0);
  EXPECT_EQ(manager.size(), 1u);
  points.clear();
  // Class 5 has no builder and falls to class -1, which is now a circle. The answer is therefore
  // 7, the shape built, and neither the class asked for nor the 8 of the built-in default.
  EXPECT_EQ(manager.forward(5, strokes, 0, 0, points), 7);
  // An entry without any section still has the default builder.
  const std::string none = ocrtest::writePackage({{"shapes", "nothing here\n"}});
  PkgResourceParser package3;
  ASSERT_EQ(package3.init(reinterpret_cast<const unsigned char*>(none.data()), none.size()), 0);
  ASSERT_EQ(manager.init(&package3, "shapes"), 0);
  EXPECT_EQ(manager.size(), 1u);
  // Class 7 gives 8 again: neither the circle of the first package nor the one that stood in for
  // class -1 survives the new init.
  EXPECT_EQ(manager.forward(7, strokes, 0, 0, points), 8);
}

TEST(GraphBuilderTest, TheRecognisedClassIsRebuiltFromTheStrokes) {
  // A circle of radius 60 about (200, 150), drawn in one jittered stroke.
  const ocrtest::Stroke circle = ocrtest::jitter(ocrtest::ellipse(200, 150, 60, 60, 0.3), 0.7, 5);
  {
    Loaded loaded{ShapePackage{}};
    ASSERT_EQ(loaded.result, 0);
    GraphBuilder::RecoGraphicItem item;
    // draw feeds the strokes to the builder's feature extractor and returns them in the form
    // forward takes. Both halves are needed: forward classifies from the collected features and
    // rebuilds from the strokes passed in.
    const auto strokes = draw(loaded.builder, {circle});
    ASSERT_FALSE(loaded.builder.features().empty());
    ASSERT_EQ(loaded.builder.forward(strokes, item), 0);
    ASSERT_EQ(item.graph_ids, std::vector<int>{7});
    ASSERT_EQ(item.rebuild_flags, std::vector<bool>{true});
    ASSERT_EQ(item.points.size(), 1u);
    EXPECT_GT(item.score, 0.9f);
    EXPECT_LT(item.score, 1.0f);
    const auto outline = pairs(item.points[0]);
    ASSERT_EQ(outline.size(), 64u);
    // Each outline point may lie between 56 and 64 from the centre, which leaves room for the
    // jitter but not for a wrong centre or radius.
    for (const auto& p : outline) EXPECT_NEAR(g::distance(p, {200, 150}), 60, 4);
    // Classifying again without a reset decodes from the first step once more.
    ASSERT_EQ(loaded.builder.forward(strokes, item), 0);
    // forward appends to the item and does not clear it, so a caller that wants only the newest
    // shape must start with an empty item.
    EXPECT_EQ(item.graph_ids, (std::vector<int>{7, 7}));
    EXPECT_EQ(item.points[1], item.points[0]);
    // The next drawing, after reset, appends another shape.
    loaded.builder.reset();
    ASSERT_EQ(loaded.builder.forward(draw(loaded.builder, {circle}), item), 0);
    EXPECT_EQ(item.graph_ids, (std::vector<int>{7, 7, 7}));
    // After reset there are no features: nothing to classify, nothing appended.
    loaded.builder.reset();
    EXPECT_TRUE(loaded.builder.features().empty());
    OcrLogCapture log;
    // The strokes are the same that succeeded above. Only the features were dropped by reset, and
    // without them forward fails and leaves the three earlier shapes in place.
    EXPECT_EQ(loaded.builder.forward(strokes, item), -1);
    EXPECT_EQ(item.graph_ids.size(), 3u);
    EXPECT_TRUE(log.has("infer_forward error"));
  }

  const ocrtest::Stroke line = ocrtest::polyline({{10, 10}, {300, 40}}, 3);
  const struct {
    const char* name;
    // The decoded label minus the offset is the class, so kOffset + 7 means 7. Label 4 lies one
    // below the default offset of 5 and belongs to no class. The expected id 8 is the fallback,
    // which hands back the drawn stroke.
    int label;
    std::map<std::string, std::string> keys;
    ocrtest::Stroke drawn;
    int id;
    // Log text the row must produce, or nullptr when none is required.
    const char* line;
  } rows[] = {
      {"a class without a builder", kOffset + 3, {}, circle, 8, nullptr},
      {"a label below the offset", 4, {}, circle, 8, nullptr},
      {"a path below rebuild_thred", kOffset + 7, {{"rebuild_thred", "0.9999"}}, circle, 8, nullptr},
      {"a builder that fails", kOffset + 2, {}, line, 8, "single mode rebuild graph 2 fail"},
      {"an ellipse", kOffset + 1, {}, circle, 1, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    OcrLogCapture log;
    ShapePackage s;
    s.label = row.label;
    for (const auto& [k, v] : row.keys) s.keys[k] = v;
    Loaded loaded{s};
    ASSERT_EQ(loaded.result, 0);
    const auto strokes = draw(loaded.builder, {row.drawn});
    GraphBuilder::RecoGraphicItem item;
    // Falling back is not a failure: even when the class's own builder gives up, as the quadrangle
    // does on a straight line, forward returns 0 and appends one shape.
    ASSERT_EQ(loaded.builder.forward(strokes, item), 0);
    EXPECT_EQ(item.graph_ids, std::vector<int>{row.id});
    // The flag is true for the fallback as well, so only the id 8 tells it from a shape that was
    // really rebuilt.
    EXPECT_EQ(item.rebuild_flags, std::vector<bool>{true});
    EXPECT_GT(item.score, 0.9f);
    // The last two values of a drawn stroke are its end pair, which the fallback leaves out.
    if (row.id == 8) EXPECT_EQ(item.points[0], (std::vector<float>(strokes[0].begin(), strokes[0].end() - 2)));
    if (row.line) EXPECT_TRUE(log.has(row.line));
  }

  // Without single mode nothing is rebuilt.
  OcrLogCapture log;
  ShapePackage normal;
  // The missing key does not stop init, which still returns 0. Only forward refuses, so the mode
  // must be checked by its result.
  normal.keys.erase("single_mode");
  Loaded loaded{normal};
  ASSERT_EQ(loaded.result, 0);
  GraphBuilder::RecoGraphicItem item;
  EXPECT_EQ(loaded.builder.forward(draw(loaded.builder, {circle}), item), -1);
  EXPECT_TRUE(log.has("[OCR][ERROR][graph_builder.cpp:388]NOT IMPLEMENTED!"));
  EXPECT_TRUE(item.graph_ids.empty());
}

// Whether every drawn corner has an outline point near it.
void expect_corners_near(const std::vector<float>& outline, const std::vector<g::Point2D>& corners, float tolerance) {
  const auto points = pairs(outline);
  for (const auto& c : corners) {
    // Starts far above any tolerance, so an empty outline fails for each corner instead of passing
    // unnoticed. The check runs one way: outline points far from all the corners are not noticed.
    float nearest = 1e9f;
    for (const auto& p : points) nearest = std::min(nearest, g::distance(p, c));
    EXPECT_LE(nearest, tolerance) << "corner " << c.x << "," << c.y;
  }
}

TEST(GraphBuilderTest, DrawnShapesEndToEnd) {
  using ocrtest::jitter;
  using ocrtest::polyline;
  using Corners = std::vector<g::Point2D>;
  // These corners are used twice, as the path to draw and as the positions the rebuilt outline
  // must reach. The rectangle is 200 by 100 and the square 120 by 120, so each suits the class its
  // rows ask for.
  const Corners tri = {{60, 220}, {160, 40}, {260, 220}};
  const Corners quad = {{60, 60}, {230, 80}, {250, 210}, {40, 190}};
  const Corners rect = {{50, 80}, {250, 80}, {250, 180}, {50, 180}};
  const Corners sq = {{80, 80}, {200, 80}, {200, 200}, {80, 200}};
  // Converts the corners to the pairs of doubles that ocrtest::polyline takes.
  auto path = [](const Corners& c) {
    std::vector<std::pair<double, double>> out;
    for (const auto& p : c) out.emplace_back(p.x, p.y);
    return out;
  };
  // A closed figure in one stroke, and the same as one stroke per side.
  auto one = [&](const Corners& c, unsigned seed) {
    return std::vector<ocrtest::Stroke>{jitter(polyline(path(c), 3, true), 0.6, seed)};
  };
  auto sides = [&](const Corners& c, unsigned seed) {
    std::vector<ocrtest::Stroke> out;
    // The modulo joins the last corner to the first: a triangle gives the sides 0-1, 1-2 and 2-0.
    // Each side has its own seed, so the strokes are not all jittered alike.
    for (size_t i = 0; i < c.size(); ++i)
      out.push_back(jitter(polyline(path({c[i], c[(i + 1) % c.size()]}), 3), 0.6, seed + unsigned(i)));
    return out;
  };
  const struct {
    const char* name;
    int id;
    std::vector<ocrtest::Stroke> strokes;
    // Curves have no corners, so their rows list extreme points instead: the ellipse about (150,
    // 120) with half axes 90 and 40 has to reach x = 60 and 240 and y = 80 and 160.
    Corners corners;
    // Two floats a point: 120 is 60 points for three sides, 160 is 80 for four, and 128 is 64 for
    // a closed curve.
    size_t floats;
  } rows[] = {
      {"triangle", 0, one(tri, 1), tri, 120},
      {"triangle in three strokes", 0, sides(tri, 2), tri, 120},
      {"quadrangle", 2, one(quad, 3), quad, 160},
      {"quadrangle in four strokes", 2, sides(quad, 4), quad, 160},
      {"rectangle", 5, one(rect, 5), rect, 160},
      {"rectangle in four strokes", 5, sides(rect, 6), rect, 160},
      {"square", 4, one(sq, 7), sq, 160},
      {"square in two strokes", 4,
       {jitter(polyline(path({sq[0], sq[1], sq[2]}), 3), 0.6, 8), jitter(polyline(path({sq[2], sq[3], sq[0]}), 3), 0.6, 9)},
       sq, 160},
      {"circle", 7, {jitter(ocrtest::ellipse(150, 150, 70, 70, 1.0, false), 0.6, 10)}, {{80, 150}, {220, 150}}, 128},
      {"circle in two arcs", 7,
       {jitter(ocrtest::ellipse(150, 150, 70, 70, 0, true, 2, M_PI), 0.6, 11),
        jitter(ocrtest::ellipse(150, 150, 70, 70, M_PI, true, 2, M_PI), 0.6, 12)},
       {{80, 150}, {220, 150}, {150, 80}, {150, 220}}, 128},
      {"ellipse", 1, {jitter(ocrtest::ellipse(150, 120, 90, 40), 0.6, 13)}, {{60, 120}, {240, 120}, {150, 80}, {150, 160}},
       128},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ShapePackage s;
    // The label is fixed by the package, not read from the drawing, so these rows test the
    // rebuilding and say nothing about recognition.
    s.label = kOffset + row.id;
    Loaded loaded{s};
    ASSERT_EQ(loaded.result, 0);
    const auto strokes = draw(loaded.builder, row.strokes);
    GraphBuilder::RecoGraphicItem item;
    ASSERT_EQ(loaded.builder.forward(strokes, item), 0);
    ASSERT_EQ(item.graph_ids, std::vector<int>{row.id});
    EXPECT_EQ(item.rebuild_flags, std::vector<bool>{true});
    EXPECT_GT(item.score, 0.9f);
    // Guards the points[0] below, which would be undefined on an empty list.
    ASSERT_EQ(item.points.size(), 1u);
    EXPECT_EQ(item.points[0].size(), row.floats);
    expect_corners_near(item.points[0], row.corners, 8);
    loaded.builder.reset();
  }
}

TEST(GraphBuilderTest, AModelReadingTheCosinesTellsCurvedFromStraight) {
  ShapePackage s;
  // Replaces the fixed label with a model whose answer depends on the features: curved strokes
  // give class 7 and straight ones class 0. The offset is added because forward takes it off
  // again.
  s.classifier = shapetest::curvedOrStraightModel(kOffset + 7, kOffset + 0, 0.9f);
  const struct {
    const char* name;
    std::vector<ocrtest::Stroke> strokes;
    int id;
  } rows[] = {
      {"circle", {ocrtest::jitter(ocrtest::ellipse(150, 150, 70, 70, 0.5), 0.5, 21)}, 7},
      {"small circle", {ocrtest::jitter(ocrtest::ellipse(300, 200, 30, 30, 2.0, false), 0.5, 22)}, 7},
      {"triangle", {ocrtest::jitter(ocrtest::polyline({{60, 220}, {160, 40}, {260, 220}}, 3, true), 0.5, 23)}, 0},
      {"triangle the other way", {ocrtest::polyline({{260, 220}, {160, 40}, {60, 220}}, 3, true)}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one package, but each loads its own builder, so no features of an earlier
    // drawing enter the next decision.
    Loaded loaded{s};
    ASSERT_EQ(loaded.result, 0);
    const auto strokes = draw(loaded.builder, row.strokes);
    GraphBuilder::RecoGraphicItem item;
    ASSERT_EQ(loaded.builder.forward(strokes, item), 0);
    EXPECT_EQ(item.graph_ids, std::vector<int>{row.id});
    EXPECT_GT(item.score, 0.9f);
  }
}

}  // namespace
