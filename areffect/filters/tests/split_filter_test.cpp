/*
 * Draws generated frames through the split-screen filter on a test GL context and checks the
 * captured pixels against a reference picture or against expected levels. The fixture links a
 * plain source to the filter and the filter to a capture; draw() uploads a picture, hands it to
 * the source with a growing timestamp and reads the capture back. Colour tables travel as paths to
 * PNG files written to the temporary directory. Setting such a path changes the shared table size
 * at once, but the path stays pending until the next frame, so the tests draw before they ask
 * has_lut().
 */
#include "areffect/filters/split_filter.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/filters/tests/reference/lut_reference.h"
#include "areffect/filters/tests/reference/split_reference.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::SplitFilter;
using ae::TextureObject;
using ae_reference::Picture;
using ae_reference::SplitGrid;

// Red takes green's level, green blue's, blue red's.
Picture rotating_table(int width = 512) {
  // Entry (1, 2, 3) yields (2, 3, 1). This cycle is not its own inverse, so a table applied the
  // wrong way round gives a different picture.
  return ae_reference::make_lut_table(width, [](int r, int g, int b) {
    return std::array<int, 3>{g, b, r};
  });
}
// Every channel inverted.
Picture inverting_table(int width = 512) {
  // Highest index along one axis: with 64 levels top is 63, so level 0 becomes 63 and 63 becomes
  // 0.
  const int top = static_cast<int>(ae_reference::lut_dimension(width)) - 1;
  return ae_reference::make_lut_table(width, [top](int r, int g, int b) {
    return std::array<int, 3>{top - r, top - g, top - b};
  });
}

// A 1280 × 720 frame that is different in every direction, so crops and
// mirrors show.
Picture frame(int width = 1280, int height = 720) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgba.resize(static_cast<size_t>(width * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * width + x) * 4)];
      // Dividing by width - 1 lets the last column reach exactly 255; the size must therefore be
      // at least 2 in both directions.
      o[0] = static_cast<unsigned char>(x * 255 / (width - 1));
      o[1] = static_cast<unsigned char>(y * 255 / (height - 1));
      // Squares of 40 pixels alternate between 40 and 200: (0, 0) gives 40, (40, 0) gives 200 and
      // (40, 40) gives 40 again. Their hard edges reveal small shifts that the smooth ramps would
      // hide.
      o[2] = static_cast<unsigned char>(((x / 40) + (y / 40)) % 2 == 0 ? 40 : 200);
      o[3] = 255;
    }
  }
  return p;
}

Picture solid(int width, int height, unsigned char level) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgba.assign(static_cast<size_t>(width * height * 4), level);
  // assign() also wrote the level into alpha; every fourth byte from index 3 is set back to
  // opaque.
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

// Holds the chain camera_ to split_ to capture_. The filter can be replaced in the middle of a
// test by drop_filter() and make_filter(), while the capture, the input texture and the clock
// carry on.
class SplitFilterTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    capture_ = new ae_test::Capture();
    make_filter();
  }
  void TearDown() override {
    // The filter goes first because it still has the capture as its target.
    drop_filter();
    capture_->release();
    if (image_ != nullptr) image_->release(true);
    // The configuration is a singleton that outlives the fixture, so a grade set by one test would
    // otherwise decide which tables later tests load.
    ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_LUT_QUALITY, ae::GRADE_MIDDLE);
    for (const auto& f : files_) std::remove(f.c_str());
    GLTest::TearDown();
  }
  void make_filter() {
    split_ = SplitFilter::create();
    ASSERT_NE(split_, nullptr);
    camera_.add_target(split_);
    split_->add_target(capture_);
  }
  // Unlinks both sides before releasing, so neither the camera nor the filter keeps a target
  // across the release. The null check lets TearDown() call this even when no filter was made.
  void drop_filter() {
    camera_.remove_all_targets();
    if (split_ != nullptr) {
      split_->remove_all_targets();
      split_->Source::release();
    }
    split_ = nullptr;
  }
  // One frame of `picture` through the filter, as drawn.
  Picture draw(const Picture& picture) {
    // The texture is kept while the size stays the same and only its pixels are replaced; a new
    // size releases it and fetches another.
    if (image_ == nullptr || image_->width != picture.width || image_->height != picture.height) {
      if (image_ != nullptr) image_->release(true);
      auto attrs = TextureObject::_s_default_texture_attributes;
      image_ = ae::Context::get_instance()->texture_cache()->fetch_object(picture.width,
                                                                          picture.height, &attrs);
    }
    image_->upload_pixels(picture.rgba.data());
    image_->get_texture();
    camera_.release_texture_object(true);
    camera_.set_texture_object(image_, ae::NO_ROTATION);
    camera_.update_targets(++time_);
    return ae_reference::captured(*capture_);
  }
  void expect_drawn_as(const SplitGrid& grid, const std::string& name) {
    const Picture input = frame();
    const Picture drawn = draw(input);
    const Picture reference = ae_reference::split_reference(input, grid);
    // Saved before the checks, so a failing comparison still leaves its pictures to look at.
    ae_reference::save_pictures(name, input, drawn, reference);
    ASSERT_EQ(drawn.width, reference.width) << name;
    ASSERT_EQ(drawn.height, reference.height) << name;
    const auto difference = ae_reference::compare(drawn, reference, 2);
    EXPECT_EQ(difference.over_tolerance, 0) << name << ": worst " << difference.max_level;
  }
  // The process id keeps test processes that run side by side from overwriting each other's files.
  // The path is recorded for TearDown() to delete.
  std::string write_picture(const Picture& p, const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("split_" + std::to_string(::getpid()) + "_" + name))
                                 .string();
    stbi_write_png(path.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4);
    files_.push_back(path);
    return path;
  }

  ae::Source camera_;
  SplitFilter* split_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  TextureObject* image_ = nullptr;
  int64_t time_ = 0;
  std::vector<std::string> files_;
};

// One split type and the geometry it must produce. The strength and table pointers of the grid are
// filled in by the test.
struct GridCase {
  const char* name;
  int type;
  SplitGrid grid;
  std::vector<int> graded_tiles;  // tiles given the rotating table
};

// The last two grid arguments are the wrap flags for s and t: 1 mirrors in that direction, 0 does
// not.
std::vector<GridCase> gridCases() {
  auto grid = [](int columns, int rows, double sx, double sy, double ox, double oy, int ws,
                 int wt) {
    SplitGrid g;
    g.columns = columns, g.rows = rows;
    g.scale_x = sx, g.scale_y = sy, g.scale_x_offset = ox, g.scale_y_offset = oy;
    g.wrap_s = ws, g.wrap_t = wt;
    return g;
  };
  return {
      {"split_1x2_band", 1, grid(1, 2, 1, 2, 0, 4, 0, 0), {1}},
      {"split_1x3_band", 2, grid(1, 3, 1, 3, 0, 3, 0, 0), {0, 2}},
      // Tiles 2 and 4 have no table and show the source.
      {"split_2x2_two_graded", 3, grid(2, 2, 1, 1, 0, 0, 0, 0), {0, 2}},
      {"split_2x3", 4, grid(2, 3, 1, 1.5, 0, 6, 0, 0), {1, 3, 5}},
      {"split_1x2_mirrored", 5, grid(1, 2, 1, 2, 0, 0, 0, 1), {}},
      // Nine tiles take two blended passes; each must be drawn once.
      {"split_3x3_two_passes", 6, grid(3, 3, 1, 1, 0, 0, 0, 0), {0, 4, 6, 7, 8}},
      {"split_2x1_mirrored", 7, grid(2, 1, 2, 1, 0, 0, 1, 0), {0}},
      {"split_2x2_mirrored", 8, grid(2, 2, 2, 2, 0, 0, 1, 1), {3}},
  };
}

TEST_F(SplitFilterTest, EveryGridMatchesItsReference) {
  const Picture table = rotating_table();
  const std::string path = write_picture(table, "rotating.png");
  for (const GridCase& c : gridCases()) {
    // A new filter for each case keeps tables loaded for an earlier grid out of the next one.
    drop_filter();
    make_filter();
    ASSERT_TRUE(split_->set_property("split_type", c.type));
    // A partial strength makes the mix of source and graded colour visible; at full strength a
    // wrong mix could pass.
    ASSERT_TRUE(split_->set_property("intensity", 0.8f));
    SplitGrid grid = c.grid;
    grid.strength = 0.8;
    for (const int tile : c.graded_tiles) {
      // Property names count tiles from one, the grid from zero: tile 0 is set through
      // "res_path_tile1".
      ASSERT_TRUE(split_->set_property("res_path_tile" + std::to_string(tile + 1), path));
      // The grid stores just the address, so the table has to outlive the comparison.
      grid.tables[static_cast<size_t>(tile)] = &table;
    }
    EXPECT_EQ(split_->columns(), grid.columns) << c.name;
    EXPECT_EQ(split_->rows(), grid.rows) << c.name;
    expect_drawn_as(grid, c.name);
  }
}

TEST_F(SplitFilterTest, OneScreenSplitKeepsTheGridAndHalvesEveryTile) {
  const Picture table = inverting_table();
  split_->set_property("split_type", 3);
  // Type 9 brings no grid of its own: the 2 × 2 layout checked below comes from type 3, set just
  // before.
  split_->set_property("split_type", 9);
  split_->set_property("intensity", 1.0f);
  split_->set_property("res_path_tile2", write_picture(table, "inverting.png"));
  EXPECT_EQ(split_->columns(), 2);
  EXPECT_EQ(split_->rows(), 2);
  EXPECT_EQ(split_->merge_filter()->one_screen_split(), 1);
  SplitGrid grid;
  grid.columns = grid.rows = 2;
  grid.one_screen_split = true;
  grid.strength = 1.0;
  grid.tables[1] = &table;
  expect_drawn_as(grid, "split_one_screen");
  // No type clears the flag again.
  split_->set_property("split_type", 1);
  EXPECT_EQ(split_->merge_filter()->one_screen_split(), 1);
}

TEST_F(SplitFilterTest, PropertiesKeepTheirRanges) {
  struct {
    float set, stored;
  } strengths[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.3f, 0.3f}};
  for (const auto& s : strengths) {
    split_->set_property("intensity", s.set);
    EXPECT_FLOAT_EQ(split_->merge_filter()->strength(), s.stored) << s.set;
  }
  // Type 7 sets two columns, one row and mirroring in s; the out-of-range types that follow must
  // leave all three alone.
  split_->set_property("split_type", 7);
  for (const int ignored : {0, -3, 21, 100}) {
    split_->set_property("split_type", ignored);
    EXPECT_EQ(split_->columns(), 2) << ignored;
    EXPECT_EQ(split_->rows(), 1) << ignored;
    EXPECT_FLOAT_EQ(split_->merge_filter()->wrap_mode_s(), 1.0f) << ignored;
  }
  EXPECT_EQ(split_->delayed(), 0);
}

TEST_F(SplitFilterTest, TheClassIsCreatedByName) {
  ae::Filter* f = ae::Filter::create("SplitFilter");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(dynamic_cast<SplitFilter*>(f), nullptr);
  f->Source::release();
}

TEST_F(SplitFilterTest, DelayedTilesShowFramesFiveApart) {
  split_->set_property("split_type", 13);
  EXPECT_EQ(split_->delayed(), 1);
  EXPECT_EQ(split_->merge_filter()->use_delay(), 1);
  // Two tiles five frames apart need the current frame and the five before it: 5 × 1 + 1 = 6. Nine
  // tiles need 5 × 8 + 1 = 41.
  EXPECT_EQ(split_->select_filter()->cache_count(), 6);
  const int w = 64, h = 48;
  // Bottom rows (tile 0) show the frame just given; top rows (tile 1) the
  // one five frames earlier, or the first cached one while there is none.
  const unsigned char levels[] = {10, 30, 50, 70, 90, 110, 130, 150};
  for (size_t k = 0; k < std::size(levels); ++k) {
    const Picture drawn = draw(solid(w, h, levels[k]));
    ASSERT_EQ(drawn.width, w);
    ASSERT_EQ(drawn.height, h);
    // At k = 6 the bottom tile shows 130 and the top one levels[1], which is 30.
    const unsigned char old = k >= 5 ? levels[k - 5] : levels[0];
    // Rows 12 and 36 are the middles of the two 24-row tiles, well away from the seam.
    EXPECT_NEAR(drawn.at(w / 2, h / 4)[1], levels[k], 1) << k;
    EXPECT_NEAR(drawn.at(w / 2, 3 * h / 4)[1], old, 1) << k;
    EXPECT_EQ(drawn.at(w / 2, 3 * h / 4)[3], 255) << k;
  }
  // A 3 × 3 delayed grid keeps 41 frames and draws its nine tiles in two
  // passes.
  split_->set_property("split_type", 17);
  EXPECT_EQ(split_->select_filter()->cache_count(), 41);
  // Both sizes divide by three, giving tiles of 21 × 15 whose centre pixel is at (10, 7).
  const int w3 = 63, h3 = 45;
  Picture drawn;
  // 41 frames replace the whole cache, so nothing from the two-tile part remains; the highest
  // level, 40 × 5 = 200, still fits a byte.
  for (int k = 0; k < 41; ++k) drawn = draw(solid(w3, h3, static_cast<unsigned char>(k * 5)));
  for (int tile = 0; tile < 9; ++tile) {
    const int x = (tile % 3) * 21 + 10, y = (tile / 3) * 15 + 7;
    // Tile 0 shows the newest frame, number 40; tile 3 shows frame 25 at level 125, and tile 8
    // frame 0 at level 0.
    EXPECT_NEAR(drawn.at(x, y)[0], (40 - 5 * tile) * 5, 1) << tile;
  }
}

// Every tile's texture takes the table size last decoded: a larger picture
// fills it from its first bytes, a smaller one, which would be read past its
// end, gives its tile no table.
TEST_F(SplitFilterTest, TilesTakeTheSharedTableSize) {
  split_->set_property("split_type", 3);
  const std::string small = write_picture(rotating_table(64), "shared_small.png");
  const std::string large = write_picture(rotating_table(512), "shared_large.png");
  auto* merge = split_->merge_filter();
  // Both paths are set before any frame is drawn, so the size of the second, 512, already applies
  // when the small picture's turn comes.
  split_->set_property("res_path_tile1", small);
  split_->set_property("res_path_tile2", large);
  EXPECT_FLOAT_EQ(merge->lut_width(), 512.0f);
  draw(frame(96, 64));
  EXPECT_FALSE(merge->has_lut(0));
  EXPECT_TRUE(merge->has_lut(1));
  // With the order reversed the size ends at 64, which the larger picture can fill, so both tiles
  // get a table.
  split_->set_property("res_path_tile1", large);
  split_->set_property("res_path_tile2", small);
  EXPECT_FLOAT_EQ(merge->lut_width(), 64.0f);
  draw(frame(96, 64));
  EXPECT_TRUE(merge->has_lut(0));
  EXPECT_TRUE(merge->has_lut(1));
}

TEST_F(SplitFilterTest, TablesFollowTheDeviceGradeAndSurviveBadFiles) {
  drop_filter();
  // Set while no filter exists, so that the new one is created under the poor grade.
  ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_LUT_QUALITY, ae::GRADE_POOR);
  make_filter();
  EXPECT_EQ(split_->lut_level(), 2);
  split_->set_property("split_type", 3);
  const std::string dir = std::filesystem::temp_directory_path().string();
  const std::string base = "split_" + std::to_string(::getpid()) + "_grade";
  const std::string full = write_picture(rotating_table(512), base + ".png");
  auto* merge = split_->merge_filter();
  // Without a "_low" variant the given table is used.
  split_->set_property("res_path_tile1", full);
  EXPECT_FLOAT_EQ(merge->lut_width(), 512.0f);
  // The cube of the dimension equals the square of the width: 64³ = 512², and for the variant
  // below 16³ = 64².
  EXPECT_FLOAT_EQ(merge->dimension(), 64.0f);
  // With one, the variant (here 64 wide: tiles of 16) is.
  write_picture(rotating_table(64), base + "_low.png");
  // The variant must be on disk before this call, since the path is resolved and the size updated
  // while the property is being set.
  split_->set_property("res_path_tile2", full);
  EXPECT_FLOAT_EQ(merge->lut_width(), 64.0f);
  EXPECT_FLOAT_EQ(merge->dimension(), 16.0f);
  draw(frame(96, 64));
  EXPECT_TRUE(merge->has_lut(1));
  EXPECT_TRUE(merge->pending_path(1).empty());

  // A file that does not decode keeps the table and its geometry; its path
  // is dropped at the next frame.
  const std::string broken = dir + "/" + base + "_broken.png";
  {
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
    // This file is not made by write_picture(), so it has to be listed for deletion by hand.
    files_.push_back(broken);
  }
  split_->set_property("res_path_tile2", broken);
  EXPECT_EQ(merge->pending_path(1), broken);
  EXPECT_FLOAT_EQ(merge->dimension(), 16.0f);
  draw(frame(96, 64));
  EXPECT_TRUE(merge->has_lut(1));
  EXPECT_TRUE(merge->pending_path(1).empty());
  // Tiles past the ninth are no tiles.
  merge->set_lut_texture_at_index(full, 9);
  merge->set_tex_id_for_tile(9, 3);
  merge->set_lut_texture_at_index(full, -1);
}

}  // namespace
