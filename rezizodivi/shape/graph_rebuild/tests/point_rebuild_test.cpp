// The first-generation shape rebuilder: its reconstructions on drawn strokes, the sequence image
// and statistics, and the whole rebuilder on packages written for the test (a transparent
// classification model fixes the label).
#include "rezizodivi/shape/graph_rebuild/point_rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/shape/graph_rebuild_v2/tests/shape_package.h"

namespace {

using ocr_engine::rebuild_graph::Point2D;
using ocr_engine::rebuild_graph::PointRebuild;
using ocrtest::OcrLogCapture;
using Strokes = PointRebuild::Strokes;

std::vector<Point2D> pairs(const std::vector<float>& v) {
  std::vector<Point2D> out;
  for (size_t i = 0; i + 1 < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
  return out;
}

Strokes strokes(const std::vector<ocrtest::Stroke>& list) {
  Strokes out;
  for (const auto& s : list) out.push_back(shapetest::u16(s));
  return out;
}

float minX(const std::vector<Point2D>& p) {
  float m = 1e9f;
  for (const auto& q : p) m = std::min(m, q.x);
  return m;
}
float minY(const std::vector<Point2D>& p) {
  float m = 1e9f;
  for (const auto& q : p) m = std::min(m, q.y);
  return m;
}

// The least distance from p to the outline.
float nearest(const std::vector<Point2D>& outline, float x, float y) {
  float best = 1e9f;
  for (const auto& q : outline) best = std::min(best, std::hypot(q.x - x, q.y - y));
  return best;
}

TEST(PointRebuildTest, SquaresKeepTheirBorderAndRectanglesStayWhereTheyAre) {
  PointRebuild r;
  // Drawn against the left edge: its centre is moved right so that the left side lies at the
  // border width (5); one drawn away from the edges keeps its place.
  const struct {
    double x0, y0;
    float left, top;
  } cases[] = {{0, 30, 5, 30}, {100, 100, 100, 100}, {40, 0, 40, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x0);
    const auto drawn = strokes({ocrtest::polyline(
        {{c.x0, c.y0}, {c.x0 + 20, c.y0}, {c.x0 + 20, c.y0 + 20}, {c.x0, c.y0 + 20}, {c.x0, c.y0}}, 1)});
    std::vector<float> out;
    ASSERT_EQ(r.rebuild(drawn, 4, 0, 0, out), 0);
    ASSERT_EQ(out.size(), 160u);  // four sides of 20 points, not closed
    const auto p = pairs(out);
    EXPECT_NEAR(minX(p), c.left, 1.0f);
    EXPECT_NEAR(minY(p), c.top, 1.0f);
    EXPECT_NEAR(p[0].x - p[40].x, 20, 1.5f);  // side length
  }
  // A rectangle against the edge is never moved.
  const auto wide = strokes({ocrtest::polyline({{0, 30}, {40, 30}, {40, 50}, {0, 50}, {0, 30}}, 1)});
  std::vector<float> out;
  ASSERT_EQ(r.rebuild(wide, 5, 0, 0, out), 0);
  ASSERT_EQ(out.size(), 160u);
  EXPECT_NEAR(minX(pairs(out)), 0, 1.0f);
  for (float x : {0.0f, 40.0f})
    for (float y : {30.0f, 50.0f}) EXPECT_LT(nearest(pairs(out), x, y), 1.5f) << x << "," << y;
  // Strokes without a point give eight points at the origin.
  for (unsigned id : {4u, 5u}) {
    std::vector<float> none;
    EXPECT_EQ(r.rebuild({{65535, 0}}, id, 0, 0, none), 0);
    EXPECT_EQ(none, std::vector<float>(16, 0.0f));
  }
}

TEST(PointRebuildTest, CornersOfTrianglesAndQuadranglesComeFromTheDrawing) {
  OcrLogCapture log;
  PointRebuild r;
  const std::vector<std::pair<double, double>> tri = {{50, 150}, {150, 150}, {100, 60}, {50, 150}};
  const auto triangle = strokes({ocrtest::jitter(ocrtest::polyline(tri, 2), 0.5, 3)});
  std::vector<float> out;
  ASSERT_EQ(r.rebuild(triangle, 0, 0, 0, out), 0);
  auto p = pairs(out);
  ASSERT_GE(p.size(), 30u);
  for (int i = 0; i < 3; ++i) EXPECT_LT(nearest(p, float(tri[size_t(i)].first), float(tri[size_t(i)].second)), 6);

  const std::vector<std::pair<double, double>> quad = {{40, 40}, {160, 50}, {150, 140}, {30, 130}, {40, 40}};
  out.clear();
  ASSERT_EQ(r.rebuild(strokes({ocrtest::polyline(quad, 2)}), 2, 0, 0, out), 0);
  p = pairs(out);
  for (int i = 0; i < 4; ++i) EXPECT_LT(nearest(p, float(quad[size_t(i)].first), float(quad[size_t(i)].second)), 6);
  EXPECT_EQ(p.front(), p.back());  // a quadrangle is closed by the rebuild

  // A straight line has no three corners: the rebuild fails and says why.
  out.clear();
  EXPECT_EQ(r.rebuild(strokes({ocrtest::polyline({{10, 10}, {200, 12}}, 2)}), 0, 0, 0, out), -1);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(log.has("< num_angle: 3"));
  EXPECT_TRUE(log.has("]rebuild error"));
}

TEST(PointRebuildTest, EllipsesCirclesPentagramsAndArrows) {
  PointRebuild r;
  // Ellipse: the major axis joins the farthest drawn points, the minor half-axis is the drawn
  // point nearest their midpoint; 63 points and the first again.
  std::vector<float> out;
  ASSERT_EQ(r.rebuild(strokes({ocrtest::ellipse(200, 150, 80, 30, 0)}), 1, 0, 0, out), 0);
  ASSERT_EQ(out.size(), 128u);
  auto p = pairs(out);
  EXPECT_EQ(p.front(), p.back());
  for (const auto& q : p) {
    const float e = std::pow((q.x - 200) / 80, 2.0f) + std::pow((q.y - 150) / 30, 2.0f);
    EXPECT_NEAR(e, 1.0f, 0.12f) << q.x << "," << q.y;
  }
  out.clear();
  ASSERT_EQ(r.rebuild(strokes({ocrtest::ellipse(300, 200, 50, 50, 0)}), 7, 0, 0, out), 0);
  ASSERT_EQ(out.size(), 128u);
  for (const auto& q : pairs(out)) EXPECT_NEAR(std::hypot(q.x - 300, q.y - 200), 50, 1.5f);

  // Pentagram: 5 edges of linespace(20); one drawn at the corner is moved so that its top
  // vertex and its leftmost lie at the border width, one drawn far off keeps its centre.
  out.clear();
  ASSERT_EQ(r.rebuild(strokes({ocrtest::ellipse(10, 10, 40, 40, 0)}), 3, 0, 0, out), 0);
  p = pairs(out);
  EXPECT_NEAR(minY(p), 5, 0.5f);
  EXPECT_NEAR(minX(p), 5, 0.5f);
  out.clear();
  ASSERT_EQ(r.rebuild(strokes({ocrtest::ellipse(300, 300, 40, 40, 0)}), 3, 0, 0, out), 0);
  p = pairs(out);
  EXPECT_NEAR(minY(p), 260, 1.0f);  // V0 straight above the centre, R away
  EXPECT_NEAR(p.back().x, 300, 0.5f);

  // Arrow in two strokes: the longer is the shaft, the other the head; the output runs from the
  // start to the tip, then the two barbs.
  const auto shaft = ocrtest::polyline({{50, 200}, {250, 200}}, 2);
  const auto head = ocrtest::polyline({{230, 185}, {252, 200}, {230, 215}}, 2);
  out.clear();
  ASSERT_EQ(r.rebuild(strokes({shaft, head}), 6, 0, 1, out), 0);
  p = pairs(out);
  ASSERT_GE(p.size(), 20u);
  EXPECT_NEAR(p.front().x, 50, 1.0f);
  EXPECT_NEAR(p.front().y, 200, 1.0f);
  EXPECT_GT(std::max_element(p.begin(), p.end(), [](auto a, auto b) { return a.x < b.x; })->x, 245);
  // In one stroke, shaft first: the head is what follows the shaft's far end.
  std::vector<std::pair<double, double>> one = {{50, 200}, {250, 200}, {230, 185}};
  out.clear();
  ASSERT_EQ(r.rebuild(strokes({ocrtest::polyline(one, 2)}), 6, 0, 0, out), 0);
  EXPECT_NEAR(pairs(out).front().x, 50, 1.0f);
  // No head (a single straight piece ending at its far point) or no stroke piece at all: -1.
  out.clear();
  EXPECT_EQ(r.rebuild(strokes({shaft}), 6, 0, 0, out), -1);
  EXPECT_EQ(r.rebuild({{10, 10, 20, 20}}, 6, 0, 0, out), -1);  // not terminated
}

TEST(PointRebuildTest, TheDispatchAndItsRanges) {
  PointRebuild r;
  const Strokes drawn = {{10, 10, 65535, 0}, {20, 20, 30, 30, 65535, 0}};
  std::vector<float> out;
  // "Other" copies every point; ids beyond the table add nothing and succeed.
  ASSERT_EQ(r.rebuild(drawn, 8, 0, 1, out), 0);
  EXPECT_EQ(out, (std::vector<float>{10, 10, 20, 20, 30, 30}));
  for (unsigned id : {9u, unsigned(-1)}) {
    std::vector<float> none;
    EXPECT_EQ(r.rebuild(drawn, id, 0, 1, none), 0);
    EXPECT_TRUE(none.empty());
  }
  // Strokes the drawing does not have, and shapes without points, are failed rebuilds.
  const struct {
    unsigned id;
    int first, last;
    Strokes s;
  } failing[] = {{8, -1, -1, drawn}, {7, 0, 2, drawn}, {1, 1, 0, drawn},
                 {1, 0, 0, {{65535, 0}}}, {3, 0, 0, {{65535, 0}}}, {6, 0, 0, {{}}}};
  for (const auto& f : failing) {
    SCOPED_TRACE(f.id);
    std::vector<float> none;
    EXPECT_EQ(r.rebuild(f.s, f.id, f.first, f.last, none), -1);
    EXPECT_TRUE(none.empty());
  }
  // A circle of no point has radius 0 at the origin.
  out.clear();
  ASSERT_EQ(r.rebuild({{65535, 0}}, 7, 0, 0, out), 0);
  EXPECT_EQ(out, std::vector<float>(128, 0.0f));
  // A range that ends before it starts reads no stroke, wherever it lies: the shapes that take
  // a drawing of no point are built from none, the copy copies nothing, and the corner mode
  // finds too few corners.
  const struct {
    unsigned id;
    int first, last;
    int result;
    std::vector<float> points;
  } empty_ranges[] = {{7, 1, 0, 0, std::vector<float>(128, 0.0f)}, {4, 1, 0, 0, std::vector<float>(16, 0.0f)},
                      {5, 5, 3, 0, std::vector<float>(16, 0.0f)},  {8, 1, 0, 0, {}},
                      {8, 5, 3, 0, {}},                            {0, 1, 0, -1, {}}};
  for (const auto& e : empty_ranges) {
    SCOPED_TRACE(e.id);
    std::vector<float> got;
    EXPECT_EQ(r.rebuild(drawn, e.id, e.first, e.last, got), e.result);
    EXPECT_EQ(got, e.points);
  }

  Strokes sorted, xs, ys;
  PointRebuild::sortout_stroke({{65535, 0}, {1, 2, 3, 4, 65535, 0}, {}, {65535, 5}}, sorted, xs, ys);
  EXPECT_EQ(sorted, (Strokes{{1, 2, 3, 4, 65535, 0}}));
  EXPECT_EQ(xs, (Strokes{{1, 3}}));
  EXPECT_EQ(ys, (Strokes{{2, 4}}));
}

TEST(PointRebuildTest, SequenceImageAndStatistics) {
  const struct {
    std::vector<int> xs, ys, out_xs, out_ys;
  } paths[] = {{{0, 3}, {0, 1}, {0, 1, 2, 3}, {0, 0, 1, 1}},
               {{0, 0}, {0, 3}, {0, 0, 0, 0}, {0, 1, 2, 3}},
               {{0, 1}, {0, 1}, {0, 1}, {0, 1}},
               {{7}, {9}, {7}, {9}}};
  for (const auto& c : paths) {
    std::vector<int> ox, oy;
    PointRebuild::pad_xy(c.xs, c.ys, ox, oy);
    EXPECT_EQ(ox, c.out_xs);
    EXPECT_EQ(oy, c.out_ys);
  }
  EXPECT_EQ(PointRebuild::seq_img_return({}, {2, 3}), (std::vector<std::vector<int>>(2, std::vector<int>(3, 0))));
  // Rows of no column are rows all the same; a negative extent sizes nothing.
  EXPECT_EQ(PointRebuild::seq_img_return({{}}, {3, 0}), (std::vector<std::vector<int>>(3)));
  EXPECT_TRUE(PointRebuild::seq_img_return({}, {-1, 2}).empty());
  EXPECT_EQ(PointRebuild::seq_img_return({{0, 1, 0, 0.5f}, {1, 0, 0, 0}}, {2, 2}),
            (std::vector<std::vector<int>>{{1, 1}, {0, 0}}));
  const Point2D turned = PointRebuild::rotate({1, 1}, {1.5f, 0});
  EXPECT_FLOAT_EQ(turned.x, 0.5f);
  EXPECT_FLOAT_EQ(turned.y, -1.0f);
  const Strokes values = {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(PointRebuild::lenlen(values), 10);
  EXPECT_EQ(PointRebuild::sumsum(values), 55);
  EXPECT_EQ(PointRebuild::maxmax(values), 10);
  EXPECT_EQ(PointRebuild::minmin(values), 1);
  EXPECT_FLOAT_EQ(PointRebuild::meanmean(values), 5.5f);
  EXPECT_TRUE(std::isnan(PointRebuild::meanmean({})));
  // 40000 values of 60000 sum to 2.4e9, beyond an int.
  EXPECT_FLOAT_EQ(PointRebuild::meanmean(Strokes(2, std::vector<unsigned short>(20000, 60000))), 60000.0f);
  EXPECT_EQ(PointRebuild::maxmax({}), -2147483647 - 1);
  EXPECT_EQ(PointRebuild::minmin({{}}), 2147483647);
  EXPECT_FLOAT_EQ(PointRebuild::get_min_eud_dis_to_center_point({{3, 4}, {0, 1}}, {0, 0}), 1.0f);
  EXPECT_FLOAT_EQ(PointRebuild::get_max_eud_dis_to_center_point({{3, 4}, {0, 1}}, {0, 0}), 5.0f);

  PointRebuild r;
  EXPECT_EQ(r.strokes_to_seq_image({10, 10}, {4, 5}), std::vector<float>(20, 0.0f));  // no strokes
  PointRebuild::sortout_stroke({{0, 0, 10, 0, 10, 10, 65535, 0}, {0, 10, 65535, 0}}, r.sorted_strokes, r.stroke_xs,
                               r.stroke_ys);
  const auto image = r.strokes_to_seq_image({10, 10}, {11, 11});
  ASSERT_EQ(image.size(), 121u);
  // The drawing is centred on its mean: the path of the first stroke is drawn without gaps.
  EXPECT_GE(std::count(image.begin(), image.end(), 1.0f), 10);
  for (float v : image) EXPECT_TRUE(v == 0.0f || v == 1.0f);
  // A reference size twice the image puts pixels outside it; they are left out.
  const auto small = r.strokes_to_seq_image({40, 40}, {5, 5});
  ASSERT_EQ(small.size(), 25u);
  EXPECT_GT(std::count(small.begin(), small.end(), 1.0f), 0);
}

// ---- the whole rebuilder on a package ----

shapetest::ShapePackage firstGeneration(int label, std::map<std::string, std::string> more = {}) {
  shapetest::ShapePackage p;
  p.label = label;
  p.keys.clear();  // no second generation
  p.first_generation = shapetest::firstGenerationKeys();
  for (const auto& [k, v] : more) p.first_generation[k] = v;
  return p;
}

struct Loaded {
  std::string bytes;
  ocr_engine::PkgResourceParser package;
  PointRebuild rebuilder;
  int result = -1;
  explicit Loaded(const shapetest::ShapePackage& s) : bytes(s.bytes()) {
    if (package.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 0)
      result = rebuilder.init(&package, "REBUILDER");
  }
};

Strokes draw(PointRebuild& r, const std::vector<ocrtest::Stroke>& list) {
  hwsdk::HwFeater feater;
  for (const auto& s : list) {
    feater.append_points_stream(s.data(), unsigned(s.size()));
    const unsigned steps = feater.seqlen_stream();
    std::vector<float> feats(size_t(steps) * 8);
    if (steps > 0 && feater.output_feats_stream(feats.data()) > 0) r.accept_feats(feats, int(steps));
  }
  return strokes(list);
}

TEST(PointRebuildTest, InitReadsItsSectionAndOverrides) {
  {
    OcrLogCapture log;
    Loaded ok{firstGeneration(8, {{"graph_override", "3,7:1,2"}})};
    ASSERT_EQ(ok.result, 0);
    EXPECT_EQ(ok.rebuilder.graph_overrides(), (std::vector<std::pair<int, int>>{{3, 7}, {1, 2}}));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 border_width:5"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 ratio_tangent:7.000000"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 classify_thres:0.900000"));
  }
  {
    // Without "infer_type" the model runs its first task.
    OcrLogCapture log;
    auto p = firstGeneration(8);
    p.first_generation.erase("infer_type");
    Loaded untagged{p};
    EXPECT_EQ(untagged.result, 0);
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 infer_type:1"));
  }
  const struct {
    const char* name;
    std::map<std::string, std::string> keys;
    bool no_section, no_model;
    std::string line;
  } cases[] = {
      {"no section", {}, true, false, "point_rebuild.cpp:132]get config buff error"},
      {"one integer", {{"graph_override", "3,7:1"}}, false, false, ":143]bad graph_override: 3,7:1"},
      {"three integers", {{"graph_override", "3,7,1"}}, false, false, ":143]bad graph_override: 3,7,1"},
      // The engine holds no beam or step count below 1.
      {"beam 0", {{"beam", "0"}}, false, false, ":155]graph infer create handle error"},
      {"no steps", {{"max_decode_step", "0"}}, false, false, ":155]graph infer create handle error"},
      // 2 x 600 million scores of 4 bytes would not fit the 32-bit allocator.
      {"oversized scores", {{"decoder_head_dim", "600000000"}}, false, false, ":178]ocr_malloc error"},
      {"no model", {}, false, true, ":155]graph infer create handle error"},
      {"no tag", {{"infer_type", "5"}}, false, false, ":160]set tag error"},
      {"no length penalty", {{"lp_alpha", "0"}}, false, false, ":167]decode init error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OcrLogCapture log;
    auto p = firstGeneration(8, c.keys);
    if (c.no_section) p.first_generation.clear();
    p.model = !c.no_model;
    Loaded bad{p};
    EXPECT_EQ(bad.result, -1);
    EXPECT_TRUE(log.has(c.line));
  }
}

TEST(PointRebuildTest, SizesTheEngineTakesInitialise) {
  const auto star = ocrtest::jitter(ocrtest::ellipse(200, 200, 60, 60, 0), 0.5, 2);
  // An encoder output of no width is no buffer, and a negative width sizes none: both load, and
  // every drawing then fails at the encoder.
  const struct {
    const char* width;
    const char* line;
  } widths[] = {{"0", "ocr encoder error"}, {"-1", ":249]encoder output of"}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.width);
    Loaded l{firstGeneration(5 + 3, {{"encoder_head_dim", w.width}})};
    ASSERT_EQ(l.result, 0);
    OcrLogCapture log;
    PointRebuild::RecoGraphicItem item;
    EXPECT_EQ(l.rebuilder.forward(draw(l.rebuilder, {star}), item), -1);
    EXPECT_TRUE(log.has(w.line));
    EXPECT_TRUE(item.graph_ids.empty());
  }
  // A hundred thousand steps of two hypotheses take far more bytes than the package holds; the
  // search holds them all the same.
  Loaded long_search{firstGeneration(5 + 3, {{"max_decode_step", "100000"}})};
  EXPECT_EQ(long_search.result, 0);
}

TEST(PointRebuildTest, SingleModeRebuildsTheRecognisedShape) {
  const auto star = ocrtest::jitter(ocrtest::ellipse(200, 200, 60, 60, 0), 0.5, 2);
  const auto line = ocrtest::polyline({{10, 10}, {200, 12}}, 2);
  const struct {
    const char* name;
    int label;
    std::map<std::string, std::string> keys;
    ocrtest::Stroke drawn;
    int id;
    bool rebuilt, raw;  // raw: the drawn points come back
  } cases[] = {
      {"pentagram", 5 + 3, {}, star, 3, true, false},
      {"override to circle", 5 + 3, {{"graph_override", "3,7"}}, star, 7, true, false},
      {"below the threshold", 5 + 3, {{"rebuild_thred", "1.5"}}, star, 8, true, true},
      {"triangle from a line", 5 + 0, {}, line, 0, false, true},
      {"beyond the table", 5 + 9, {}, star, 9, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l{firstGeneration(c.label, c.keys)};
    ASSERT_EQ(l.result, 0);
    const auto s = draw(l.rebuilder, {c.drawn});
    EXPECT_EQ(l.rebuilder.stroke_frame_ends().size(), 1u);
    PointRebuild::RecoGraphicItem item;
    ASSERT_EQ(l.rebuilder.forward(s, item), 0);
    ASSERT_EQ(item.graph_ids, std::vector<int>{c.id});
    EXPECT_EQ(item.rebuild_flags, std::vector<bool>{c.rebuilt});
    EXPECT_GT(item.score, 0.0f);
    ASSERT_EQ(item.points.size(), 1u);
    if (c.raw) EXPECT_EQ(item.points[0].size(), c.drawn.size() * 2);
    if (c.id == 3) EXPECT_EQ(item.points[0].size(), 5u * 21u * 2u);
    if (c.id == 9) EXPECT_TRUE(item.points[0].empty());
    // Classified again without a reset, the drawing decodes from the first step once more.
    ASSERT_EQ(l.rebuilder.forward(s, item), 0);
    EXPECT_EQ(item.graph_ids, (std::vector<int>{c.id, c.id}));
    l.rebuilder.reset();
    EXPECT_TRUE(l.rebuilder.stroke_frame_ends().empty());
  }
}

TEST(PointRebuildTest, NormalModeRebuildsEachShapeOfTheDrawing) {
  // Every path label is the pentagram's (3 + blank 4 + 1): the labels read 4 0 4 and are
  // aligned over the two strokes.
  OcrLogCapture log;
  Loaded l{firstGeneration(8, {{"single_mode", "0"}})};
  ASSERT_EQ(l.result, 0);
  const auto s = draw(l.rebuilder, {ocrtest::ellipse(100, 100, 40, 40, 0), ocrtest::ellipse(300, 100, 40, 40, 0)});
  PointRebuild::RecoGraphicItem item;
  ASSERT_EQ(l.rebuilder.forward(s, item), 0);
  ASSERT_FALSE(item.graph_ids.empty());
  EXPECT_EQ(item.graph_ids.size(), item.points.size());
  EXPECT_EQ(item.graph_ids.size(), item.rebuild_flags.size());
  EXPECT_EQ(l.rebuilder.sorted_strokes.size(), 2u);
  ASSERT_EQ(item.graph_ids, (std::vector<int>{3, 3}));

  const auto first = ocrtest::ellipse(100, 100, 40, 40, 0), second = ocrtest::ellipse(300, 100, 40, 40, 0);
  const struct {
    const char* name;
    std::map<std::string, std::string> keys;
    std::vector<int> ids;
    size_t points;  // of the first entry, in floats
  } cases[] = {
      {"first shape only", {{"rebuild_first_only", "1"}}, {3}, 5 * 21 * 2},
      // The first shape is "other": the whole drawing becomes one entry of the drawn points.
      {"a failed first shape returns all", {{"detect_fail_return_all", "1"}, {"graph_override", "3,8"}}, {8},
       (first.size() + second.size()) * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto keys = c.keys;
    keys["single_mode"] = "0";
    Loaded one{firstGeneration(8, keys)};
    ASSERT_EQ(one.result, 0);
    PointRebuild::RecoGraphicItem got;
    ASSERT_EQ(one.rebuilder.forward(draw(one.rebuilder, {first, second}), got), 0);
    EXPECT_EQ(got.graph_ids, c.ids);
    ASSERT_EQ(got.points.size(), c.ids.size());
    EXPECT_EQ(got.points[0].size(), c.points);
  }

  // A label beyond the encoder's scores cannot be aligned: the call fails and adds nothing.
  Loaded wide{firstGeneration(5 + 9, {{"single_mode", "0"}})};
  ASSERT_EQ(wide.result, 0);
  const auto w = draw(wide.rebuilder, {ocrtest::ellipse(100, 100, 40, 40, 0)});
  PointRebuild::RecoGraphicItem none;
  EXPECT_EQ(wide.rebuilder.forward(w, none), -1);
  EXPECT_TRUE(none.graph_ids.empty());
  EXPECT_TRUE(log.has("has no encoder score"));
}

}  // namespace
