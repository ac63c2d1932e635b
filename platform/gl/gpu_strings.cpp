/*
 * Answers with the GPU's strings from a process-wide override or, without one, from the driver.
 * The mutex guards only the override; it is released before GL is asked about the calling thread's
 * context.
 */
#include "platform/gl/gpu_strings.h"

#include <GL/gl.h>

#include <mutex>

#include "platform/gl/gl_context.h"

namespace velacord::platform::gl {
namespace {

std::mutex g_override_lock;
std::optional<GpuStrings> g_override;

// Copies the driver's text, so the result doesn't depend on the context's lifetime.
std::optional<std::string> gl_string(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  if (s == nullptr) return std::nullopt;
  return std::string(s);
}

}  // namespace

GpuStrings gpu_strings() {
  {
    std::lock_guard<std::mutex> lock(g_override_lock);
    // An override wins as a whole: a string it leaves absent is not filled in from the driver.
    if (g_override) return *g_override;
  }
  // Asking GL without a current context is undefined; answer "none" instead.
  if (GLContext::current() == nullptr) return {};
  return {gl_string(GL_VENDOR), gl_string(GL_RENDERER)};
}

void set_gpu_strings_override(const GpuStrings& strings) {
  std::lock_guard<std::mutex> lock(g_override_lock);
  g_override = strings;
}

void clear_gpu_strings_override() {
  std::lock_guard<std::mutex> lock(g_override_lock);
  g_override.reset();
}

}  // namespace velacord::platform::gl
