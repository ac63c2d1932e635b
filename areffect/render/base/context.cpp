#include "areffect/render/base/context.h"

#include <atomic>
#include <new>

#include "areffect/render/base/dispatch_queue.h"
#include "areffect/render/base/str_format.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/pixel_info.h"
#include "areffect/render/gl/renderbuffer_object.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {
namespace {

std::mutex g_context_mutex;
std::atomic<Context*> g_context{nullptr};
std::mutex g_dispatcher_mutex;
std::atomic<ContextDispatcher*> g_dispatcher{nullptr};

}  // namespace

Context* Context::get_instance() {
  Context* c = g_context.load(std::memory_order_acquire);
  if (c != nullptr) return c;
  std::lock_guard<std::mutex> lock(g_context_mutex);
  c = g_context.load(std::memory_order_relaxed);
  if (c == nullptr) {
    c = new (std::nothrow) Context();
    g_context.store(c, std::memory_order_release);
  }
  return c;
}

void Context::release_instance() {
  std::lock_guard<std::mutex> lock(g_context_mutex);
  delete g_context.exchange(nullptr);
}

Context::Context()
    : job_queue_(std::make_unique<dispatch_queue>(str_format("ART.GLQueue-%p", this))) {}

Context::~Context() {
  job_queue_->dispatch_flush();
  // The caches go with the context and free their idle objects; their GL
  // names are deleted in whatever context is current (none: no GL call).
}

void Context::setup(void*) {
  framebuffer_cache_ = std::make_unique<FramebufferCache>();
  texture_cache_ = std::make_unique<TextureCache>();
  renderbuffer_cache_ = std::make_unique<RenderbufferCache>();
  pixel_info_cache_ = std::make_unique<PixelInfoCache>();
}

Context* Context::share_context() {
  auto* c = new Context();
  c->setup(nullptr);
  return c;
}

void Context::set_active_shader_program(GLProgram* p) {
  if (p == active_program_) return;
  active_program_ = p;
  if (p != nullptr) p->use();
}

void Context::purge() {
  if (framebuffer_cache_) framebuffer_cache_->purge_cache();
  if (texture_cache_) texture_cache_->purge_cache();
  if (renderbuffer_cache_) renderbuffer_cache_->purge_cache();
  if (pixel_info_cache_) pixel_info_cache_->purge_cache();
}

ContextDispatcher* ContextDispatcher::get_instance() {
  ContextDispatcher* d = g_dispatcher.load(std::memory_order_acquire);
  if (d != nullptr) return d;
  std::lock_guard<std::mutex> lock(g_dispatcher_mutex);
  d = g_dispatcher.load(std::memory_order_relaxed);
  if (d == nullptr) {
    d = new (std::nothrow) ContextDispatcher();
    g_dispatcher.store(d, std::memory_order_release);
  }
  return d;
}

void ContextDispatcher::release_instance() {
  std::lock_guard<std::mutex> lock(g_dispatcher_mutex);
  delete g_dispatcher.exchange(nullptr);
}

void ContextDispatcher::flush_instance() {
  ContextDispatcher* d = g_dispatcher.load();
  if (d == nullptr) return;
  d->run_sync([] {}, CONTEXT_MAIN);
  d->run_sync([] {}, CONTEXT_SHARED);
}

ContextDispatcher::ContextDispatcher() : main_context_(Context::get_instance()) {
  main_context_->setup(nullptr);
  shared_context_.reset(main_context_->share_context());
}

ContextDispatcher::~ContextDispatcher() = default;

void ContextDispatcher::run_sync(const std::function<void()>& job, int type) {
  std::function<void()> copy = job;
  if (type == CONTEXT_SHARED) {
    if (shared_context_) shared_context_->run_sync(copy);
    return;
  }
  main_context_->run_sync(copy);
}

void ContextDispatcher::run_async(const std::function<void()>& job, const Block& done, int type,
                                  bool) {
  if (type == CONTEXT_SHARED && !shared_context_) return;
  run_sync(job, type);
  done();
}

}  // namespace ae
