/*
 * Renders pictures with known pixels through the readers and compares the delivered bytes with
 * references computed on the CPU. A texture goes into a source, the source updates its targets, a
 * reader packs the picture into its byte layout, and a callback copies the bytes out for the test.
 * All of this happens inside update_targets, so the results can be read right after it. The last
 * test runs a whole chain from camera planes to textures, a view and readers of eight layouts.
 * Ownership is by reference count, so sources must let go of their targets before the test drops
 * its own references.
 */
#include "areffect/render/output/pixel_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "areffect/render/base/context.h"
#include "areffect/render/filter/filter.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/output/target_view.h"
#include "areffect/render/source/source_camera.h"
#include "gl_test_context.h"

namespace {

using ae::PixelInfo;
using ae::TextureObject;

// Both sizes are even, as 4:2:0 chroma needs. The packed widths also come out whole: 16 pixels
// take 12 RGBA texels as RGB and 4 as luma.
constexpr int kW = 16;
constexpr int kH = 4;

struct Rgb {
  int r, g, b;
};

// Rows vary for the RGB layouts; the YUV frame is constant down each column,
// so the chroma rows' vertical sampling does not change its values.
Rgb pixel(int x, int y, bool columns_only) {
  const int yy = columns_only ? 0 : y;
  // Red and green stay within 0 to 255 without wrapping, and blue wraps. Pixel (3, 1) is red 48,
  // green 255 - 45 - 3 = 207 and blue 111 + 61 = 172.
  return {x * 16, 255 - x * 15 - yy * 3, (x * 37 + yy * 61) % 256};
}

// Keeps a copy of the last delivered frame and counts the deliveries. The bytes are copied inside
// the callback because the reader reuses its buffers for later frames.
struct Collect : ae::OnPixelReadFinishCallback {
  bool on_pixel_read_finish(PixelInfo* filled) override {
    bytes.assign(filled->get_frame_pixel(), filled->get_frame_pixel() + filled->buffer_size());
    stamp = filled->get_frame_time_stamp();
    user_value = filled->user_value;
    source_id = filled->source_id;
    ++frames;
    return true;
  }
  std::vector<unsigned char> bytes;
  int64_t stamp = 0;
  int user_value = 0;
  std::string source_id;
  int frames = 0;
};

class PixelReaderTest : public GLTest {
 protected:
  // The caller gets the texture with one reference and gives it back to the cache with
  // release(true).
  TextureObject* frame(bool columns_only) {
    auto a = TextureObject::_s_default_texture_attributes;
    TextureObject* t = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &a);
    std::vector<unsigned char> px;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const Rgb c = pixel(x, y, columns_only);
        px.insert(px.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                             static_cast<unsigned char>(c.b), 255});
      }
    }
    t->upload_pixels(px.data());
    return t;
  }
  // One frame through a reader built for `format`; its bytes.
  template <class Reader>
  std::vector<unsigned char> read(int format, bool columns_only, Collect* out = nullptr) {
    // Without a sink from the caller the frame lands in a local one, which lives until the bytes
    // have been copied into the return value.
    Collect local;
    Collect& sink = out ? *out : local;
    ae::PixelInfo::Attributes a(ae::NO_ROTATION, format, 1, 1.0f, 1.0f);
    auto* info = new PixelInfo(kW, kH, &a);
    info->source_id = "target";
    info->user_value = 5;
    auto* reader = new Reader(info, &sink);
    info->release(false);  // the read target holds it now
    ae::Source camera;
    camera.add_target(reader);
    TextureObject* t = frame(columns_only);
    camera.set_texture_object(t, ae::NO_ROTATION);
    // The source keeps its own reference, so this gives up the test's one while the texture stays
    // usable for the update.
    t->release(true);
    // The 99 is the frame time, which has to come back as the time stamp of the delivered buffer.
    camera.update_targets(99);
    // The source holds a reference to the reader, so it has to let go before the release below can
    // be the last one.
    camera.remove_all_targets();
    reader->release();
    return sink.bytes;
  }
};

TEST_F(PixelReaderTest, FourAndThreeChannelLayouts) {
  struct Case {
    int format;
    int bytes_per_pixel;
    int order[3];  // where r, g, b land within a pixel
  };
  // In format 1 the order {2, 1, 0} means that red is at byte 2 and blue at byte 0, so BGRA.
  // Formats 0, 2 and 8 are RGBA, BGR and RGB.
  const Case cases[] = {{0, 4, {0, 1, 2}}, {1, 4, {2, 1, 0}}, {2, 3, {2, 1, 0}}, {8, 3, {0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::vector<unsigned char> got =
        c.bytes_per_pixel == 4 ? read<ae::FourChannelPixelReader>(c.format, false)
                               : read<ae::ThreeChannelPixelReader>(c.format, false);
    ASSERT_EQ(got.size(), static_cast<size_t>(kW * kH * c.bytes_per_pixel));
    int worst = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const Rgb p = pixel(x, y, false);
        const unsigned char* at = &got[static_cast<size_t>((y * kW + x) * c.bytes_per_pixel)];
        // One largest error is kept for the whole picture, so a broken layout gives a single
        // failure instead of one for each pixel.
        worst = std::max({worst, std::abs(at[c.order[0]] - p.r), std::abs(at[c.order[1]] - p.g),
                          std::abs(at[c.order[2]] - p.b)});
        if (c.bytes_per_pixel == 4) EXPECT_EQ(at[3], 255);
      }
    }
    EXPECT_LE(worst, 1);
  }
}

// Video-range luma: black gives 0.0625, or 16 as a byte, and white gives 0.8589 + 0.0625 = 0.9214,
// or 235.
double luma(const Rgb& c) {
  return (0.2568 * c.r + 0.5041 * c.g + 0.0980 * c.b) / 255.0 + 0.0625;
}
// The three weights add up to zero, so any grey gives exactly the middle value 0.5. The same holds
// for chroma_v.
double chroma_u(const Rgb& c) {
  return (-0.1482 * c.r - 0.2910 * c.g + 0.4392 * c.b) / 255.0 + 0.5;
}
double chroma_v(const Rgb& c) {
  return (0.4392 * c.r - 0.3678 * c.g - 0.0714 * c.b) / 255.0 + 0.5;
}

TEST_F(PixelReaderTest, YuvLayoutsMatchTheirReferences) {
  for (int format = 3; format <= 6; ++format) {
    SCOPED_TRACE(format);
    const std::vector<unsigned char> got = read<ae::YUVPixelReader>(format, true);
    // A 16 x 4 frame gives 64 luma bytes and 32 chroma bytes, 96 in all.
    ASSERT_EQ(got.size(), static_cast<size_t>(kW * kH / 2 * 3));
    // The reference, written from the layouts: Y plane, then the chroma of
    // each horizontal pixel pair (the frame is constant down the columns).
    std::vector<double> want;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) want.push_back(luma(pixel(x, y, true)));
    }
    // Chroma of a pixel pair: the filter samples between the two.
    auto pair_exact = [](int p, bool v) {
      // Chroma is linear in the colour, so averaging two chroma values equals the chroma of the
      // colour sampled halfway between the pixels. Row 0 stands for every row of this frame.
      const Rgb a = pixel(2 * p, 0, true);
      const Rgb b = pixel(2 * p + 1, 0, true);
      return v ? (chroma_v(a) + chroma_v(b)) / 2 : (chroma_u(a) + chroma_u(b)) / 2;
    };
    if (format == 3 || format == 4) {
      for (int row = 0; row < kH / 2; ++row) {
        for (int p = 0; p < kW / 2; ++p) {
          // Interleaved layouts: format 3 puts U before V in each pair and format 4 puts V before
          // U.
          want.push_back(pair_exact(p, format == 4));
          want.push_back(pair_exact(p, format == 3));
        }
      }
    } else {
      const bool v_first = format == 6;
      for (int plane = 0; plane < 2; ++plane) {
        for (int row = 0; row < kH / 2; ++row) {
          // Planar layouts: for format 6 the first plane compares true with true and gives V, and
          // the second gives U. For format 5 the results are the other way round.
          for (int p = 0; p < kW / 2; ++p) want.push_back(pair_exact(p, (plane == 0) == v_first));
        }
      }
    }
    ASSERT_EQ(want.size(), got.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      // The references are fractions of 1, so they are scaled to bytes here. The allowance of 2
      // covers rounding in the shader and in the stored texels.
      worst = std::max(worst, std::abs(got[i] - static_cast<int>(std::lround(want[i] * 255))));
    }
    EXPECT_LE(worst, 2);
  }
}

// With rows that differ, each chroma row must come from its own two input
// rows (2r and 2r + 1, sampled between them), in the planar layouts as in the
// interleaved ones.
TEST_F(PixelReaderTest, ChromaRowsComeFromTheirOwnTwoRows) {
  for (int format = 3; format <= 6; ++format) {
    SCOPED_TRACE(format);
    // The false selects the frame whose rows differ: blue moves by 61 from row to row, so chroma
    // taken from the wrong rows misses the reference clearly.
    const std::vector<unsigned char> got = read<ae::YUVPixelReader>(format, false);
    ASSERT_EQ(got.size(), static_cast<size_t>(kW * kH / 2 * 3));
    // The mean chroma of the 2 x 2 block of pair p in chroma row r.
    auto block = [](int p, int r, bool v) {
      double sum = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          // Pair 1 in chroma row 1 covers columns 2 and 3 of rows 2 and 3.
          const Rgb c = pixel(2 * p + dx, 2 * r + dy, false);
          sum += v ? chroma_v(c) : chroma_u(c);
        }
      }
      return sum / 4;
    };
    std::vector<double> want;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) want.push_back(luma(pixel(x, y, false)));
    }
    if (format == 3 || format == 4) {
      for (int r = 0; r < kH / 2; ++r) {
        for (int p = 0; p < kW / 2; ++p) {
          // The same U and V order as in the test before, but with the chroma row as a second
          // coordinate.
          want.push_back(block(p, r, format == 4));
          want.push_back(block(p, r, format == 3));
        }
      }
    } else {
      const bool v_first = format == 6;
      for (int plane = 0; plane < 2; ++plane) {
        for (int r = 0; r < kH / 2; ++r) {
          for (int p = 0; p < kW / 2; ++p) want.push_back(block(p, r, (plane == 0) == v_first));
        }
      }
    }
    ASSERT_EQ(want.size(), got.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      worst = std::max(worst, std::abs(got[i] - static_cast<int>(std::lround(want[i] * 255))));
    }
    EXPECT_LE(worst, 2);
  }
}

TEST_F(PixelReaderTest, BuffersRotateAndCarryTheFrameRecord) {
  Collect sink;
  read<ae::FourChannelPixelReader>(0, false, &sink);
  EXPECT_EQ(sink.frames, 1);
  EXPECT_EQ(sink.stamp, 99);
  EXPECT_EQ(sink.user_value, 5);
  EXPECT_EQ(sink.source_id, "target");

  // A three-channel reader asked for RGBA builds no chain and delivers nothing.
  Collect none;
  // The callback is never reached, so the byte vector stays empty and the frame count stays 0.
  EXPECT_TRUE(read<ae::ThreeChannelPixelReader>(0, false, &none).empty());
  EXPECT_EQ(none.frames, 0);

  ae::PixelInfo::Attributes a(ae::NO_ROTATION, 0, 1, 1.0f, 1.0f);
  auto* info = new PixelInfo(kW, kH, &a);
  Collect ring;
  auto* target = new ae::PixelReadTarget(info, &ring, false);
  info->release(false);
  TextureObject* t = frame(false);
  PixelInfo* first = nullptr;
  for (int i = 0; i < 4; ++i) {
    // An input that is not marked as kept goes back after the update, so it has to be set again
    // for each frame.
    target->set_input_texture_object(t, ae::NO_ROTATION, 0);
    target->update(i);
    // Remembered after the first frame, to be compared with the buffer that the fourth one used.
    if (i == 0) first = target->buffer(target->read_index());
  }
  // The fourth frame went into the first one's buffer.
  EXPECT_EQ(target->buffer(target->read_index()), first);
  // The stamp is that of the last frame, which shows that the buffer was written again and not
  // merely selected.
  EXPECT_EQ(first->get_frame_time_stamp(), 3);
  EXPECT_TRUE(target->is_current_frame_consumed());
  target->release();
  t->release(true);
}

TEST_F(PixelReaderTest, ATextureLargerThanTheBufferIsNotReadIntoIt) {
  // 3 x 2 RGBA is 24 bytes; the 16 x 4 frame would be 256.
  ae::PixelInfo::Attributes a(ae::NO_ROTATION, 0, 1, 1.0f, 1.0f);
  auto* info = new PixelInfo(3, 2, &a);
  Collect sink;
  auto* target = new ae::PixelReadTarget(info, &sink, false);
  info->release(false);
  TextureObject* t = frame(false);
  target->set_input_texture_object(t, ae::NO_ROTATION, 0);
  target->update(7);
  // The frame is still handed on, with the buffer as it was.
  EXPECT_EQ(sink.frames, 1);
  EXPECT_EQ(sink.stamp, 7);
  // The buffer starts out as zeros. The frame has alpha 255 everywhere, so even a partial read of
  // it would show up here.
  EXPECT_EQ(sink.bytes, std::vector<unsigned char>(24, 0));
  target->release();
  t->release(true);
}

class UtilityFilterTest : public GLTest {};

TEST_F(UtilityFilterTest, PackingScalesAndAdjustments) {
  ae::ThreeChannelFilter* three = ae::ThreeChannelFilter::create(ae::THREE_CHANNEL_RGB);
  ASSERT_NE(three, nullptr);
  // Three bytes per pixel are packed into four-byte texels, so the output is three quarters as
  // wide: 16 pixels become 12 texels.
  EXPECT_FLOAT_EQ(three->scale_x(), 0.75f);
  // The filter applies its packing factor on top of the requested scale, which gives 2 * 0.75 =
  // 1.5.
  three->set_texture_scale(2, 1);
  EXPECT_FLOAT_EQ(three->scale_x(), 1.5f);
  ae::Rgb2YuvFilter* yuv = ae::Rgb2YuvFilter::create(0);
  // Four luma bytes fit in one texel, and chroma adds half as many rows again. A 16 x 4 frame
  // becomes 4 x 6 texels, which is 96 bytes.
  EXPECT_FLOAT_EQ(yuv->scale_x(), 0.25f);
  EXPECT_FLOAT_EQ(yuv->scale_y(), 1.5f);
  ae::FourChannelFilter* four = ae::FourChannelFilter::create(ae::FOUR_CHANNEL_BGRA);
  // A negative adjustment is raised to 0, the low end of the range given in the property's comment
  // below.
  four->set_property("red_adjustment", -1.0f);
  EXPECT_EQ(four->red_adjustment(), 0.0f);
  std::string comment;
  four->property_helper()->get_property_comment("red_adjustment", comment);
  EXPECT_EQ(comment,
            "[float] The red adjustment of the image.The range is from 0.0 up, with 1.0 as the "
            "default.");
  ae::Tex2DFilter* copy = ae::Tex2DFilter::create();
  ASSERT_NE(copy, nullptr);
  // A 2-D copy through the external-texture filter with the identity matrix.
  ae::OESFilter* oes = ae::OESFilter::create(1);
  ASSERT_NE(oes, nullptr);
  EXPECT_FALSE(oes->need_swap_width_height());
  // Written by columns: the first column (0, 1, 0, 0) sends x to y, a quarter turn, so the filter
  // has to report swapped sides.
  const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // x onto y
  oes->set_tex_matrix(turn);
  EXPECT_TRUE(oes->need_swap_width_height());
  for (ae::Filter* f : std::initializer_list<ae::Filter*>{three, yuv, four, copy, oes}) f->release();
}

class ChainTest : public GLTest {};

// The whole road by hand: an NV12 frame into the camera source, its YUV
// cache filter, a copy filter, a two-input filter with a kept second input,
// then a texture target, a view and readers of every layout side by side.
TEST_F(ChainTest, ACameraFrameReachesEveryOutput) {
  // Luma varies across and not down, chroma is flat: the output is constant
  // down each column, so every layout has an exact reference.
  std::vector<unsigned char> plane(kW * kH);
  for (int y = 0; y < kH; ++y) {
    // Luma runs from 40 at the left edge to 40 + 15 * 11 = 205 at the right.
    for (int x = 0; x < kW; ++x) plane[static_cast<size_t>(y * kW + x)] = static_cast<unsigned char>(40 + x * 11);
  }
  std::vector<unsigned char> chroma((kW / 2) * (kH / 2) * 2);
  // The bytes of a pair are U and then V, and the formulas further down use the same 110 and 150.
  for (size_t i = 0; i < chroma.size(); i += 2) chroma[i] = 110, chroma[i + 1] = 150;
  ae::SourceCamera* camera = ae::SourceCamera::create();
  ae::Filter* copy = ae::Tex2DFilter::create();
  ae::Filter* mix = ae::Filter::create_with_fragment_shader_string(
      "precision mediump float; varying highp vec2 v_tex_coord; varying highp vec2 v_tex_coord1;\n"
      "uniform sampler2D color_map; uniform sampler2D color_map1;\n"
      "void main() { gl_FragColor = vec4(texture2D(color_map, v_tex_coord).rgb * 0.75 +\n"
      "                                  texture2D(color_map1, v_tex_coord1).rgb * 0.25, 1.0); }\n",
      2);
  auto attrs = TextureObject::_s_default_texture_attributes;
  TextureObject* tint = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &attrs);
  std::vector<unsigned char> tint_px(kW * kH * 4);
  for (size_t i = 0; i < tint_px.size(); i += 4) tint_px[i] = 200, tint_px[i + 1] = 40, tint_px[i + 2] = 120, tint_px[i + 3] = 255;
  tint->upload_pixels(tint_px.data());
  // The tint is a kept input at index 1, so mix is ready as soon as the copy filter delivers its
  // picture at index 0, and it would stay for further frames.
  mix->set_input_texture_object(tint, true, ae::NO_ROTATION, 1);
  tint->release(true);
  TextureObject* out = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &attrs);
  auto* target = new ae::TargetTexture(ae::FILL_MODE_STRETCH, out);
  // The texture target now keeps this texture alive. It is read back further down, so target may
  // only be released after that.
  out->release(true);
  auto* view = new ae::TargetView(ae::FILL_MODE_FIT);
  // The same size as the 64 x 64 surface that the fixture creates.
  view->on_size_changed(64, 64);
  camera->add_target(copy);
  copy->add_target(mix);
  mix->add_target(target);
  mix->add_target(view);
  // The order matters: the first four entries are the packed RGB layouts and the last four the YUV
  // ones, and the checks below index the sinks by that split.
  const int formats[] = {0, 1, 2, 8, 3, 4, 5, 6};
  // Sized in full before the loop, because the readers keep pointers to the elements and a growing
  // vector would move them.
  std::vector<Collect> sinks(8);
  std::vector<ae::Target*> readers;
  for (int i = 0; i < 8; ++i) {
    ae::PixelInfo::Attributes a(ae::NO_ROTATION, formats[i], 1, 1.0f, 1.0f);
    auto* info = new PixelInfo(kW, kH, &a);
    ae::Target* r = nullptr;
    if (formats[i] <= 1) r = new ae::FourChannelPixelReader(info, &sinks[static_cast<size_t>(i)]);
    else if (formats[i] == 2 || formats[i] == 8) r = new ae::ThreeChannelPixelReader(info, &sinks[static_cast<size_t>(i)]);
    else r = new ae::YUVPixelReader(info, &sinks[static_cast<size_t>(i)]);
    info->release(false);
    mix->add_target(r);
    // The test's own reference, given back at the end after mix has detached the reader.
    readers.push_back(r);
  }
  camera->set_frame_data(plane.data(), chroma.data(), kW, kH, ae::NO_ROTATION);
  // Runs the whole chain before it returns, so the texture, the view and the eight sinks are
  // filled from here on.
  camera->update_targets(7);

  // The reference: the texture target's picture, read back.
  auto fa = ae::FramebufferObject::_s_default_framebuffer_attributes;
  auto* fb = ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
  // With the target's texture attached and the framebuffer active, glReadPixels reads that texture
  // and not the window surface.
  fb->bind_texture(out);
  fb->active();
  std::vector<unsigned char> ref(kW * kH * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, ref.data());
  fb->inactive();
  fb->release(true);
  // And from the formulas: the YUV cache filter's colour, mixed.
  for (int x = 0; x < kW; ++x) {
    // Video-range YUV to RGB. At x = 0 luma is 40, so y is 24 / 255 and red comes to about 0.25;
    // mixed with the tint it is 0.25 * 0.75 + 0.784 * 0.25 = 0.384, or 98 as a byte.
    const double y = plane[static_cast<size_t>(x)] / 255.0 - 16.0 / 255.0;
    const double u = 110 / 255.0 - 0.5, v = 150 / 255.0 - 0.5;
    const double rgb[3] = {1.164 * y + 1.596 * v, 1.164 * y - 0.392 * u - 0.813 * v, 1.164 * y + 2.017 * u};
    const double t[3] = {200 / 255.0, 40 / 255.0, 120 / 255.0};
    for (int c = 0; c < 3; ++c) {
      // The inner clamp stands for the texture between the two filters, which cannot hold values
      // above 1. It matters at x = 15, where red comes to about 1.004 before the mix.
      const double want = std::clamp(std::clamp(rgb[c], 0.0, 1.0) * 0.75 + t[c] * 0.25, 0.0, 1.0);
      // The allowance is wider than for the readers because rounding adds up over several passes.
      EXPECT_NEAR(ref[static_cast<size_t>(x * 4 + c)], want * 255, 3) << x << " " << c;
    }
  }
  auto ref_at = [&](int x, int y) -> Rgb {
    const unsigned char* p = &ref[static_cast<size_t>((y * kW + x) * 4)];
    return {p[0], p[1], p[2]};
  };
  // RGBA, BGRA, BGR, RGB against the reference.
  const int bpp[] = {4, 4, 3, 3};
  const int order[][3] = {{0, 1, 2}, {2, 1, 0}, {2, 1, 0}, {0, 1, 2}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(formats[i]);
    const std::vector<unsigned char>& got = sinks[static_cast<size_t>(i)].bytes;
    ASSERT_EQ(got.size(), static_cast<size_t>(kW * kH * bpp[i]));
    for (int p = 0; p < kW * kH; ++p) {
      // The index p counts pixels row by row, so p = 17 is column 1 of row 1.
      const Rgb want = ref_at(p % kW, p / kW);
      const unsigned char* at = &got[static_cast<size_t>(p * bpp[i])];
      // The readers took the same output of mix as the texture target, so just one step of
      // rounding is allowed.
      EXPECT_NEAR(at[order[i][0]], want.r, 1);
      EXPECT_NEAR(at[order[i][1]], want.g, 1);
      EXPECT_NEAR(at[order[i][2]], want.b, 1);
    }
  }
  // The four YUV layouts.
  for (int i = 4; i < 8; ++i) {
    const int format = formats[i];
    SCOPED_TRACE(format);
    const std::vector<unsigned char>& got = sinks[static_cast<size_t>(i)].bytes;
    ASSERT_EQ(got.size(), static_cast<size_t>(kW * kH / 2 * 3));
    std::vector<double> want;
    for (int p = 0; p < kW * kH; ++p) want.push_back(luma(ref_at(p % kW, p / kW)));
    auto pair = [&](int p, bool v) {
      // Row 0 is enough, since the picture is constant down each column.
      const Rgb a = ref_at(2 * p, 0), b = ref_at(2 * p + 1, 0);
      return v ? (chroma_v(a) + chroma_v(b)) / 2 : (chroma_u(a) + chroma_u(b)) / 2;
    };
    if (format <= 4) {
      for (int row = 0; row < kH / 2; ++row) {
        for (int p = 0; p < kW / 2; ++p) {
          want.push_back(pair(p, format == 4));
          want.push_back(pair(p, format == 3));
        }
      }
    } else {
      for (int plane = 0; plane < 2; ++plane) {
        for (int row = 0; row < kH / 2; ++row) {
          // The same plane rule as before: format 6 starts with V and format 5 with U.
          for (int p = 0; p < kW / 2; ++p) want.push_back(pair(p, (plane == 0) == (format == 6)));
        }
      }
    }
    int worst = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      worst = std::max(worst, std::abs(got[k] - static_cast<int>(std::lround(want[k] * 255))));
    }
    EXPECT_LE(worst, 2);
  }
  for (const Collect& c : sinks) EXPECT_EQ(c.stamp, 7);
  // The view drew the same picture, fitted, into the pbuffer.
  unsigned char centre[4];
  // Framebuffer 0 is the context's own surface, where the view drew.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The 16 x 4 picture fits 64 x 64 at four times its size, so it covers rows 24 to 39. The point
  // (63, 32) lies inside it, and 63 / 4 falls in the last column, 15.
  glReadPixels(63, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
  EXPECT_NEAR(centre[0], ref_at(kW - 1, 0).r, 2);

  // Sources hold references to their targets, so all three detach first; the releases below then
  // drop the test's own references.
  camera->remove_all_targets();
  copy->remove_all_targets();
  mix->remove_all_targets();
  for (ae::Target* r : readers) r->release();
  copy->release();
  mix->release();
  target->release();
  view->release();
  camera->release();
}

}  // namespace
