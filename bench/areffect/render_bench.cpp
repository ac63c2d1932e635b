// A 1080p RGBA frame through the copy filter and a four-channel reader,
// beside a bare glReadPixels of the same framebuffer, on the machine's GL
// (llvmpipe here). Run with EGL_PLATFORM=surfaceless on a headless machine.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "areffect/qzar_effect/effect_render_opengl.h"
#include "areffect/render/base/context.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/pixel_info.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/manager/filter_manager.h"
#include "areffect/render/output/pixel_reader.h"
#include "platform/gl/gl_context.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

// Holds the GL context and one uploaded frame for the benchmarks. The context must be current
// before the texture cache is used, since creating and filling a texture are GL work.
struct Gl {
  Gl() {
    ctx = velacord::platform::gl::GLContext::create({16, 16});
    ctx->make_current();
    ae::ContextDispatcher::get_instance();
    auto a = ae::TextureObject::_s_default_texture_attributes;
    frame = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &a);
    std::vector<unsigned char> px(static_cast<size_t>(kW) * kH * 4);
    // The cast keeps the low 8 bits, so the bytes run 0, 31, 62 and so on and wrap: index 9 gives
    // 279, stored as 23.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 31);
    frame->upload_pixels(px.data());
    frame->get_texture();
  }
  std::unique_ptr<velacord::platform::gl::GLContext> ctx;
  ae::TextureObject* frame = nullptr;
};

// Built on first use, by whichever benchmark runs first, and shared from then on. A benchmark with
// no use for the frame still has to call it before any GL call, to have a context.
Gl& gl() {
  static Gl g;
  return g;
}

struct Sink : ae::OnPixelReadFinishCallback {
  bool on_pixel_read_finish(ae::PixelInfo* filled) override {
    // Touching a byte of the result keeps the compiler from treating the read-back as unused.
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
  // The texture is set once, outside the timed loop, so the figure covers the copy and the
  // read-back but no upload.
  camera.set_texture_object(g.frame, ae::NO_ROTATION);
  for (auto _ : state) camera.update_targets(0);
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
  // The links are cut while both ends still exist; camera is a local and goes away when the
  // function returns.
  camera.remove_all_targets();
  copy->remove_all_targets();
  copy->release();
  reader->release();
}
BENCHMARK(BM_Tex2DFilterAndFourChannelReader)->Unit(benchmark::kMillisecond);

void BM_BareReadPixels(benchmark::State& state) {
  Gl& g = gl();
  auto fa = ae::FramebufferObject::_s_default_framebuffer_attributes;
  ae::FramebufferObject* fb =
      ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
  // The shared frame is attached to a framebuffer object because glReadPixels reads from a
  // framebuffer and not from a texture.
  fb->bind_texture(g.frame);
  fb->active();
  std::vector<unsigned char> out(static_cast<size_t>(kW) * kH * 4);
  for (auto _ : state) {
    // A row is 1920 * 4 = 7680 bytes, a multiple of the default pack alignment of 4, so no padding
    // is added and the buffer size is exact.
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
  // Deactivated before it is released, so that it does not stay the current framebuffer for the
  // next benchmark.
  fb->inactive();
  fb->release(true);
}
BENCHMARK(BM_BareReadPixels)->Unit(benchmark::kMillisecond);

// One frame as the effect API runs it: upload into the camera texture, the
// manager's render through one filter, a BGRA read-back.
void BM_ManagerFrameUploadRenderReadBgra(benchmark::State& state) {
  gl();
  std::vector<unsigned char> px(static_cast<size_t>(kW) * kH * 4, 90);
  GLuint camera = 0;
  glGenTextures(1, &camera);
  glBindTexture(GL_TEXTURE_2D, camera);
  // Storage is allocated once, without data; the loop then replaces just the contents, so
  // allocation is not timed.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps. This texture has none and would be incomplete
  // for sampling without this line.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  ae::FilterManager* fm = ae::FilterManager::get_instance();
  fm->create_input_source(ae::SOURCE_TYPE_CAMERA, ae::NO_ROTATION, 0);
  const std::string id = fm->create_filter("Tex2DFilter", "benchCopy", false);
  fm->connect_filter_to_camera(id);
  fm->connect_filter_to_output(id);
  Sink sink;
  ae::PixelInfo::Attributes a(ae::NO_ROTATION, 1, 1, 1.0f, 1.0f);
  // The reader is given the addresses of info and sink, both locals, so they must last until the
  // manager is released at the end.
  ae::PixelInfo info(kW, kH, &a);
  info.source_id = "target";
  fm->create_pixel_reader(&info, &sink);
  for (auto _ : state) {
    // The bind is repeated in each round because rendering may leave another texture bound, and
    // the upload goes to whichever one is bound.
    glBindTexture(GL_TEXTURE_2D, camera);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    fm->update_source_texture(camera, kW, kH, ae::NO_ROTATION);
    fm->render(-1);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
  // Releasing the manager ends this benchmark's set-up, so the next one builds its own source and
  // filter. The camera texture is deleted after that, when the manager no longer needs it.
  ae::FilterManager::release_instance();
  glDeleteTextures(1, &camera);
}
BENCHMARK(BM_ManagerFrameUploadRenderReadBgra)->Unit(benchmark::kMillisecond);

// The effect library's frame path: a BGRA frame uploaded, rendered through
// one filter into the output texture and read back through the pack buffers.
void BM_EffectRenderOpenglBgra(benchmark::State& state) {
  gl();
  ae::FilterManager* fm = ae::FilterManager::get_instance();
  fm->create_input_source(ae::SOURCE_TYPE_CAMERA, ae::NO_ROTATION, 0);
  const std::string id = fm->create_filter("Tex2DFilter", "benchFramePath", false);
  fm->connect_filter_to_camera(id);
  fm->connect_filter_to_output(id);
  auto ta = ae::TextureObject::_s_default_texture_attributes;
  ae::TextureObject* out = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &ta);
  const std::string target = fm->create_output_target(out, ae::NO_ROTATION, ae::FILL_MODE_STRETCH);
  fm->set_output_target_size_by_addr(target, kW, kH);
  // The output target has been created from the texture by now, so this function gives up its own
  // hold; out is not used again below.
  out->release(true);
  std::vector<unsigned char> px(static_cast<size_t>(kW) * kH * 4, 90);
  {
    // The inner block destroys the renderer before the manager is released. The renderer is made
    // outside the timed loop, so its construction is not counted.
    qzar::EffectRenderOpengl render(kW, kH);
    for (auto _ : state) benchmark::DoNotOptimize(render.update_render(px.data(), 3, kW, kH));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
  ae::FilterManager::release_instance();
}
BENCHMARK(BM_EffectRenderOpenglBgra)->Unit(benchmark::kMillisecond);

// The floor for the frames above: the same upload and a bare read.
void BM_BareUploadAndReadPixels(benchmark::State& state) {
  Gl& g = gl();
  std::vector<unsigned char> px(static_cast<size_t>(kW) * kH * 4, 90);
  std::vector<unsigned char> out(px.size());
  auto fa = ae::FramebufferObject::_s_default_framebuffer_attributes;
  ae::FramebufferObject* fb =
      ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
  fb->bind_texture(g.frame);
  fb->active();
  for (auto _ : state) {
    // The upload goes into the same texture that the framebuffer reads from, so each read has to
    // wait for the upload before it. It also overwrites the shared frame with the flat value 90,
    // for this and any later use.
    glBindTexture(GL_TEXTURE_2D, g.frame->get_texture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
  fb->inactive();
  fb->release(true);
}
BENCHMARK(BM_BareUploadAndReadPixels)->Unit(benchmark::kMillisecond);

}  // namespace
