#include "areffect/filters/lut_filter.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/filters/tests/reference/fixture_files.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/filters/tests/reference/lut_reference.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::LUTFilter;
using ae::TextureObject;
using ae_reference::Picture;

Picture table(int width, const std::function<std::array<int, 3>(int, int, int)>& map) {
  return ae_reference::make_lut_table(width, map);
}

Picture identity_table(int width = 512) {
  return table(width, [](int r, int g, int b) { return std::array<int, 3>{r, g, b}; });
}
// Red takes green's level, green blue's, blue red's.
Picture rotating_table(int width = 512) {
  return table(width, [](int r, int g, int b) { return std::array<int, 3>{g, b, r}; });
}

// A frame with every channel running across its range.
Picture frame() {
  Picture p;
  p.width = 96;
  p.height = 64;
  p.rgba.resize(static_cast<size_t>(p.width * p.height * 4));
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * p.width + x) * 4)];
      o[0] = static_cast<unsigned char>(x * 255 / (p.width - 1));
      o[1] = static_cast<unsigned char>(y * 255 / (p.height - 1));
      o[2] = static_cast<unsigned char>((x * 7 + y * 13) % 256);
      o[3] = 255;
    }
  }
  return p;
}

class LUTFilterTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    lut_ = LUTFilter::create();
    ASSERT_NE(lut_, nullptr);
    capture_ = new ae_test::Capture();
    camera_.add_target(lut_);
    lut_->add_target(capture_);
    const Picture f = frame();
    image_ = ae_reference::texture_of(f);
  }
  void TearDown() override {
    camera_.remove_all_targets();
    lut_->remove_all_targets();
    lut_->release();
    capture_->release();
    image_->release(true);
    GLTest::TearDown();
  }
  // One frame through the filter, as drawn.
  Picture draw() {
    camera_.release_texture_object(true);
    camera_.set_texture_object(image_, ae::NO_ROTATION);
    camera_.update_targets(++time_);
    return ae_reference::captured(*capture_);
  }
  // The drawn frame against the reference of `t` at `intensity`, within two levels.
  void expect_drawn_as(const Picture& t, double intensity, const std::string& name) {
    const Picture drawn = draw();
    const Picture reference = ae_reference::lut_reference(frame(), t, intensity);
    ae_reference::save_pictures(name, frame(), drawn, reference);
    ASSERT_EQ(drawn.width, 96);
    const auto difference = ae_reference::compare(drawn, reference, 2);
    EXPECT_EQ(difference.over_tolerance, 0) << name << ": worst " << difference.max_level;
  }
  // `t` as a PNG file of the test's own.
  std::string write_table(const Picture& t, const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("lut_" + std::to_string(::getpid()) + "_" + name + ".png"))
                                 .string();
    stbi_write_png(path.c_str(), t.width, t.height, 4, t.rgba.data(), t.width * 4);
    files_.push_back(path);
    return path;
  }
  ~LUTFilterTest() override {
    for (const auto& f : files_) std::remove(f.c_str());
  }

  ae::Source camera_;
  LUTFilter* lut_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  TextureObject* image_ = nullptr;
  int64_t time_ = 0;
  std::vector<std::string> files_;
};

TEST_F(LUTFilterTest, TheCaseTableRecoloursByItsIntensity) {
  const Picture rotating = rotating_table();
  ASSERT_TRUE(lut_->set_property("res_path", write_table(rotating, "rotating")));
  EXPECT_TRUE(lut_->case_lut_active());
  EXPECT_FLOAT_EQ(lut_->case_dimension(), 64.0f);
  // Nothing is drawn through the table while the intensity stays at its default.
  expect_drawn_as(rotating, 0.0, "lut_case_intensity_0");
  for (const double intensity : {1.0, 0.5}) {
    lut_->set_property("intensity", static_cast<float>(intensity));
    expect_drawn_as(rotating, intensity, "lut_case_intensity_" + std::to_string(intensity));
  }
  // The identity table gives the frame back.
  lut_->set_property("res_path", write_table(identity_table(), "identity"));
  lut_->set_property("intensity", 1.0f);
  expect_drawn_as(identity_table(), 1.0, "lut_case_identity");
  const auto drawn = draw();
  EXPECT_LE(ae_reference::compare(drawn, frame(), 2).max_level, 2);
}

TEST_F(LUTFilterTest, IntensitiesAreKeptInRangeAndTheSmallestCopies) {
  struct Case {
    float set;
    float stored;
  };
  for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.3f, 0.3f}}) {
    lut_->set_property("intensity", c.set);
    lut_->set_property("global_intensity", c.set);
    EXPECT_FLOAT_EQ(lut_->case_intensity(), c.stored);
    EXPECT_FLOAT_EQ(lut_->global_intensity(), c.stored);
  }
  const Picture rotating = rotating_table();
  lut_->set_property("res_path", write_table(rotating, "rotating"));
  lut_->set_property("intensity", 0.01f);
  const Picture drawn = draw();
  EXPECT_EQ(ae_reference::compare(drawn, frame(), 0).max_level, 0);
}

TEST_F(LUTFilterTest, GlobalAndCaseTablesTakeTurns) {
  const Picture rotating = rotating_table();
  const Picture identity = identity_table();
  lut_->set_property("intensity", 1.0f);
  lut_->set_property("global_intensity", 1.0f);
  lut_->set_property("res_path", write_table(rotating, "rotating"));
  lut_->set_property("global_path", write_table(identity, "identity"));
  EXPECT_FALSE(lut_->case_lut_active());
  expect_drawn_as(identity, 1.0, "lut_global_path");
  lut_->set_property("res_path", write_table(rotating, "rotating2"));
  expect_drawn_as(rotating, 1.0, "lut_case_again");
  // "has_case_pixel" 0 gives the frame to the global table; other values change nothing.
  lut_->set_property("has_case_pixel", 2);
  EXPECT_TRUE(lut_->case_lut_active());
  lut_->set_property("has_case_pixel", 0);
  expect_drawn_as(identity, 1.0, "lut_case_off");

  // Bytes from the host: the size set before them, 512 when none was.
  const Picture small = rotating_table(64);
  lut_->set_property("texture_width", 64.0f);
  lut_->set_property("texture_height", 64.0f);
  lut_->set_property("texture_byte_array", const_cast<unsigned char*>(small.rgba.data()));
  EXPECT_FLOAT_EQ(lut_->global_dimension(), 16.0f);
  lut_->set_property("global_intensity", 0.7f);
  expect_drawn_as(small, 0.7, "lut_global_bytes_64");
  lut_->set_property("texture_width", 512.0f);
  lut_->set_property("texture_height", 512.0f);
  lut_->set_property("texture_byte_array", const_cast<unsigned char*>(identity.rgba.data()));
  EXPECT_FLOAT_EQ(lut_->global_dimension(), 64.0f);
  expect_drawn_as(identity, 0.7, "lut_global_bytes_512");
}

TEST_F(LUTFilterTest, ATableThatDoesNotLoadIsNeverUsed) {
  const std::string bad =
      (std::filesystem::temp_directory_path() / ("lut_" + std::to_string(::getpid()) + "_bad.png"))
          .string();
  {
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  files_.push_back(bad);
  lut_->set_property("intensity", 1.0f);
  for (const std::string& path : {bad, std::string("/nonexistent/table.png")}) {
    lut_->set_property("res_path", path);
    lut_->set_property("global_path", path);
    EXPECT_FALSE(lut_->case_lut_active()) << path;
    EXPECT_FALSE(lut_->global_lut_active()) << path;
    EXPECT_EQ(ae_reference::compare(draw(), frame(), 0).max_level, 0) << path;
  }
  // Bytes switch to the global table whatever size they are read by, none
  // or one that is no number too; its intensity, still 0, leaves the frame.
  const Picture identity = identity_table();
  for (const float width : {0.0f, std::nanf("")}) {
    lut_->set_property("texture_width", width);
    lut_->set_property("texture_byte_array", const_cast<unsigned char*>(identity.rgba.data()));
    EXPECT_TRUE(lut_->global_lut_active()) << width;
    EXPECT_EQ(ae_reference::compare(draw(), frame(), 0).max_level, 0) << width;
  }
  // A good table after the bad one is taken.
  const Picture rotating = rotating_table();
  lut_->set_property("res_path", write_table(rotating, "rotating"));
  expect_drawn_as(rotating, 1.0, "lut_after_bad");
  // Bytes given as none switch to the global table all the same.
  lut_->set_property("texture_width", 512.0f);
  lut_->set_property("texture_byte_array", static_cast<unsigned char*>(nullptr));
  EXPECT_TRUE(lut_->global_lut_active());
  EXPECT_FALSE(lut_->case_lut_active());
}

TEST_F(LUTFilterTest, TheClassIsCreatedByName) {
  ae::Filter* made = ae::Filter::create("LUTFilter");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<LUTFilter*>(made), nullptr);
  EXPECT_EQ(made->filter_type(), "LUTFilter");
  EXPECT_TRUE(made->property_helper()->has_property("texture_byte_array"));
  made->release();
}

}  // namespace

namespace {

// The tables the fixture script writes from the format, read by the filter.
TEST_F(LUTFilterTest, ScriptWrittenTablesRecolourAsTheirFormatSays) {
  struct Case {
    const char* file;
    int width;
    std::function<std::array<int, 3>(int, int, int)> map;
    float dimension;
  };
  const auto same = [](int r, int g, int b) { return std::array<int, 3>{r, g, b}; };
  // Red inverted, green and blue exchanged, in the 64 levels of the 512 table.
  const auto known = [](int r, int g, int b) { return std::array<int, 3>{63 - r, b, g}; };
  const Case cases[] = {{"lut_identity_512.png", 512, same, 64.0f},
                        {"lut_known_512.png", 512, known, 64.0f},
                        {"lut_identity_64.png", 64, same, 16.0f}};
  lut_->set_property("intensity", 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Picture file = ae_reference::fixture_picture(c.file);
    ASSERT_EQ(file.width, c.width);
    ASSERT_EQ(file.height, c.width);
    // The script's levels are the reference's, up to the rounding of a level to a byte.
    const auto levels = ae_reference::compare(file, table(c.width, c.map), 1);
    EXPECT_EQ(levels.over_tolerance, 0) << "worst " << levels.max_level;
    ASSERT_TRUE(lut_->set_property("res_path", ae_reference::fixture_path(c.file)));
    EXPECT_TRUE(lut_->case_lut_active());
    EXPECT_FLOAT_EQ(lut_->case_dimension(), c.dimension);
    expect_drawn_as(file, 1.0, "lut_fixture_" + std::filesystem::path(c.file).stem().string());
  }
  // Through the identity tables the frame comes back.
  for (const char* file : {"lut_identity_512.png", "lut_identity_64.png"}) {
    lut_->set_property("res_path", ae_reference::fixture_path(file));
    EXPECT_LE(ae_reference::compare(draw(), frame(), 2).max_level, 2) << file;
  }
  // The known map as the global table: white stays green and blue at full, red gone.
  lut_->set_property("global_intensity", 1.0f);
  lut_->set_property("global_path", ae_reference::fixture_path("lut_known_512.png"));
  EXPECT_FALSE(lut_->case_lut_active());
  const Picture drawn = draw();
  const unsigned char* corner = drawn.at(95, 63);  // (255, 255, 204) in the frame
  EXPECT_LE(corner[0], 2);
  EXPECT_NEAR(corner[1], 204, 3);
  EXPECT_GE(corner[2], 253);
  lut_->set_property("global_intensity", 0.5f);
  expect_drawn_as(ae_reference::fixture_picture("lut_known_512.png"), 0.5,
                  "lut_fixture_known_global_half");
}

// A device of a low quality grade takes the "_low" variant beside a table.
TEST_F(LUTFilterTest, ALowGradeDeviceTakesTheScriptWrittenSmallVariant) {
  struct GradeBack {
    ~GradeBack() {
      ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_LUT_QUALITY, ae::GRADE_MIDDLE);
    }
  } grade_back;
  ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_LUT_QUALITY, ae::GRADE_LOW);
  const Picture low = ae_reference::fixture_picture("lut_known_512_low.png");
  ASSERT_EQ(low.width, 64);
  const auto known = [](int r, int g, int b) { return std::array<int, 3>{15 - r, b, g}; };
  EXPECT_EQ(ae_reference::compare(low, table(64, known), 1).over_tolerance, 0);
  lut_->set_property("intensity", 1.0f);
  ASSERT_TRUE(lut_->set_property("res_path", ae_reference::fixture_path("lut_known_512.png")));
  EXPECT_FLOAT_EQ(lut_->case_dimension(), 16.0f);
  expect_drawn_as(low, 1.0, "lut_fixture_known_low");
}

}  // namespace
