// The effect filters on a 1080p frame on the machine's GL (llvmpipe here),
// each beside its CPU reference on the same frame. A GL iteration ends with
// glFinish, so it counts the whole frame's work. Run with
// EGL_PLATFORM=surfaceless on a headless machine.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "areffect/filters/gaussian_blur_filter.h"
#include "areffect/filters/lut_filter.h"
#include "areffect/filters/tests/reference/blur_reference.h"
#include "areffect/filters/tests/reference/lut_reference.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/node/node.h"
#include "platform/gl/gl_context.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr int kBlurRadius = 40;
constexpr float kBlurSigma = 20.0f;

// A frame with gradients and edges, so neither the blur nor the table has
// flat work.
ae_reference::Picture frame_picture() {
  ae_reference::Picture p;
  p.width = kW;
  p.height = kH;
  p.rgba.resize(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      unsigned char* o = &p.rgba[(static_cast<size_t>(y) * kW + x) * 4];
      o[0] = static_cast<unsigned char>(x * 255 / (kW - 1));
      o[1] = static_cast<unsigned char>(y * 255 / (kH - 1));
      o[2] = static_cast<unsigned char>((x / 24 + y / 24) % 2 ? 210 : 30);
      o[3] = 255;
    }
  }
  return p;
}

ae_reference::Picture rotating_table() {
  return ae_reference::make_lut_table(512, [](int r, int g, int b) { return std::array<int, 3>{g, b, r}; });
}

struct Frame {
  Frame() : picture(frame_picture()), table(rotating_table()) {
    ctx = velacord::platform::gl::GLContext::create({16, 16});
    ctx->make_current();
    ae::ContextDispatcher::get_instance();
    auto a = ae::TextureObject::_s_default_texture_attributes;
    texture = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &a);
    texture->upload_pixels(picture.rgba.data());
    texture->get_texture();
  }
  ae_reference::Picture picture;
  ae_reference::Picture table;
  std::unique_ptr<velacord::platform::gl::GLContext> ctx;
  ae::TextureObject* texture = nullptr;
};

Frame& frame() {
  static Frame f;
  return f;
}

// The end of the chain: waits for the GPU to finish the frame.
struct Finish : ae::Target {
  Finish() : Target(1) {}
  void update(int64_t time) override {
    glFinish();
    Target::update(time);
  }
};

// Runs `filter` on the frame every iteration; takes the filter's reference.
void run_filter(benchmark::State& state, ae::Filter* filter) {
  Frame& f = frame();
  if (filter == nullptr) {
    state.SkipWithError("the filter could not be made");
    return;
  }
  auto* finish = new Finish();
  ae::Source camera;
  camera.add_target(filter);
  filter->add_target(finish);
  int64_t time = 0;
  for (auto _ : state) {
    camera.release_texture_object(true);
    camera.set_texture_object(f.texture, ae::NO_ROTATION);
    camera.update_targets(++time);
  }
  state.SetItemsProcessed(state.iterations());
  camera.remove_all_targets();
  camera.release_texture_object(true);
  filter->remove_all_targets();
  filter->Source::release();
  finish->release();
}

void BM_GaussianBlurFilterRadius40(benchmark::State& state) {
  frame();
  run_filter(state, ae::GaussianBlurFilter::create(kBlurRadius, kBlurSigma));
}
BENCHMARK(BM_GaussianBlurFilterRadius40)->Unit(benchmark::kMillisecond);

void BM_GaussianBlurRadius40CpuReference(benchmark::State& state) {
  const ae_reference::Picture& p = frame().picture;
  for (auto _ : state) benchmark::DoNotOptimize(ae_reference::gaussian_blur(p, kBlurRadius, kBlurSigma));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GaussianBlurRadius40CpuReference)->Unit(benchmark::kMillisecond);

void BM_LUTFilter(benchmark::State& state) {
  Frame& f = frame();
  ae::LUTFilter* lut = ae::LUTFilter::create();
  if (lut != nullptr) {
    lut->set_property("texture_width", 512.0f);
    lut->set_property("texture_height", 512.0f);
    lut->set_property("texture_byte_array", const_cast<unsigned char*>(f.table.rgba.data()));
    lut->set_property("global_intensity", 1.0f);
  }
  run_filter(state, lut);
}
BENCHMARK(BM_LUTFilter)->Unit(benchmark::kMillisecond);

void BM_LUTCpuReference(benchmark::State& state) {
  const Frame& f = frame();
  for (auto _ : state) benchmark::DoNotOptimize(ae_reference::lut_reference(f.picture, f.table, 1.0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LUTCpuReference)->Unit(benchmark::kMillisecond);

}  // namespace

// Skin smoothing in its high-pass kind, with a face in the landmark store so
// the face mask stage draws its mesh.
#include <cmath>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/filters/skin_filter.h"
#include "areffect/filters/tests/reference/face_fixture.h"
#include "areffect/filters/tests/reference/skin_reference.h"
#include "areffect/render/filter/utility_filters.h"

namespace {

// The downscaled copy the filter settles on for a 1920-wide frame: its
// factor grows from 6 to 16 after the first frame, keeping 120 pixels across.
constexpr int kSkinCopyW = 120;
constexpr int kSkinCopyH = 68;

void feed_bench_face() {
  ae_reference::FaceBox box;
  box.cx = kW / 2.0, box.cy = kH / 2.0, box.size = 630;
  ae_reference::feed_store({ae_reference::face_landmarks(box)}, kW, kH);
}

void BM_SkinFilter(benchmark::State& state) {
  frame();
  feed_bench_face();
  ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_SKIN_TYPE, ae::SKIN_TYPE_HIGHPASS);
  ae::SkinFilter* skin = ae::SkinFilter::create();
  if (skin != nullptr) {
    skin->set_property("intensity_smooth", 1.0f);
    skin->set_property("intensity_white", 0.5f);
    skin->set_property("intensity_sharpness", 0.5f);
    skin->Source::retain();
  }
  run_filter(state, skin);
  if (skin != nullptr) {
    // The reference row blurs a copy of the same size.
    const double scale = skin->downscale_stage()->scale_x();
    if (std::lround(kW * scale) != kSkinCopyW || std::lround(kH * scale) != kSkinCopyH) {
      state.SkipWithError("the downscaled copy is not the reference's size");
    }
    skin->Source::release();
  }
  ae_reference::clear_store();
}
BENCHMARK(BM_SkinFilter)->Unit(benchmark::kMillisecond);

void BM_SkinFilterCpuReference(benchmark::State& state) {
  const ae_reference::Picture& p = frame().picture;
  ae_reference::SkinSettings s;
  s.skin_type = ae::SKIN_TYPE_HIGHPASS;
  s.small_width = kSkinCopyW, s.small_height = kSkinCopyH;
  s.smooth = 0.7, s.whiten = 0.5, s.sharpness = 0.5;
  for (auto _ : state) benchmark::DoNotOptimize(ae_reference::skin_reference(p, s));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkinFilterCpuReference)->Unit(benchmark::kMillisecond);

}  // namespace
