#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "areffect/render/base/object_cacher.h"

// The process-wide rendering context: the four object caches, the record of
// the active shader program, and the place render jobs run through. Jobs run
// at once on the calling thread, which must have the GL context current;
// the context's named queue stays idle.
namespace ae {

class TextureObject;
class FramebufferObject;
class RenderbufferObject;
class PixelInfo;
class GLProgram;
class dispatch_queue;


class Context {
 public:
  using TextureCache = ObjectCacher<TextureObject, Cacheable::Attributes>;
  using FramebufferCache = ObjectCacher<FramebufferObject, Cacheable::Attributes>;
  using RenderbufferCache = ObjectCacher<RenderbufferObject, Cacheable::Attributes>;
  using PixelInfoCache = ObjectCacher<PixelInfo, Cacheable::Attributes>;

  static Context* get_instance();
  static void release_instance();
  static void destroy() {}

  Context();
  // Flushes and ends its queue, then frees the idle objects of its caches.
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Creates the four empty caches.
  void setup(void* unused);
  // A new context with its own caches; the caller owns it.
  Context* share_context();
  // Switches only when p is another object than the recorded one.
  void set_active_shader_program(GLProgram* p);
  GLProgram* active_program() const { return active_program_; }
  // Forgets the record, so the next program made active is switched to.
  void clear_active_program() { active_program_ = nullptr; }

  // Run the job now; an empty job throws std::bad_function_call.
  void run_sync(const std::function<void()>& job) { job(); }
  void run_async(const std::function<void()>& job) { job(); }
  // Empties the framebuffer, texture, renderbuffer and pixel-info caches.
  void purge();

  FramebufferCache* framebuffer_cache() const { return framebuffer_cache_.get(); }
  TextureCache* texture_cache() const { return texture_cache_.get(); }
  RenderbufferCache* renderbuffer_cache() const { return renderbuffer_cache_.get(); }
  PixelInfoCache* pixel_info_cache() const { return pixel_info_cache_.get(); }

 private:
  std::unique_ptr<FramebufferCache> framebuffer_cache_;
  std::unique_ptr<TextureCache> texture_cache_;
  std::unique_ptr<RenderbufferCache> renderbuffer_cache_;
  std::unique_ptr<PixelInfoCache> pixel_info_cache_;
  GLProgram* active_program_ = nullptr;
  std::unique_ptr<dispatch_queue> job_queue_;
};

// Counts one reference of a cached kind down and, at 0, files the object in
// the process-wide context's cache of its kind; before the caches exist
// there is nowhere to file it and it is deleted.
template <class T, class Cache>
void release_to_cache(T* object, Cache* (Context::*cache)() const) {
  if (object->drop_reference() != 0) return;
  Cache* c = (Context::get_instance()->*cache)();
  if (c == nullptr) {
    delete object;
    return;
  }
  c->return_object(object);
}

enum ContextType : int { CONTEXT_MAIN = 0, CONTEXT_SHARED = 1 };

using Block = std::function<void()>;

class ContextDispatcher {
 public:
  static ContextDispatcher* get_instance();
  static void release_instance();
  // Runs an empty job on the main, then on the shared context.
  static void flush_instance();

  ContextDispatcher();
  ~ContextDispatcher();  // forgets the main context, destroys the shared one

  // Type 1 runs on the shared context (nothing without one); any other on
  // the main context.
  void run_sync(const std::function<void()>& job, int type);
  void run_async(const std::function<void()>& job, const Block& done, int type, bool unused);
  void cancel_all_operation() {}

  Context* main_context() const { return main_context_; }
  Context* shared_context() const { return shared_context_.get(); }

 private:
  Context* main_context_ = nullptr;
  std::unique_ptr<Context> shared_context_;
};

}  // namespace ae
