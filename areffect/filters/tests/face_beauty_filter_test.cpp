/*
 * Draws faces through FaceBeautyFilter and compares the pixels with a mesh warp computed on the
 * CPU, and also checks the property mappings, the JSON documents and the static helpers. A drawing
 * test calls track() first, which makes the input picture and puts matching landmarks into the
 * process-wide LandMark store, then sets a knead document and values, then draws. Each frame runs
 * from camera_ through the filter into capture_. The kneads are written twice, as JSON for the
 * filter and as KneadMove records for the reference, so kConfig and moves() must change together.
 */
#include "areffect/filters/face_beauty_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/tests/reference/face_places.h"
#include "areffect/filters/tests/reference/fixture_files.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/filters/tests/reference/knead_reference.h"
#include "areffect/filters/tests/reference/mesh_reference.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::FaceBeautyFilter;
using ae::KneadConfig;
using ae::TextureObject;
using ae_reference::FacePlace;
using ae_reference::kHeight;
using ae_reference::KneadMove;
using ae_reference::kWidth;
using ae_reference::Picture;

// Movements of the drawn points (all in list order: each kind's list in the
// order the filter applies them).
const char* const kConfig = R"({"face_knead_config": [
  {"knead_name": "eyeScale", "knead_list": [
    {"knead_type": "one_point_stretch", "origin_index": 21, "target_index": 57, "ratio": 0.3},
    {"knead_type": "no_such_kind", "origin_index": 38, "target_index": 57, "ratio": 0.3}]},
  {"knead_name": "chinHeight", "knead_list": [
    {"knead_type": "one_point_stretch_distance", "origin_index": 6, "distance_origin": 6,
     "distance_target": 57, "ratio": 0.4},
    {"knead_type": "one_point_stretch", "origin_index": 600, "target_index": 57, "ratio": 0.3}]},
  {"knead_name": "faceThin", "knead_list": [
    {"knead_type": "two_point_symmetric_stretch_distance", "origin_index": 75, "target_index": 80,
     "distance_origin": 80, "distance_target": 75, "ratio": 0.08}]},
  {"knead_name": "noseWidth", "knead_list": [
    {"knead_type": "one_point_stretch_center", "origin_index": 49, "distance_origin": 47,
     "distance_target": 56, "ratio": 0.5}]},
  {"knead_name": "eyeAngle", "knead_list": [
    {"knead_type": "one_point_rotate", "origin_index": 38, "target_index": 57, "ratio": 2.0}]},
  {"knead_name": "lipPull", "knead_list": [
    {"knead_type": "line_stretch", "origin_index": 62, "distance_origin": 62, "distance_target": 58,
     "line_right": 57, "line_left": 6, "line_max": 80, "ratio": 0.5}]}
]})";

// The arguments are knead values after the property mapping, not the numbers given to
// set_property: chinHeight set to 0.9 arrives here as 0.4. Seven moves stand for the eight records
// of kConfig, since the record with origin 600 lies outside the mesh and has no move.
std::vector<KneadMove> moves(double eye, double chin, double thin, double nose, double angle,
                             double lip) {
  KneadMove a{"one_point_stretch", 21, 57};
  a.ratio = 0.3, a.value = eye;
  // The counterpart of the "no_such_kind" record: an unknown kind counts as a plain stretch, so it
  // shares the eyeScale value with the move before it.
  KneadMove b{"one_point_stretch", 38, 57};
  b.ratio = 0.3, b.value = eye;
  // The 0 fills the target place, which this kind's record in kConfig does not give; the last two
  // numbers are its distance points.
  KneadMove c{"one_point_stretch_distance", 6, 0, 6, 57};
  c.ratio = 0.4, c.value = chin;
  KneadMove d{"two_point_symmetric_stretch_distance", 75, 80, 80, 75};
  d.ratio = 0.08, d.value = thin;
  KneadMove e{"one_point_stretch_center", 49, 0, 47, 56};
  e.ratio = 0.5, e.value = nose;
  KneadMove f{"one_point_rotate", 38, 57};
  f.ratio = 2.0, f.value = angle;
  KneadMove g{"line_stretch", 62, 0, 62, 58, 57, 6, 80};
  g.ratio = 0.5, g.value = lip;
  return {a, b, c, d, e, f, g};
}

// Holds one filter between a source and a capture, plus the picture and texture of the current
// test. The landmark store is shared by the whole process, so what a test puts there has to be
// taken out again in TearDown.
class FaceBeautyFilterTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    filter_ = FaceBeautyFilter::create();
    ASSERT_NE(filter_, nullptr);
    capture_ = new ae_test::Capture();
    camera_.add_target(filter_);
    filter_->add_target(capture_);
    ae::LandMark::get_instance()->set_face_image_size(static_cast<float>(kWidth),
                                                      static_cast<float>(kHeight));
  }
  void TearDown() override {
    // Empties the shared store, so that the next test does not start with this test's faces.
    ae::LandMark::get_instance()->set_face_frame(nullptr, 0, 0, 0);
    // The chain is taken apart before its members are released, and the base class is torn down
    // last, after the textures and the filter have been let go.
    camera_.remove_all_targets();
    filter_->remove_all_targets();
    filter_->release();
    capture_->release();
    if (image_ != nullptr) image_->release(true);
    for (const auto& f : files_) std::remove(f.c_str());
    GLTest::TearDown();
  }
  // The faces' records into the process-wide store, as face tracking hands
  // them in. The points no filter reads are first relaxed to the mean of
  // their landmark neighbours in the mesh, so the mesh lies flatter over the
  // drawn face.
  void track(const std::vector<FacePlace>& faces) {
    input_ = ae_reference::face_picture(faces);
    // The old texture shows the previous picture. With image_ back at null, the next draw() makes
    // a new one from input_.
    if (image_ != nullptr) image_->release(true);
    image_ = nullptr;
    std::vector<int16_t> indices;
    ae::LandMark::get_instance()->get_face_thin_full_indices(indices);
    // Points listed in kRecordIndex keep their exact places; the rest of the 150 may be moved by
    // the relaxation below.
    std::vector<bool> fixed(150, false);
    for (int k : ae_reference::kRecordIndex) fixed[static_cast<size_t>(k)] = true;
    faceAR::IFaceFrame frame;
    frame.status = 200;
    for (size_t i = 0; i < faces.size(); ++i) {
      auto record = ae_reference::face_record(faces[i]);
      // Each round first sums up neighbours for the whole mesh and only then writes the new
      // places, so the result does not depend on the order of the points. A neighbour reached
      // through two triangles counts twice in the mean.
      for (int round = 0; round < 200; ++round) {
        std::vector<std::array<double, 3>> sum(150, {0, 0, 0});
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
          for (size_t a = 0; a < 3; ++a) {
            const auto k = static_cast<size_t>(indices[t + a]);
            // The mesh may index vertices past the 150 landmarks, which have no entry in record or
            // sum; the same bound is applied to the neighbour below.
            if (k >= 150 || fixed[k]) continue;
            for (size_t b = 0; b < 3; ++b) {
              const auto n = static_cast<size_t>(indices[t + b]);
              if (b == a || n >= 150) continue;
              sum[k][0] += record[n][0], sum[k][1] += record[n][1], sum[k][2] += 1;
            }
          }
        }
        for (size_t k = 0; k < 150; ++k) {
          // The count stays 0 for fixed points and for points without a usable neighbour. They
          // keep their place, and the division by zero is avoided.
          if (sum[k][2] > 0) record[k] = {sum[k][0] / sum[k][2], sum[k][1] / sum[k][2]};
        }
      }
      // Ids start at 20, so a face's id differs from its position in the list: the first face is
      // 20, the second 21.
      frame.face_ids.push_back(static_cast<int32_t>(20 + i));
      // A box of 200 by 200 around the face's centre, the same size whatever the scale of the
      // face.
      frame.face_boxes.push_back({static_cast<float>(faces[i].x - 100),
                                  static_cast<float>(faces[i].y - 100), 200, 200, 0});
      std::vector<fau::Point2D> points;
      for (const auto& p : record)
        points.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), 0});
      frame.landmarks.push_back(points);
    }
    ae::LandMark::get_instance()->set_face_frame(&frame, 0, 0, 0);
  }
  // Sends input_ through the chain once and returns what the capture received. The texture is made
  // on the first call after track() and used again for later frames, so property changes between
  // two calls are the only difference between their inputs.
  Picture draw() {
    if (image_ == nullptr) {
      image_ = ae_reference::texture_of(input_);
    }
    camera_.release_texture_object(true);
    camera_.set_texture_object(image_, ae::NO_ROTATION);
    // The time goes up with each frame, so no two frames of a test carry the same time.
    camera_.update_targets(++time_);
    return ae_reference::captured(*capture_);
  }
  // The drawn frame against the mesh drawn on the CPU with the faces' store
  // points moved by `m` (the first four faces).
  void expect_as_reference(size_t faces, const std::vector<KneadMove>& m, const std::string& name) {
    const Picture drawn = draw();
    ASSERT_EQ(drawn.width, kWidth);
    std::vector<int16_t> indices;
    ae::LandMark::get_instance()->get_face_thin_full_indices(indices);
    std::vector<std::vector<double>> undeformed, deformed;
    // Faces past the fourth get no mesh in the reference, so it shows them unmoved. A filter that
    // warped a fifth face would differ from it there.
    for (size_t f = 0; f < std::min<size_t>(faces, 4); ++f) {
      std::vector<float> mesh;
      ASSERT_TRUE(ae::LandMark::get_instance()->get_face_vertex(mesh, static_cast<int>(f)));
      undeformed.emplace_back(mesh.begin(), mesh.end());
      deformed.push_back(ae_reference::knead_points(undeformed.back(), m));
    }
    std::vector<bool> near_edges;
    Picture reference = ae_reference::mesh_warp_reference(
        input_, undeformed, deformed, std::vector<int>(indices.begin(), indices.end()),
        &near_edges);
    // Along moved triangles' edges either triangle may win: left out.
    for (size_t i = 0; i < near_edges.size(); ++i) {
      // Copying the drawn pixel into the reference makes the difference at that place zero, so the
      // comparison below needs no mask of its own.
      if (near_edges[i]) std::copy_n(&drawn.rgba[i * 4], 4, &reference.rgba[i * 4]);
    }
    ae_reference::save_pictures(name, input_, drawn, reference);
    const auto difference = ae_reference::compare(drawn, reference, 2, 3);
    EXPECT_EQ(difference.over_tolerance, 0) << name << ": worst " << difference.max_level;
    // Guards against an empty success: if neither the filter nor the reference moved a point, the
    // two pictures would agree as well. At least one pixel must therefore differ from the input by
    // more than 40 levels.
    EXPECT_GT(ae_reference::compare(drawn, input_, 2, 3).max_level, 40) << name << " moved nothing";
  }
  std::string write_file(const std::string& text) {
    // The process id keeps test processes running side by side apart, and the count of files
    // written so far keeps the files of one test apart.
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("knead_" + std::to_string(::getpid()) + "_" + std::to_string(files_.size()) + ".json"))
            .string();
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before its path is handed to the filter.
    std::ofstream(path) << text;
    files_.push_back(path);
    return path;
  }

  ae::Source camera_;
  FaceBeautyFilter* filter_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  // Null until the first draw() after track(). The fixture owns it and releases it in track() or
  // TearDown.
  TextureObject* image_ = nullptr;
  Picture input_;
  int64_t time_ = 0;
  std::vector<std::string> files_;
};

TEST_F(FaceBeautyFilterTest, KneadValuesFollowThePropertyMappings) {
  struct Case {
    const char* property;
    float set;
    float knead;
  };
  // Some names pass their value through, others are centred on 0.5: chinHeight gives 0.8 - 0.5 =
  // 0.3 and noseLength 0.2 - 0.5 = -0.3. mouthWidth runs the other way and is steeper below the
  // centre: 0.0 gives 0.2, while 1.0 gives only -0.08. faceWidth at 1.5 shows that values above 1
  // are not cut off.
  const Case cases[] = {{"eyeScale", 0.7f, 0.7f},     {"chinHeight", 0.8f, 0.3f},
                        {"mouthWidth", 0.5f, 0.0f},   {"mouthWidth", 0.0f, 0.2f},
                        {"mouthWidth", 1.0f, -0.08f}, {"faceWidth", 1.5f, 1.5f},
                        {"noseLength", 0.2f, -0.3f},  {"cheekboneWidth", -0.4f, -0.4f}};
  for (const Case& c : cases) {
    filter_->set_property("clearAllKnead", 1);
    ASSERT_TRUE(filter_->set_property(c.property, c.set));
    EXPECT_NEAR(filter_->get_intensity(c.property), c.knead, 1e-6) << c.property << " " << c.set;
    // Setting a knead value takes back the clearAllKnead from the top of the loop, so the flag
    // reads 0 again.
    EXPECT_EQ(filter_->clear_all(), 0);
  }
  // The faceWidth of 1.5 outlived the clearAllKnead of the two later cases, so clearing does not
  // erase stored values. A reset of 2 leaves them too; only the reset of 1 below sets this one to
  // 0.
  filter_->set_property("reset", 2);
  EXPECT_NEAR(filter_->get_intensity("faceWidth"), 1.5f, 1e-6);
  filter_->set_property("reset", 1);
  EXPECT_EQ(filter_->get_intensity("faceWidth"), 0.0f);
  // Only a name from a document that the table lacks becomes a property.
  filter_->set_property("knead_json_str",
                        std::string(R"({"knead_name": "myKnead", "knead_list": []})"));
  EXPECT_TRUE(filter_->set_property("myKnead", 0.25f));
  EXPECT_FLOAT_EQ(filter_->get_intensity("myKnead"), 0.25f);
  filter_->disable_advance_beauty();
  EXPECT_EQ(filter_->get_intensity("myKnead"), 0.0f);
  // A name found neither in the table nor in a document is refused, and the caller learns it from
  // the return value.
  EXPECT_FALSE(filter_->set_property("noSuchKnead", 0.25f));
  filter_->set_property("face_beauty_filter/debug_draw_mode", 2);
  EXPECT_EQ(filter_->debug_draw_mode(), 2);
  filter_->set_property("disable_basic_beauty", 1);
  EXPECT_FALSE(filter_->is_enable());
  filter_->set_property("disable_advance_beauty", 1);  // the basic flag decides
  EXPECT_FALSE(filter_->is_enable());
  filter_->set_property("disable_basic_beauty", 0);
  EXPECT_TRUE(filter_->is_enable());
}

TEST_F(FaceBeautyFilterTest, DocumentsFillAndPatchTheStretchLists) {
  // A reference to the filter's own configuration, so each check below sees the state after the
  // latest document.
  const KneadConfig& config = filter_->config();
  filter_->set_property("json_str", std::string(kConfig));
  EXPECT_TRUE(config.stretch_enabled());
  // Lists by kind: stretch, distance, symmetric, centre, rotate, line. The
  // unknown kind is a stretch; the point outside the mesh is left out.
  const size_t sizes[6] = {2, 1, 1, 1, 1, 1};
  // The distance list has one record although kConfig names two for chinHeight, because origin 600
  // was dropped.
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(config.lists()[k].size(), sizes[k]) << k;
  EXPECT_EQ(config.lists()[0][1].origin_index, 38);
  EXPECT_FLOAT_EQ(config.lists()[1][0].ratio, 0.4f);
  EXPECT_TRUE(filter_->set_property("lipPull", 0.5f));

  // A patch replaces the record of its name and origin, and keeps the rest.
  filter_->set_property("knead_json_str", std::string(R"({"knead_name": "eyeScale", "knead_list": [
      {"knead_type": "one_point_stretch", "origin_index": 21, "target_index": 6, "ratio": 0.9}]})"));
  ASSERT_EQ(config.lists()[0].size(), 2u);
  // The replaced record is taken out and the new one added at the end. Origin 38 therefore moves
  // up to the front, and the patched origin 21 with its new target 6 comes second.
  EXPECT_EQ(config.lists()[0][0].origin_index, 38);
  EXPECT_EQ(config.lists()[0][1].target_index, 6);

  // Broken documents: nothing parsed leaves the flag off; the lists are
  // only emptied once "face_knead_config" is found.
  struct Case {
    const char* text;
    bool enabled;
    size_t stretches;
  };
  const Case cases[] = {
      {"{not json", false, 2},
      {R"({"other": []})", false, 2},
      {R"({"face_knead_config": []})", false, 0},
      {R"({"face_knead_config": [{"knead_list": []}]})", false, 0},
      {R"({"face_knead_config": [{"knead_name": "eyeScale"}]})", false, 0},
      {R"({"face_knead_config": [{"knead_name": "eyeScale", "knead_list": [{"origin_index": 1}]}]})",
       false, 0},
      {R"({"face_knead_config": [null, {"knead_name": "eyeScale", "knead_list": [
          {"knead_type": "one_point_stretch", "origin_index": 1, "target_index": 2}]}]})",
       true, 1},
  };
  for (const Case& c : cases) {
    // The complete document goes in first, so each case starts with the flag on and two stretches.
    // A result of 2 then means the lists were kept, and 0 that they were emptied.
    filter_->set_property("json_str", std::string(kConfig));
    filter_->set_property("json_str", std::string(c.text));
    EXPECT_EQ(config.stretch_enabled(), c.enabled) << c.text;
    EXPECT_EQ(config.lists()[0].size(), c.stretches) << c.text;
  }
  // The same document from a file; a file that cannot be read changes nothing.
  filter_->set_property("json_path", write_file(kConfig));
  EXPECT_EQ(config.lists()[0].size(), 2u);
  // Unlike broken text, which turns the flag off, a file that cannot be opened leaves both the
  // lists and the flag as they were.
  filter_->set_property("json_path", std::string("/nonexistent/knead.json"));
  EXPECT_EQ(config.lists()[0].size(), 2u);
  EXPECT_TRUE(config.stretch_enabled());
}

TEST_F(FaceBeautyFilterTest, MovedPointsRedrawTheFaceAsTheReference) {
  track({{640, 340, 1.0}});
  filter_->set_property("json_str", std::string(kConfig));
  // Without knead values the mesh samples every pixel where it lies.
  const Picture still = draw();
  // One level of difference is allowed for rounding when the picture is sampled through the mesh.
  EXPECT_LE(ae_reference::compare(still, input_, 1, 3).max_level, 1);
  filter_->set_property("eyeScale", 0.8f);
  filter_->set_property("chinHeight", 0.9f);  // 0.4
  filter_->set_property("faceThin", 1.0f);
  filter_->set_property("noseWidth", 0.6f);
  filter_->set_property("eyeAngle", 0.1f);  // -0.4
  filter_->set_property("lipPull", 0.4f);
  // The reference takes the mapped values: chinHeight 0.9 - 0.5 = 0.4 and eyeAngle 0.1 - 0.5 =
  // -0.4, while the other four are used as set.
  expect_as_reference(1, moves(0.8, 0.4, 1.0, 0.6, -0.4, 0.4), "face_beauty_knead");
  // At most 0.03 moves nothing: eyeScale 0.03, chinHeight 0.52.
  filter_->set_property("eyeScale", 0.03f);
  filter_->set_property("chinHeight", 0.52f);
  // chinHeight 0.52 maps to 0.02 and eyeScale sits exactly on the limit of 0.03, so both count as
  // 0. The other values still stand from the frame before and keep the face moving.
  expect_as_reference(1, moves(0.0, 0.0, 1.0, 0.6, -0.4, 0.4), "face_beauty_threshold");
  filter_->set_property("clearAllKnead", 1);
  EXPECT_LE(ae_reference::compare(draw(), input_, 1, 3).max_level, 1);
  // While advanced beauty is off, every value reads 0 each frame.
  filter_->set_property("faceThin", 1.0f);
  filter_->set_property("disable_advance_beauty", 1);
  EXPECT_LE(ae_reference::compare(draw(), input_, 1, 3).max_level, 1);
  EXPECT_EQ(filter_->get_intensity("faceThin"), 0.0f);
}

TEST_F(FaceBeautyFilterTest, FacesAreDrawnOneAfterAnotherUpToFour) {
  // Four faces stand in the corners and the fifth in the middle, small enough to leave room
  // between them. The fifth is past the limit and has to stay as it was.
  const std::vector<FacePlace> faces = {
      {300, 170, 0.45}, {980, 170, 0.45}, {300, 540, 0.45}, {980, 540, 0.45}, {640, 360, 0.4}};
  track(faces);
  filter_->set_property("json_str", std::string(kConfig));
  filter_->set_property("faceThin", 1.0f);
  filter_->set_property("eyeScale", 0.8f);
  expect_as_reference(faces.size(), moves(0.8, 0, 1.0, 0, 0, 0), "face_beauty_five_faces");
  EXPECT_EQ(filter_->face_count(), 4);
  // No face in the store: the copy pass alone.
  ae::LandMark::get_instance()->set_face_frame(nullptr, 0, 0, 0);
  // No tolerance here: without a face the mesh is not drawn, so the frame must equal the input
  // exactly.
  EXPECT_LE(ae_reference::compare(draw(), input_, 0).max_level, 0);
  EXPECT_FALSE(filter_->has_face());
}

// A face pass leaves neither mesh attribute enabled: both point into a
// per-face buffer that the next program in the chain knows nothing of.
TEST_F(FaceBeautyFilterTest, FacePassesLeaveBothMeshAttributesDisabled) {
  // Two faces, so that the state is read after a second face pass has followed the first.
  track({{420, 340, 0.6}, {860, 340, 0.6}});
  filter_->set_property("json_str", std::string(kConfig));
  filter_->set_property("faceThin", 1.0f);
  draw();
  ASSERT_EQ(filter_->face_count(), 2);
  GLint program = 0;
  // Reads the program left current by the frame and looks the attributes up by name, so the test
  // does not depend on fixed attribute locations.
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  ASSERT_NE(program, 0);
  for (const char* name : {"position", "tex_coord"}) {
    const GLint location = glGetAttribLocation(static_cast<GLuint>(program), name);
    ASSERT_GE(location, 0) << name;
    // Starts at -1 because a failed query leaves the variable alone; a start value of 0 would then
    // look like a disabled attribute.
    GLint enabled = -1;
    glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << name;
  }
}

TEST_F(FaceBeautyFilterTest, TheSecondClassNameMakesTheSameFilter) {
  ae::Filter* f = ae::Filter::create("FaceFilter");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(dynamic_cast<FaceBeautyFilter*>(f), nullptr);
  f->release();
  // Boxes count as meeting although there is a small gap between them: with a size of 10, an
  // origin at 14 leaves a gap of 4 and passes, one at 16 leaves 6 and does not.
  EXPECT_TRUE(FaceBeautyFilter::is_face_box_intersect({0, 0, 10, 10}, {14, 0, 10, 10}));
  EXPECT_FALSE(FaceBeautyFilter::is_face_box_intersect({0, 0, 10, 10}, {16, 0, 10, 10}));
  // A switch with two thresholds: from off, 0.6 is above the upper 0.5 and turns it on; from on,
  // 0.3 is still above the lower 0.2 and keeps it on; exactly 0.2 turns it off.
  EXPECT_TRUE(FaceBeautyFilter::calc_by_two_thres(false, 0.6f, 0.5f, 0.2f));
  EXPECT_TRUE(FaceBeautyFilter::calc_by_two_thres(true, 0.3f, 0.5f, 0.2f));
  EXPECT_FALSE(FaceBeautyFilter::calc_by_two_thres(true, 0.2f, 0.5f, 0.2f));
  EXPECT_EQ(FaceBeautyFilter::sum_vector({true, false, true}), 2);
}

TEST_F(FaceBeautyFilterTest, TheDebugModeDrawsTheMovedMeshOverTheFrame) {
  track({{640, 340, 1.0}});
  filter_->set_property("json_str", std::string(kConfig));
  filter_->set_property("eyeScale", 0.8f);
  filter_->set_property("faceThin", 1.0f);
  std::vector<float> mesh;
  ASSERT_TRUE(ae::LandMark::get_instance()->get_face_vertex(mesh, 0));
  // The overlay is expected on the kneaded points, so the reference moves the store's mesh with
  // the same two values as the filter.
  const std::vector<double> moved =
      ae_reference::knead_points({mesh.begin(), mesh.end()}, moves(0.8, 0, 1.0, 0, 0, 0));
  std::vector<int> lines;
  ae::LandMark::get_instance()->get_indices_for_lines(3, lines);
  ASSERT_FALSE(lines.empty());
  // Pure green pixels, each on a line between moved points.
  auto green = [&](const Picture& p) {
    const auto w = ae_reference::wire_pixels(p, lines, moved);
    EXPECT_EQ(w.stray, 0);
    return w.green;
  };
  // Shows that the face itself has no pure green pixels, so those counted later come from the
  // overlay.
  EXPECT_EQ(green(draw()), 0);
  filter_->set_property("face_beauty_filter/debug_draw_mode", 8);  // the full face-edit mesh
  const Picture drawn = draw();
  EXPECT_GT(green(drawn), 3000);
  // There is no CPU picture of the overlay, so the drawn frame is saved in the reference's place
  // too.
  ae_reference::save_pictures("face_beauty_debug", input_, drawn, drawn);
  // No overlay while the knead is cleared, nor without a face.
  filter_->set_property("clearAllKnead", 1);
  EXPECT_EQ(green(draw()), 0);
  // Setting a value ends the clearing, which leaves the missing face as the only reason for the
  // overlay to be absent.
  filter_->set_property("faceThin", 1.0f);
  ae::LandMark::get_instance()->set_face_frame(nullptr, 0, 0, 0);
  EXPECT_EQ(green(draw()), 0);
}

}  // namespace

namespace {

TEST_F(FaceBeautyFilterTest, AScriptWrittenConfigurationMovesThePointsItNames) {
  track({{640, 340, 1.0}});
  const KneadConfig& config = filter_->config();
  ASSERT_TRUE(filter_->set_property("json_path", ae_reference::fixture_path("knead_config.json")));
  EXPECT_TRUE(config.stretch_enabled());
  // Stretch, distance (its point outside the mesh left out), symmetric,
  // centre, rotate, line; the null entry skipped.
  const size_t sizes[6] = {2, 1, 1, 1, 1, 1};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(config.lists()[k].size(), sizes[k]) << k;
  EXPECT_EQ(config.lists()[1][0].origin_index, 6);
  EXPECT_EQ(config.lists()[4][0].knead_name, "browLift");
  EXPECT_FLOAT_EQ(config.lists()[5][0].ratio, 0.4f);
  // The same document as text gives the same lists.
  const std::vector<unsigned char> text = ae_reference::fixture_bytes("knead_config.json");
  // Empties the lists left by the file; otherwise the sizes checked below could still be those of
  // the first load.
  filter_->set_property("json_str", std::string(R"({"face_knead_config": []})"));
  ASSERT_TRUE(config.lists()[0].empty());
  ASSERT_TRUE(filter_->set_property("json_str", std::string(text.begin(), text.end())));
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(config.lists()[k].size(), sizes[k]) << k;
  // The document's own name became a property whose value is taken as set.
  ASSERT_TRUE(filter_->set_property("browLift", 0.5f));
  EXPECT_FLOAT_EQ(filter_->get_intensity("browLift"), 0.5f);
  filter_->set_property("eyeScale", 0.8f);
  filter_->set_property("chinHeight", 0.9f);  // 0.4
  filter_->set_property("faceThin", 1.0f);
  filter_->set_property("noseWidth", 0.6f);

  // Builds a move from its common fields; kinds without distance points pass 0 for both. The line
  // fields are filled in separately, for the one move that has them.
  const auto move = [](const char* kind, int origin, int target, int from, int to, double ratio,
                       double value) {
    KneadMove m{kind, origin, target, from, to};
    m.ratio = ratio, m.value = value;
    return m;
  };
  // The ratios here are the fixture document's and differ from those in kConfig, so moves() cannot
  // be used for this reference.
  KneadMove line = move("line_stretch", 62, 0, 62, 58, 0.4, 0.5);
  line.line_right = 57, line.line_left = 6, line.line_max = 80;
  expect_as_reference(1,
                      {move("one_point_stretch", 21, 57, 0, 0, 0.25, 0.8),
                       move("one_point_stretch", 38, 57, 0, 0, 0.25, 0.8),
                       move("one_point_stretch_distance", 6, 0, 6, 57, 0.3, 0.4),
                       move("two_point_symmetric_stretch_distance", 75, 80, 80, 75, 0.06, 1.0),
                       move("one_point_stretch_center", 49, 0, 47, 56, 0.4, 0.6),
                       move("one_point_rotate", 38, 57, 0, 0, 1.5, 0.5), line},
                      "face_beauty_knead_file");
}

}  // namespace
