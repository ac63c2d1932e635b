/*
 * Runs a source, the copy filter and a capturing target as a chain on a GL context, and checks
 * that the captured picture is the input with its rows reversed. The input is painted on the CPU,
 * uploaded to a cached texture and pushed through by one update_targets call, after which the
 * capture's bytes are compared with a reference flipped on the CPU. The chain has to be linked
 * before the update, and the capture is read before the links are undone. A last step creates the
 * filter by its name and checks its type.
 */
#include "areffect/filters/oriimg_filter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "areffect/filters/tests/reference/sampling.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::TextureObject;
using ae_reference::Picture;

class OriimgTest : public GLTest {};

TEST_F(OriimgTest, CopiesTheInputUpsideDownAtItsSize) {
  ae::oriimg_filter* copy = ae::oriimg_filter::create();
  ASSERT_NE(copy, nullptr);
  auto* capture = new ae_test::Capture();
  ae::Source camera;
  camera.add_target(copy);
  copy->add_target(capture);
  Picture input;
  input.width = 1280;
  input.height = 720;
  input.rgba.resize(static_cast<size_t>(input.width * input.height * 4));
  for (int y = 0; y < input.height; ++y) {
    for (int x = 0; x < input.width; ++x) {
      unsigned char* o = &input.rgba[static_cast<size_t>((y * input.width + x) * 4)];
      o[0] = static_cast<unsigned char>(x % 256);
      o[1] = static_cast<unsigned char>(y % 256);
      // Blue is a checker of 16 × 9 cells, 80 cells each way. Row 719 - y lies in cell row 79 - y
      // / 9, so its parity is the opposite one: a copy that forgot to flip would be wrong in blue
      // at every pixel.
      o[2] = static_cast<unsigned char>((x / 16 + y / 9) % 2 * 255);
      o[3] = 255;
    }
  }
  auto attrs = TextureObject::_s_default_texture_attributes;
  TextureObject* image = ae::Context::get_instance()->texture_cache()->fetch_object(1280, 720, &attrs);
  image->upload_pixels(input.rgba.data());
  image->get_texture();
  // An earlier pass leaves culling on; the copy must still draw.
  glEnable(GL_CULL_FACE);
  camera.set_texture_object(image, ae::NO_ROTATION);
  camera.update_targets(1);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "the copy leaves the culling state as it found it";
  glDisable(GL_CULL_FACE);

  EXPECT_FLOAT_EQ(copy->texture_dim_width(), 1280.0f);
  EXPECT_FLOAT_EQ(copy->texture_dim_height(), 720.0f);
  ASSERT_EQ(capture->width, 1280);
  ASSERT_EQ(capture->height, 720);
  Picture drawn, reference = input;
  drawn.width = 1280, drawn.height = 720, drawn.rgba = capture->pixels;
  for (int y = 0; y < 720; ++y) {
    // Row 0 of the reference comes from input row 719, and row 719 from row 0.
    std::copy_n(&input.rgba[static_cast<size_t>((719 - y) * 1280 * 4)], 1280 * 4,
                &reference.rgba[static_cast<size_t>(y * 1280 * 4)]);
  }
  ae_reference::save_pictures("oriimg_upside_down", input, drawn, reference);
  const auto difference = ae_reference::compare(drawn, reference, 0);
  EXPECT_EQ(difference.over_tolerance, 0) << "worst " << difference.max_level;

  camera.remove_all_targets();
  camera.release_texture_object(true);
  copy->remove_all_targets();
  // The qualified name picks the release found through Source, with no virtual dispatch.
  copy->Source::release();
  capture->release();
  image->release(true);
  ae::Filter* by_name = ae::Filter::create("oriimg_filter");
  ASSERT_NE(by_name, nullptr);
  EXPECT_NE(dynamic_cast<ae::oriimg_filter*>(by_name), nullptr);
  by_name->Source::release();
}

}  // namespace
