// A 1080p RGBA frame through the copy filter and a four-channel reader,
// beside a bare glReadPixels of the same framebuffer, on the machine's GL
// (llvmpipe here). Run with EGL_PLATFORM=surfaceless on a headless machine.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "areffect/render/base/context.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/pixel_info.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/output/pixel_reader.h"
#include "platform/gl/gl_context.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

struct Gl {
  Gl() {
    ctx = velacord::platform::gl::GLContext::create({16, 16});
    ctx->make_current();
    ae::ContextDispatcher::get_instance();
    auto a = ae::TextureObject::_s_default_texture_attributes;
    frame = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &a);
    std::vector<unsigned char> px(static_cast<size_t>(kW) * kH * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 31);
    frame->upload_pixels(px.data());
    frame->get_texture();
  }
  std::unique_ptr<velacord::platform::gl::GLContext> ctx;
  ae::TextureObject* frame = nullptr;
};

Gl& gl() {
  static Gl g;
  return g;
}

struct Sink : ae::OnPixelReadFinishCallback {
  bool on_pixel_read_finish(ae::PixelInfo* filled) override {
    benchmark::DoNotOptimize(filled->get_frame_pixel()[0]);
    return true;
  }
};

void BM_Tex2DFilterAndFourChannelReader(benchmark::State& state) {
  Gl& g = gl();
  Sink sink;
  ae::PixelInfo::Attributes a(ae::NO_ROTATION, 0, 1, 1.0f, 1.0f);
  auto* info = new ae::PixelInfo(kW, kH, &a);
  auto* reader = new ae::FourChannelPixelReader(info, &sink);
  info->release(false);
  ae::Tex2DFilter* copy = ae::Tex2DFilter::create();
  ae::Source camera;
  camera.add_target(copy);
  copy->add_target(reader);
  camera.set_texture_object(g.frame, ae::NO_ROTATION);
  for (auto _ : state) camera.update_targets(0);
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
  camera.remove_all_targets();
  copy->remove_all_targets();
  copy->release();
  reader->release();
}
BENCHMARK(BM_Tex2DFilterAndFourChannelReader)->Unit(benchmark::kMillisecond);

void BM_BareReadPixels(benchmark::State& state) {
  Gl& g = gl();
  auto fa = ae::FramebufferObject::_s_default_framebuffer_attributes;
  ae::FramebufferObject* fb = ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
  fb->bind_texture(g.frame);
  fb->active();
  std::vector<unsigned char> out(static_cast<size_t>(kW) * kH * 4);
  for (auto _ : state) {
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
  fb->inactive();
  fb->release(true);
}
BENCHMARK(BM_BareReadPixels)->Unit(benchmark::kMillisecond);

}  // namespace
