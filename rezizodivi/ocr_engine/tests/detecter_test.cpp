// The recogniser through its C entry points and interface: set-up from packages written for
// the test, the point streams and where each mode sends them, shape rebuilding, and text
// recognition with its result lists, merging and the streamed path through the splitter.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/hwsdk/hwsdk.h"
#include "rezizodivi/ocr_engine/detecter.h"
#include "rezizodivi/ocr_engine/tests/detecter_package.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/util/u16util.h"

namespace {

using ocr_engine::Detecter;
using ocr_engine::HwRecorIntface;
using ocr_engine::RecoResult;
using ocrtest::OcrLogCapture;
using ocrtest::TextPackage;

using Points = std::vector<unsigned short>;
// The reserved coordinate of point streams: M, 0 closes a stroke and M, M closes the whole input.
constexpr unsigned short M = 0xFFFF;

bool load(Detecter& d, const std::string& bytes) {
  return d.load_model(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A package without text model and splitter. Its configuration still has the DETECTER section,
// which must then have no effect.
TextPackage graphOnly() {
  TextPackage p;
  p.text_model = false;
  p.spliter = false;
  p.graph = true;
  return p;
}

// Error lines from the ":<line>]" on, in order.
std::vector<std::string> errors() {
  // "[OCR][ERROR][" is 13 characters long, so the search for the colon starts in the file name and
  // finds the one before the line number. A line such as "[OCR][ERROR][a.cpp:50]text" becomes
  // ":50]text".
  std::vector<std::string> out;
  for (const auto& [level, line] : OcrLogCapture::lines())
    if (level == 2) out.push_back(line.substr(line.find(':', 13)));
  return out;
}

// The decoder's own line for a length penalty of 0.
std::string errors_of_decode_init() {
  // The run of blanks is part of the logged text and has to match exactly.
  return ":81]decode init can't                         beam <=0 || score_dim <= 0 || eos_id < 0 || "
         "max_decode_step < 0 || lp_alpha <= 0";
}

// Builds one recognition result for the merging cases. The copies check no bounds, so text and
// lines must fit the record's arrays; the rest of the record is zero.
RecoResult result(const std::u16string& text, float score, std::vector<int> lines = {0}) {
  RecoResult r{};
  std::copy(text.begin(), text.end(), r.text);
  r.len = int(text.size());
  r.score = score;
  r.line_id_num = int(lines.size());
  std::copy(lines.begin(), lines.end(), r.line_ids);
  return r;
}

// Checks the life of a recogniser without a model and the effect of the log settings on it.
TEST(DetecterTest, EntryPointsAndLogging) {
  OcrLogCapture log;
  // Destroying null must be harmless, so that a caller can clean up after a failed create.
  hwsdk_destroy_hw_recor(nullptr);
  HwRecorIntface* r = hwsdk_create_hw_recor();
  ASSERT_NE(r, nullptr);
  // Without a model the recogniser is not ready and has no model version, while the code version
  // can already be asked for.
  EXPECT_FALSE(r->enabel());
  EXPECT_EQ(r->code_version(), "25.1.53.210");
  EXPECT_EQ(r->model_version(), "");
  hwsdk_destroy_hw_recor(r);
  // A null sink is refused and the one before stays.
  EXPECT_EQ(hwsdk_set_logger(nullptr), -1);
  hwsdk_set_log_level(2);
  EXPECT_EQ(hwsdk_get_log_level(), 2);
  Detecter d;
  EXPECT_FALSE(d.set_points_type(0));
  hwsdk_set_log_level(1);
  EXPECT_FALSE(d.set_points_type(0));  // an error line below the level is not written
  // Only the first of the two refusals is listed, since the second came at level 1. "(nil)" is how
  // the C library prints a null pointer, so this text depends on the platform.
  EXPECT_EQ(errors(), (std::vector<std::string>{":78]logger invalid[(nil)]", ":642]ocr is unenable"}));
}

// Writes one package per case and compares the outcome with what the package holds. A part that
// may be missing, such as the splitter, only switches its feature off; a bad text decoder or
// buffer size fails the whole load. The shape rebuilder has two generations, and both must fail
// before the load does, which gives the four lines in front of the final one.
TEST(DetecterTest, SetUpMakesWhatThePackageSupports) {
  const struct {
    const char* name;
    // Edits the default package before it is written, so each case shows only what differs from a
    // working one.
    std::function<void(TextPackage&)> change;
    bool loads;
    // The complete list: an extra error line or another order fails the case.
    std::vector<std::string> lines;  // error lines, in order
    // Which parts must exist after loading; looked at only when the load succeeds.
    bool text, spliter, graph;
  } cases[] = {
      {"text and splitter", [](TextPackage&) {}, true, {}, true, true, false},
      {"shapes only", [](TextPackage& p) { p = graphOnly(); }, true, {}, false, false, true},
      {"no splitter", [](TextPackage& p) { p.spliter = false; }, true, {}, true, false, false},
      {"a shape rebuilder that fails", [](TextPackage& p) { p = graphOnly(), p.shape.keys.clear(); }, false,
       {":103]get config buff error", ":411]rebuilder_v2 init error", ":132]get config buff error",
        ":418]point rebuilder init error", ":526]detecter init error"},
       false, false, false},
      {"no DETECTER section", [](TextPackage& p) { p.detecter.clear(); }, false,
       {":334]get config buff error", ":526]detecter init error"}, false, false, false},
      {"beam 0", [](TextPackage& p) { p.detecter["beam"] = "0"; }, false,
       {errors_of_decode_init(), ":350]decode init error", ":526]detecter init error"}, false, false, false},
      // A missing count keeps its default of -1, which would size a buffer wrapped round.
      {"no max_results_num", [](TextPackage& p) { p.detecter.erase("max_results_num"); }, false,
       {":392]max_results_num is not a usable size: -1", ":526]detecter init error"}, false, false, false},
      {"no single head", [](TextPackage& p) { p.detecter.erase("single_head_dim"); }, false,
       {":392]single_head_dim is not a usable size: -1", ":526]detecter init error"}, false, false, false},
      // No single-head result slot and no pool: their loops run no time.
      {"no result slots", [](TextPackage& p) { p.detecter["max_results_num"] = "0"; }, true, {}, true, true, false},
      // A hundred thousand steps of the search take far more bytes than the package holds.
      {"more hypotheses than the package's bytes", [](TextPackage& p) { p.detecter["max_decode_step"] = "100000"; },
       true, {}, true, true, false},
      {"oversized buffers", [](TextPackage& p) { p.detecter["multi_head_dim"] = "2000000000"; }, false,
       {":392]multi_head_dim is not a usable size: 2000000000", ":526]detecter init error"}, false, false, false},
      {"no length penalty", [](TextPackage& p) { p.detecter["lp_alpha"] = "0"; }, false,
       {errors_of_decode_init(), ":350]decode init error", ":526]detecter init error"}, false, false, false},
      {"a broken post-processor", [](TextPackage& p) {
         // The named entry is not in the package. Post-processing is optional, so its failure is
         // logged and the load still succeeds without it.
         p.extra_config = "[TEXTPOSTPROCESS]\nenable=true\npattern_file=nothing\n[END]\n";
       }, true, {":50]pattern_file not found", ":438]TextPostProcessor init failed"}, true, true, false},
      {"a disabled post-processor", [](TextPackage& p) {
         p.extra_config = "[TEXTPOSTPROCESS]\nenable=false\n[END]\n";
       }, true, {}, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OcrLogCapture log;
    TextPackage p;
    c.change(p);
    Detecter d;
    EXPECT_EQ(load(d, p.bytes()), c.loads);
    EXPECT_EQ(d.enabel(), c.loads);
    EXPECT_EQ(errors(), c.lines);
    // The parts, modes and versions below have no meaning after a failed load.
    if (!c.loads) continue;
    // The version is in the configuration of the shapes-only package too, but it is read only
    // together with a text model.
    EXPECT_EQ(d.model_version(), c.text ? "7.1.2" : "");
    EXPECT_EQ(d.has_stroke_spliter(), c.spliter);
    EXPECT_EQ(d.has_graph_rebuilder(), c.graph);
    EXPECT_FALSE(d.has_text_post_processor());
    // DETECTER keys are read only with a text model.
    EXPECT_EQ(OcrLogCapture::has("[OCR][INFO][detecter.cpp:277]ConfigParser: has_conf:0 beam:2"), c.text);
    // Drops the lines of the load, so that the check below sees only what set_engine_mode wrote.
    OcrLogCapture::clear();
    // Modes 0 to 2 recognise text and need the text model.
    for (int mode : {0, 1, 2}) EXPECT_EQ(d.set_engine_mode(mode), c.text);
    if (!c.text) EXPECT_TRUE(OcrLogCapture::has(":623]_zur_eredi is not valid!"));
    // The shape and formula modes are accepted even when the package has no such part; the lack
    // shows only when points or results are asked for.
    EXPECT_TRUE(d.set_engine_mode(3) && d.set_engine_mode(4));
  }
}

// Refused modes and packages must leave the state as it was, a new package must reset it, and
// unloading must clear it.
TEST(DetecterTest, ModesPointTypesAndUnloading) {
  OcrLogCapture log;
  Detecter d;
  EXPECT_TRUE(d.set_engine_mode(3));  // needs no model
  EXPECT_FALSE(d.set_engine_mode(5));
  EXPECT_FALSE(d.set_engine_mode(-1));
  EXPECT_FALSE(d.set_engine_mode(0));
  // Three modes were refused since, and the accepted one is still in force.
  EXPECT_EQ(d.engine_mode(), 3);
  EXPECT_FALSE(d.load_model(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(d.load_model(static_cast<const unsigned char*>(nullptr), 10));
  EXPECT_FALSE(d.load_model("/nonexistent/geometry.pkg"));
  // The sixth line is taken from the log itself, so only its place is checked, between the refused
  // null buffer and the failed parser set-up.
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          ":617]engine_mode != WORDRECO && engine_mode != GRAPHREBUILD && engine_mode != FORMULARECO",
                          ":617]engine_mode != WORDRECO && engine_mode != GRAPHREBUILD && engine_mode != FORMULARECO",
                          ":623]_zur_eredi is not valid!", ":451]resource path == NULL",
                          ":511]data == NULL || data_size <= 0", errors().at(5), ":489]res parser init error"}));

  const std::string bytes = TextPackage{}.bytes();
  const std::string path = ::testing::TempDir() + "/detecter_test.pkg";
  ASSERT_TRUE(ocrtest::writeFile(path, bytes));
  ASSERT_TRUE(d.load_model(path.c_str()));
  EXPECT_TRUE(d.set_engine_mode(1));
  // The mode decides the recognition type: mode 1 sets 2 and mode 2 sets 1, whatever was in force
  // before.
  EXPECT_EQ(d.reco_type(), 2);
  EXPECT_TRUE(d.set_engine_mode(2));
  EXPECT_EQ(d.reco_type(), 1);
  EXPECT_TRUE(d.set_points_type(1));
  EXPECT_FALSE(d.set_points_type(2));
  // The refused type 2 leaves type 1 in place.
  EXPECT_EQ(d.points_type(), 1);
  // A second package replaces the first: back to the defaults, then set up again.
  ASSERT_TRUE(load(d, bytes));
  // Loading drops the caller's choices, so mode and point type have to be set again after each
  // load.
  EXPECT_EQ(d.engine_mode(), 0);
  EXPECT_EQ(d.points_type(), 0);
  EXPECT_TRUE(d.enabel());
  EXPECT_TRUE(d.unload_model());
  EXPECT_FALSE(d.enabel());
  EXPECT_EQ(d.model_version(), "");
  // Back to -1, the value of a setting that was never read.
  EXPECT_EQ(d.max_results_num(), -1);
  EXPECT_FALSE(d.has_stroke_spliter());
  EXPECT_FALSE(d.clear_points());
}

// Feeds streams in both layouts and compares the stored strokes, which are pairs with their end
// mark whatever the layout. A last stroke without an end mark is dropped: in "two strokes" the
// point 5, 6 does not appear.
TEST(DetecterTest, PointStreams) {
  const struct {
    const char* name;
    // 0 for points of two values, 1 for points of three; the marks take up a full point as well.
    int type;
    bool whole;  // input_points, else append_points
    Points points;
    // What strokes() must hold afterwards, one list per finished stroke.
    std::vector<Points> strokes;
  } cases[] = {
      {"two points", 0, true, {10, 20, 30, 40, M, 0, M, M}, {{10, 20, 30, 40, M, 0}}},
      {"no stroke end", 0, true, {10, 20, 30, 40, M, M}, {}},
      {"two strokes", 0, true, {1, 2, M, 0, 3, 4, M, 0, 5, 6, M, M}, {{1, 2, M, 0}, {3, 4, M, 0}}},
      {"third values skipped", 1, true, {10, 20, 7, M, 0, 7, M, M, 7}, {{10, 20, M, 0}}},
      {"an appended stroke", 1, false, {10, 20, 7, 30, 40, 8, M, 0, 9}, {{10, 20, 30, 40, M, 0}}},
      // The reserved x ends what the tracker sees, not the stored stroke.
      {"a reserved x inside", 0, false, {10, 20, M, 5, 30, 40, M, 0}, {{10, 20, M, 5, 30, 40, M, 0}}},
      {"only the end mark", 0, false, {M, 0}, {{M, 0}}},
  };
  for (int mode : {2, 3}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
      OcrLogCapture log;
      TextPackage p;
      // With both a text model and a shape rebuilder, mode 2 and mode 3 each have somewhere to
      // send the features.
      p.graph = true;
      Detecter d;
      ASSERT_TRUE(load(d, p.bytes()));
      // Type and mode are set after the load, which would reset them.
      ASSERT_TRUE(d.set_points_type(c.type));
      ASSERT_TRUE(d.set_engine_mode(mode));
      // The pointer comes without a length, so the marks alone say where reading stops; a stream
      // without them would be read past its end.
      EXPECT_TRUE(c.whole ? d.input_points(c.points.data()) : d.append_points(c.points.data()));
      EXPECT_EQ(d.strokes(), c.strokes);
      EXPECT_EQ(errors(), std::vector<std::string>{});
      EXPECT_TRUE(d.clear_points());
      EXPECT_TRUE(d.strokes().empty());
    }
  }
}

// A stroke is read up to its end mark however long it is: one of 2^22 + 1
// points is stored whole, appended alone or within an input.
TEST(DetecterTest, LongStrokesAreReadToTheirEndMark) {
  // 4194305 points, more than eight million values.
  constexpr size_t kPoints = (size_t(1) << 22) + 1;
  Points stroke;
  stroke.reserve(2 * kPoints + 4);
  for (size_t i = 0; i < kPoints; ++i) {
    // The coordinates stay below the reserved value: x is at most 999 and y at most 1024, so none
    // can pass for an end mark.
    stroke.push_back(static_cast<unsigned short>(i % 1000));
    stroke.push_back(static_cast<unsigned short>(i / 4096));
  }
  stroke.insert(stroke.end(), {M, 0});
  // input_points needs the input end as well, while append_points stops at the stroke's own mark.
  Points input = stroke;
  input.insert(input.end(), {M, M});
  OcrLogCapture log;
  TextPackage p;
  Detecter d;
  ASSERT_TRUE(load(d, p.bytes()));
  ASSERT_TRUE(d.set_engine_mode(2));
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "input_points" : "append_points");
    EXPECT_TRUE(whole ? d.input_points(input.data()) : d.append_points(stroke.data()));
    // Stops the test here if nothing was stored, as the next line reads the first stroke.
    ASSERT_EQ(d.strokes().size(), 1u);
    EXPECT_EQ(d.strokes()[0], stroke);
    EXPECT_EQ(errors(), std::vector<std::string>{});
    EXPECT_TRUE(d.clear_points());
  }
}

// Makes the calls in an order that reaches a different check each time, then compares the whole
// log. The order of the calls and of the expected lines has to stay the same.
TEST(DetecterTest, RefusalsOfInputAndHandOver) {
  OcrLogCapture log;
  Detecter d;
  const Points stroke = {1, 2, M, 0, M, M};
  HwRecorIntface::RecoGraphicItem item;
  std::u16string formula;
  EXPECT_FALSE(d.clear_points());
  EXPECT_FALSE(d.append_points(stroke.data()));
  EXPECT_FALSE(d.input_points(stroke.data()));
  // reco_graphic looks at the mode first, so even without a model the logged reason is the mode.
  EXPECT_FALSE(d.reco_graphic(item));
  // The default package has no shape rebuilder and no formula model, so modes 3 and 4 can be set
  // but not served.
  ASSERT_TRUE(load(d, TextPackage{}.bytes()));
  EXPECT_FALSE(d.reco_graphic(item));
  EXPECT_TRUE(d.set_engine_mode(3));
  EXPECT_FALSE(d.reco_graphic(item));
  EXPECT_FALSE(d.append_points(stroke.data()));  // features with nowhere to go
  // The mode is still 3 here, so the refusal is about the mode; after the switch to 4 it is about
  // the missing formula part.
  EXPECT_FALSE(d.reco_formula(formula));
  EXPECT_TRUE(d.set_engine_mode(4));
  EXPECT_FALSE(d.reco_formula(formula));
  EXPECT_EQ(errors(), (std::vector<std::string>{":700]ocr is unenable", ":714]ocr is unenable",
                                                ":655]ocr is unenable", ":1022]_engine_mode != GRAPHREBUILD",
                                                ":1022]_engine_mode != GRAPHREBUILD",
                                                ":1026]_point_rebuilder == NULL && _point_rebuilder_v2 == NULL",
                                                ":814]append point error", ":1004]_engine_mode != FORMULARECO",
                                                ":1008]_formula_detecter == NULL"}));
  EXPECT_TRUE(item.graph_ids.empty());
}

// Draws a rough circle and expects a clean one with the same centre and radius.
TEST(DetecterTest, ShapesThroughTheEntryPoints) {
  OcrLogCapture log(3);
  HwRecorIntface* r = hwsdk_create_hw_recor();
  ASSERT_NE(r, nullptr);
  const std::string bytes = graphOnly().bytes();
  ASSERT_TRUE(r->load_model(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  // Needs the loaded model, so it cannot come before load_model.
  ASSERT_TRUE(r->set_points_type(0));
  ASSERT_TRUE(r->set_engine_mode(3));
  const auto circle = ocrtest::jitter(ocrtest::ellipse(200, 150, 60, 60, 0.3), 0.7, 5);
  // The second round must give the same result, which shows that clear_points leaves nothing of
  // the first drawing behind.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(r->clear_points());
    const Points stream = ocrtest::strokeStream(circle);
    ASSERT_TRUE(r->append_points(stream.data()));
    HwRecorIntface::RecoGraphicItem item;
    ASSERT_TRUE(r->reco_graphic(item));
    ASSERT_EQ(item.graph_ids, std::vector<int>{7});
    ASSERT_EQ(item.rebuild_flags, std::vector<bool>{true});
    ASSERT_EQ(item.points.size(), 1u);
    // The points are a flat list of x and y, so 16 values are 8 points, enough to speak of an
    // outline.
    ASSERT_GE(item.points[0].size(), 16u);
    // Goes through the list in pairs; each point must lie within 4 units of the radius 60 around
    // the centre 200, 150.
    for (size_t i = 0; i + 1 < item.points[0].size(); i += 2)
      EXPECT_NEAR(std::hypot(item.points[0][i] - 200, item.points[0][i + 1] - 150), 60, 4);
  }
  EXPECT_TRUE(r->unload_model());
  hwsdk_destroy_hw_recor(r);
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

// Makes the second generation fail on purpose and checks that the first takes its place without
// the caller noticing more than a log line. The model gives a fixed label, so the cases check the
// rebuilding and not the classification.
TEST(DetecterTest, TheFirstGenerationRebuildsWhenTheSecondFailsToSetUp) {
  const auto circle = ocrtest::jitter(ocrtest::ellipse(200, 150, 60, 60, 0.3), 0.7, 5);
  const auto second = ocrtest::jitter(ocrtest::ellipse(400, 150, 50, 50, 0.3), 0.7, 6);
  // The shaft ends at x 250, and the head's tip lies at 252, 300, so the two strokes read as one
  // arrow.
  const auto shaft = ocrtest::polyline({{50, 300}, {250, 300}}, 2);
  const auto head = ocrtest::polyline({{230, 285}, {252, 300}, {230, 315}}, 2);
  const struct {
    const char* name;
    // The model's label is the shape's id plus 5: 8 gives shape 3 and 11 gives shape 6.
    int label;
    // "1" takes all strokes as one shape, which the arrow needs; "0" lets one drawing hold
    // several.
    const char* single_mode;
    std::vector<ocrtest::Stroke> strokes;
    int id;
  } cases[] = {
      {"pentagram, single mode", 5 + 3, "1", {circle}, 3},
      {"arrow, single mode", 5 + 6, "1", {shaft, head}, 6},
      {"two shapes, normal mode", 5 + 3, "0", {circle, second}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OcrLogCapture log(3);
    TextPackage p = graphOnly();
    p.shape.label = c.label;
    p.shape.keys["lp_alpha"] = "0";  // the second generation's decoder cannot be made
    p.shape.first_generation = shapetest::firstGenerationKeys();
    p.shape.first_generation["single_mode"] = c.single_mode;
    HwRecorIntface* r = hwsdk_create_hw_recor();
    ASSERT_NE(r, nullptr);
    const std::string bytes = p.bytes();
    ASSERT_TRUE(r->load_model(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    // The load has succeeded, so this line proves that the results below come from the first
    // generation.
    EXPECT_TRUE(log.has(":411]rebuilder_v2 init error"));
    ASSERT_TRUE(r->set_points_type(0));
    ASSERT_TRUE(r->set_engine_mode(3));
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(r->clear_points());
      for (const auto& s : c.strokes) {
        const Points stream = ocrtest::strokeStream(s);
        ASSERT_TRUE(r->append_points(stream.data()));
      }
      HwRecorIntface::RecoGraphicItem item;
      ASSERT_TRUE(r->reco_graphic(item));
      ASSERT_FALSE(item.graph_ids.empty());
      // The three lists run in parallel: id, flag and points at one index belong to the same
      // shape.
      for (size_t i = 0; i < item.graph_ids.size(); ++i) {
        EXPECT_EQ(item.graph_ids[i], c.id);
        EXPECT_TRUE(item.rebuild_flags[i]);
        EXPECT_FALSE(item.points[i].empty());
      }
      if (c.id == 6) {  // from the shaft's start to the head
        // The first point of the rebuilt arrow has to be the shaft's start at 50, 300, so its
        // direction is kept.
        EXPECT_NEAR(item.points[0][0], 50, 1);
        EXPECT_NEAR(item.points[0][1], 300, 1);
      }
      if (c.id == 3 && c.strokes.size() == 2) {
        // One star per drawn shape, each around its own stroke.
        ASSERT_EQ(item.graph_ids.size(), 2u);
        // The first point of a star lies above its centre, so its x is close to the centre of the
        // circle it replaces, 200 or 400.
        EXPECT_NEAR(item.points[0][0], 200, 3);
        EXPECT_NEAR(item.points[1][0], 400, 3);
      }
    }
    // Without a drawing the first generation has no features to classify: the failure is logged.
    ASSERT_TRUE(r->clear_points());
    HwRecorIntface::RecoGraphicItem none;
    // Unlike reco_wenzi, which returns true when nothing was written, this call fails.
    EXPECT_FALSE(r->reco_graphic(none));
    EXPECT_TRUE(log.has(":1039]_point_rebuilder->forward error"));
    EXPECT_TRUE(r->unload_model());
    hwsdk_destroy_hw_recor(r);
  }
}

// Sends two strokes to a formula model with a fixed answer, so this checks the way from points to
// text and not the reading of the drawing.
TEST(DetecterTest, FormulasThroughTheEntryPoints) {
  OcrLogCapture log;
  TextPackage p;
  p.formula = true;
  Detecter d;
  ASSERT_TRUE(load(d, p.bytes()));
  EXPECT_TRUE(d.has_formula_detecter());
  ASSERT_TRUE(d.set_engine_mode(4));
  ASSERT_TRUE(d.clear_points());
  // The strokes form a plus sign, but any finished strokes would give the same formula.
  for (const auto& s : {ocrtest::polyline({{10, 50}, {60, 50}}, 2), ocrtest::polyline({{35, 30}, {35, 80}}, 2)}) {
    const Points stream = ocrtest::strokeStream(s);
    ASSERT_TRUE(d.append_points(stream.data()));
  }
  std::u16string formula;
  ASSERT_TRUE(d.reco_formula(formula));
  // The model's label 14 is token 10 of the dictionary, and the search runs for 3 steps, so the
  // token comes three times, joined by blanks.
  EXPECT_EQ(formula, u"t10 t10 t10");
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

// Line ids are replaced by their rank among the distinct ids, and the number of lines is returned.
// For 5, 2, 5, 9 the sorted ids are 2, 5, 9, so 5 becomes 1, 2 becomes 0 and 9 becomes 2.
TEST(DetecterTest, LineNumbering) {
  const struct {
    std::vector<int> in, out;
    int lines;
  } cases[] = {{{7, 7, 7}, {0, 0, 0}, 1}, {{5, 2, 5, 9}, {1, 0, 1, 2}, 3}, {{}, {}, 0}};
  // Taken by value, because the function writes the new numbers over its input.
  for (auto c : cases) {
    EXPECT_EQ(Detecter::process_line_results_id(c.in.data(), int(c.in.size())), c.lines);
    EXPECT_EQ(c.in, c.out);
  }
}

// Uses the stored length and not a terminator, so a wrong len shows up in the comparison.
std::vector<std::u16string> texts(const RecoResult* list, int n) {
  std::vector<std::u16string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(list[i].text, size_t(list[i].len));
  return out;
}

// Sets the two result lists by hand and checks how they are joined. With sort 2 the first list
// stays in front. With sort 0 single characters compete by score: 工 0.5 falls between 人 0.9 and 口
// 0.1, while 你好 keeps its place. With sort 1 the word's id against the offset decides whether it
// competes. With type 2, collect 1 leaves out texts of two characters, collect 0 keeps their
// second character and collect 5 keeps them whole.
TEST(DetecterTest, MergingTheTwoHeads) {
  const struct {
    const char* name;
    // In the order of set_merge_settings; an offset of -1 goes with the cases where no word id is
    // compared.
    int reco_type, collect, sort, offset;
    std::vector<RecoResult> multi, single;
    unsigned max_num;
    // The number of results written, or -1 when the recognition type is unknown.
    int count;
    std::vector<std::u16string> out;
  } cases[] = {
      {"words first", 1, 0, 2, -1, {result(u"你好", 0.5f), result(u"工", 0.4f)}, {result(u"人", 0.9f)}, 5, 3,
       {u"你好", u"工", u"人"}},
      {"one character sorts", 1, 0, 0, -1, {result(u"工", 0.5f)}, {result(u"人", 0.9f), result(u"口", 0.1f)}, 5, 3,
       {u"人", u"工", u"口"}},
      {"two characters keep their place", 1, 0, 0, -1, {result(u"你好", 0.5f)}, {result(u"人", 0.9f)}, 5, 2,
       {u"你好", u"人"}},
      // 工 is word 2, below the offset 3: sorted; 你好 is not one word: kept.
      {"an ordinary word sorts", 1, 0, 1, 3, {result(u"工", 0.5f)}, {result(u"人", 0.9f)}, 5, 2, {u"人", u"工"}},
      {"an extra word keeps its place", 1, 0, 1, 2, {result(u"工", 0.5f)}, {result(u"人", 0.9f)}, 5, 2,
       {u"工", u"人"}},
      {"equal texts once", 1, 0, 2, -1, {result(u"人", 0.5f)}, {result(u"人", 0.9f), result(u"口", 0.1f)}, 5, 2,
       {u"人", u"口"}},
      {"max_num", 1, 0, 2, -1, {result(u"你好", 0.5f)}, {result(u"人", 0.9f), result(u"口", 0.1f)}, 2, 2,
       {u"你好", u"人"}},
      {"none wanted", 1, 0, 2, -1, {result(u"你好", 0.5f)}, {}, 0, 0, {}},
      {"characters only", 2, 1, 2, -1, {result(u"你好", 0.9f), result(u"工", 0.5f)}, {result(u"人", 0.7f)}, 5, 2,
       {u"工", u"人"}},
      {"the second character", 2, 0, 2, -1, {result(u"你好", 0.9f)}, {result(u"人", 0.7f)}, 5, 2, {u"好", u"人"}},
      {"everything", 2, 5, 0, -1, {result(u"你好", 0.5f)}, {result(u"人", 0.7f)}, 5, 2, {u"人", u"你好"}},
      {"first id below the offset", 2, 5, 1, 1, {result(u"你好", 0.5f)}, {result(u"人", 0.7f)}, 5, 2,
       {u"人", u"你好"}},
      {"another reco type", 3, 0, 2, -1, {result(u"你好", 0.5f)}, {}, 5, -1, {}},
  };
  OcrLogCapture log;
  TextPackage p;
  p.detecter["beam"] = "3";
  Detecter d;
  ASSERT_TRUE(load(d, p.bytes()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left; the settings and lists must follow it, or they would be
    // lost.
    d.reset();
    d.set_merge_settings(c.reco_type, c.collect, c.sort, c.offset);
    d.set_head_results(c.multi, c.single);
    unsigned max_num = c.max_num;
    // More room than the largest max_num used, 5.
    std::vector<RecoResult> out(8);
    const int n = d.process_results_mix_single_multi_head(out.data(), max_num);
    ASSERT_EQ(n, c.count);
    // With 0 or -1 there is nothing to read, and the count alone is checked.
    if (n > 0) EXPECT_EQ(texts(out.data(), n), c.out);
  }
}

// Recognises the same input with different limits, through the C++ and the C call, and then
// without strokes.
TEST(DetecterTest, WholeInputAlternatives) {
  OcrLogCapture log;
  Detecter d;
  ASSERT_TRUE(load(d, TextPackage{}.bytes()));
  ASSERT_TRUE(d.set_engine_mode(2));
  // Two strokes of three points, each with its end mark, and the input end.
  const Points word = {10, 10, 40, 12, 70, 14, M, 0, 40, 0, 42, 40, 44, 80, M, 0, M, M};
  // 5 is the package's own setting; 3 and 2 come before and after it, so the limit is seen both to
  // grow and to shrink.
  for (unsigned max_num : {3u, 5u, 2u}) {
    SCOPED_TRACE(max_num);
    ASSERT_TRUE(d.input_points(word.data()));
    std::vector<HwRecorIntface::RecoHzItem> results(max_num);
    const int n = d.reco_wenzi_v1(results.data(), max_num);
    ASSERT_EQ(n, int(max_num));
    // The limit of the call replaces the one read from the package and stays in force afterwards.
    EXPECT_EQ(d.max_results_num(), int(max_num));
    // The decoder's paths first: the written word, then the beam's other path (a label of
    // almost no probability); then the single head's by score.
    const std::vector<std::u16string> expected = {u"你好", u"口口口口口口", u"好", u"工", u"人"};
    for (int i = 0; i < n; ++i) EXPECT_EQ(results[size_t(i)].text, expected[size_t(i)]) << i;
    EXPECT_GT(results[0].score, 0.95f);  // two steps of the transparent decoder
    EXPECT_LT(results[1].score, 0.01f);
    // The package gives word 1, 好, the highest single-head score, 0.6, so it follows the beam's
    // two paths.
    if (n > 2) EXPECT_FLOAT_EQ(results[2].score, 0.6f);
    // The strokes stay for another call.
    std::vector<ocr_engine::HwRecoResult> c(max_num);
    // A second call without new points, so recognition must not use up the strokes.
    ASSERT_EQ(d.reco_wenzi_v1_c(c.data(), max_num), int(max_num));
    EXPECT_EQ(std::u16string(c[0].text), u"你好");
    EXPECT_EQ(c[0].len, 2);
    if (max_num > 2) EXPECT_FLOAT_EQ(c[2].score, 0.6f);
  }
  EXPECT_EQ(errors(), std::vector<std::string>{});
  ASSERT_TRUE(d.clear_points());
  HwRecorIntface::RecoHzItem one;
  // Without strokes the encoder has nothing to work on. The call returns 0, and each layer on the
  // way out adds its own error line.
  EXPECT_EQ(d.reco_wenzi_v1(&one, 1), 0);
  EXPECT_EQ(errors(), (std::vector<std::string>{errors().at(0), errors().at(1), ":840]ocr encoder error",
                                                ":1313]forward error", ":1360]detect result is empty"}));
  EXPECT_EQ(d.reco_wenzi_v1(nullptr, 1), 0);
  EXPECT_TRUE(OcrLogCapture::has(":1348]results == NULL || max_res_num <= 0"));
  // An impossible number of results is refused before anything is allocated.
  EXPECT_EQ(d.reco_wenzi_v1(&one, 0xFFFFFFFFu), 0);
  EXPECT_TRUE(OcrLogCapture::has(":1270]max_num 4294967295 is not a usable size"));
}

// Replaces characters in the finished texts and checks one result from each head.
TEST(DetecterTest, BothHeadsArePostProcessed) {
  OcrLogCapture log;
  TextPackage p;
  p.extra_config = "[TEXTPOSTPROCESS]\nenable=true\npattern_file=patterns\n[END]\n";
  // Each line of the entry has the text to find, a tab and its replacement.
  p.extra_entries.push_back({"patterns", ocrtest::utf16Entry(u"你\t您\n好\t号\n")});
  Detecter d;
  ASSERT_TRUE(load(d, p.bytes()));
  EXPECT_TRUE(d.has_text_post_processor());
  ASSERT_TRUE(d.set_engine_mode(2));
  const Points word = {10, 10, 40, 12, 70, 14, M, 0, M, M};
  ASSERT_TRUE(d.input_points(word.data()));
  std::vector<HwRecorIntface::RecoHzItem> results(3);
  ASSERT_EQ(d.reco_wenzi_v1(results.data(), 3), 3);
  // The decoder's 你好 has both characters replaced; the single head's 好 below goes through the same
  // table.
  EXPECT_EQ(results[0].text, u"您号");
  EXPECT_EQ(results[2].text, u"号");
}

// Makes a text longer than the C record can hold. Ten steps give nine tokens of six characters, 54
// in all, of which 49 remain.
TEST(DetecterTest, LongTextsAreCut) {
  OcrLogCapture log;
  TextPackage p;
  p.label = ocrtest::kTokenLong;  // six units a step, nine steps before the last
  p.detecter["max_decode_step"] = "10";
  Detecter d;
  ASSERT_TRUE(load(d, p.bytes()));
  ASSERT_TRUE(d.set_engine_mode(2));
  const Points word = {10, 10, 40, 12, 70, 14, M, 0, M, M};
  ASSERT_TRUE(d.input_points(word.data()));
  std::vector<ocr_engine::HwRecoResult> c(1);
  ASSERT_EQ(d.reco_wenzi_v1_c(c.data(), 1), 1);
  EXPECT_EQ(c[0].len, 49);
  // Reading the text up to its terminator gives the same 49, so the cut text is still terminated.
  EXPECT_EQ(std::u16string(c[0].text), std::u16string(49, u'口'));
}

// Sends strokes one after another without an input end mark and lets the splitter find the words.
// Both are read as 工 because the model always gives that label.
TEST(DetecterTest, StreamedWordsAreCutRecognisedAndPlaced) {
  OcrLogCapture log;
  TextPackage p;
  p.label = ocrtest::kTokenGong;
  Detecter d;
  ASSERT_TRUE(load(d, p.bytes()));
  ASSERT_TRUE(d.set_engine_mode(0));
  // Starts a new drawing after the change of mode.
  ASSERT_TRUE(d.clear_points());
  // Two words far apart, each of two short strokes.
  const std::vector<ocrtest::Stroke> strokes = {
      ocrtest::polyline({{10, 50}, {60, 50}}, 2), ocrtest::polyline({{35, 30}, {35, 80}}, 2),
      ocrtest::polyline({{500, 50}, {550, 50}}, 2), ocrtest::polyline({{525, 30}, {525, 80}}, 2)};
  for (const auto& s : strokes) {
    const Points stream = ocrtest::strokeStream(s);
    ASSERT_TRUE(d.append_points(stream.data()));
  }
  HwRecorIntface::RecoHzItem item;
  ASSERT_TRUE(d.reco_wenzi(&item));
  EXPECT_EQ(item.text, u"工工");
  ASSERT_EQ(item.borders.size(), 2u);
  EXPECT_EQ(item.line_ids, (std::vector<int>{0, 1}));
  // The words were drawn from x 10 to 60 and from 500 to 550, so these limits show that each
  // border belongs to its own word.
  EXPECT_LT(item.borders[0].x_max, 100);
  EXPECT_GT(item.borders[1].x_min, 400);
  EXPECT_GT(item.score, 0.95f);
  EXPECT_EQ(errors(), std::vector<std::string>{});
  // Nothing written since the last clear: true, the record untouched.
  ASSERT_TRUE(d.clear_points());
  HwRecorIntface::RecoHzItem empty;
  // Success with an empty text: a caller has to look at the text too, not only at the returned
  // value.
  EXPECT_TRUE(d.reco_wenzi(&empty));
  EXPECT_TRUE(empty.text.empty());
  EXPECT_FALSE(d.reco_wenzi(nullptr));
  ASSERT_TRUE(d.set_engine_mode(2));
  // Mode 2 is served by reco_wenzi_v1; the streamed call refuses it.
  EXPECT_FALSE(d.reco_wenzi(&empty));
  EXPECT_TRUE(OcrLogCapture::has(":1059]_engine_mode != WORDRECO"));
}

// Both packages load without error, so the lack appears only when streamed recognition is asked
// for.
TEST(DetecterTest, StreamedRecognitionNeedsTheSplitterAndTwoDecoderHeads) {
  OcrLogCapture log;
  const Points stroke = {10, 10, 40, 12, 70, 14, M, 0};
  {
    TextPackage p;
    p.spliter = false;
    Detecter d;
    ASSERT_TRUE(load(d, p.bytes()));
    HwRecorIntface::RecoHzItem item;
    // The mode is still the default 0 after loading, so the missing splitter is the reason for the
    // refusal.
    EXPECT_FALSE(d.reco_wenzi(&item));
    EXPECT_TRUE(OcrLogCapture::has(":1065]stroke spliter is NULL || _stroke_aligner is NULL"));
  }
  TextPackage p;
  p.detecter["decoder_head_num"] = "1";
  Detecter d;
  ASSERT_TRUE(load(d, p.bytes()));
  ASSERT_TRUE(d.clear_points());
  // A stroke has to be there: after clear_points alone reco_wenzi would return true without
  // reaching the check of the decoder heads.
  ASSERT_TRUE(d.append_points(stroke.data()));
  HwRecorIntface::RecoHzItem item;
  EXPECT_FALSE(d.reco_wenzi(&item));
  // The inner check names the reason, and the line after it comes from the caller that passes the
  // failure on.
  EXPECT_TRUE(OcrLogCapture::has(":931]decoder_head_num is 1, not 2"));
  EXPECT_TRUE(OcrLogCapture::has(":1188]forward error"));
}

}  // namespace
