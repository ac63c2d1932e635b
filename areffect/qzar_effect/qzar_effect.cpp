/*
 * Turns the C interface's calls into calls on the process's controller object. qzar_create makes
 * the controller, lists it as live and gives out its address as the opaque handle; later calls
 * that take a handle cast it back, answer a fixed value when it is null and otherwise forward,
 * with null texts read as empty. qzar_destroy frees a controller still on the live list and lets a
 * new one be made. Image records are made and freed without a controller.
 */
#include "areffect/qzar_effect/qzar_effect.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "areffect/qzar_effect/effect_controller.h"
#include "areffect/qzar_effect/effect_gl_context.h"
#include "areffect/qzar_effect/effect_platform.h"
#include "platform/gl/gl_context.h"

// Only the interface leaves the library; everything else stays hidden.
#define QZAR_EXPORT __attribute__((visibility("default")))

namespace {

using qzar::EffectController;

// The process's one controller.
EffectController* g_controller = nullptr;
// Every controller qzar_create made that qzar_destroy has not freed yet. A
// destroy with a null handle forgets the process's controller without
// freeing it, so its handle must still free it later; a handle destroyed
// once is not freed again.
std::set<EffectController*> g_live;

// Only a cast, with no lookup in g_live, so callers can test the result for null and nothing more;
// a non-null handle must belong to a live controller, except in qzar_destroy, which does the
// lookup.
EffectController* controller_of(qzar_handle_t handle) {
  return static_cast<EffectController*>(handle);
}

// Texts from the host; null reads as empty.
std::string text(const char* value) { return value != nullptr ? value : ""; }

}  // namespace

extern "C" {

// A string literal with static lifetime; the host must not free it.
QZAR_EXPORT const char* qzar_version(void) { return "0.1.0.2023.0619.195500"; }

QZAR_EXPORT int32_t qzar_create(qzar_handle_t* handle, void* gl_context, int32_t width,
                                int32_t height) {
  // *handle is read here, so the host must set it to null before the call. With a controller
  // already present, a second call with an empty handle answers 0 and leaves that handle null.
  if (handle == nullptr || *handle != nullptr || g_controller != nullptr) return 0;
  try {
    // The void pointer is cast straight back, so the host must have passed the address of a
    // GLContext itself.
    auto controller = std::make_unique<EffectController>(
        static_cast<velacord::platform::gl::GLContext*>(gl_context), width, height);
    // Listed while the unique_ptr still owns it: should the insertion throw, the controller is
    // freed and g_controller stays null. Ownership is given up only afterwards.
    g_live.insert(controller.get());
    g_controller = controller.release();
    *handle = g_controller;
  } catch (const std::exception& e) {
    // No controller: the handle stays empty, which is how the host tells.
    QZAR_ERROR_LINE(e.what());
  }
  return 0;
}

QZAR_EXPORT int32_t qzar_destroy(qzar_handle_t handle) {
  EffectController* c = controller_of(handle);
  // erase answers 1 for a live controller and 0 for null or one already gone, so two destroys of
  // the same handle delete once. After create gives A, destroy(null) and create gives B,
  // destroy(A) still finds A listed and frees it.
  if (g_live.erase(c) != 0) delete c;
  g_controller = nullptr;
  return 0;
}

QZAR_EXPORT void* qzar_create_opengl_context(void) {
  try {
    return qzar::EffectGLContext::create_opengl_context().release();
  } catch (const std::exception& e) {
    // An exception must not cross the C boundary, so it becomes a logged line and a null result.
    QZAR_ERROR_LINE(e.what());
    return nullptr;
  }
}

// This call and the next do nothing, so a context from qzar_create_opengl_context stays alive and
// stays with its owner.
QZAR_EXPORT void qzar_clear_opengl_context(void) {}

QZAR_EXPORT void qzar_destory_opengl_context(void) {}

QZAR_EXPORT int32_t qzar_set_model(qzar_handle_t handle, qzar_algo_type_t algo,
                                   const char* list_path) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->set_model(algo, text(list_path)) : 0;
}

QZAR_EXPORT int32_t qzar_set_algo_on(qzar_handle_t handle, qzar_algo_type_t bits) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->set_algo_on(bits) : 0;
}

// Only the handle is tested here; null input or out goes on to the controller as it is. Since 0
// can also come without a picture, as for a null handle, the host should start with *out null and
// test it afterwards.
QZAR_EXPORT int32_t qzar_process(qzar_handle_t handle, const qzar_image_t* input,
                                 qzar_image_t** out) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->process(input, out) : 0;
}

QZAR_EXPORT int32_t qzar_set_case(qzar_handle_t handle, const char* folder) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->set_case(text(folder)) : 0;
}

// The controller's own status is dropped, so the host cannot learn from the answer whether the
// value took effect.
QZAR_EXPORT int32_t qzar_set_seg_blur_value(qzar_handle_t handle, int32_t strength) {
  if (EffectController* c = controller_of(handle)) c->set_seg_blur_value(strength);
  return 0;
}

QZAR_EXPORT int32_t qzar_set_seg_image_path(qzar_handle_t handle, const char* path) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->set_seg_image_path(text(path)) : 0;
}

QZAR_EXPORT int32_t qzar_set_filter_kv_s(qzar_handle_t handle, const char* filter, const char* key,
                                         const char* value) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->set_filter_kv_s(text(filter), text(key), text(value)) : 0;
}

QZAR_EXPORT int32_t qzar_set_filter_kv_i(qzar_handle_t handle, const char* filter, const char* key,
                                         int32_t value) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->set_filter_kv_i(text(filter), text(key), value) : 0;
}

QZAR_EXPORT int32_t qzar_set_filter_kv_f(qzar_handle_t handle, const char* filter, const char* key,
                                         float value) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->set_filter_kv_f(text(filter), text(key), value) : 0;
}

QZAR_EXPORT int32_t qzar_set_filter_case_path(qzar_handle_t handle, const char* folder) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->set_filter_case_path(text(folder)) : 0;
}

QZAR_EXPORT int32_t qzar_set_debug_k_v(qzar_handle_t handle, const char* key, const char* value) {
  if (EffectController* c = controller_of(handle)) c->set_debug_k_v(text(key), text(value));
  return 0;
}

QZAR_EXPORT qzar_time_cost_t qzar_get_time_cost(qzar_handle_t handle) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->get_time_cost() : qzar_time_cost_t{};
}

QZAR_EXPORT qzar_image_t* create_image_t(int32_t format, uint8_t* data, uint8_t copy, int32_t width,
                                         int32_t height, int32_t stride, double timestamp) {
  // Tested before the choice below, so null pixels give null with copying and without.
  if (data == nullptr) return nullptr;
  if (copy != 0) {
    // A temporary record that only describes the caller's pixels for the copy; the timestamp
    // travels as a separate argument, so the field here stays 0.
    qzar_image_t source{};
    source.format = format;
    source.data = data;
    source.width = width;
    source.height = height;
    source.stride = stride;
    return qzar::copy_image(&source, timestamp);
  }
  // Without copying, the record points at the caller's pixels, which must outlive it.
  return qzar::new_view_image(format, data, width, height, stride, timestamp);
}

QZAR_EXPORT void destroy_image_t(qzar_image_t* image) { qzar::free_image(image); }

}  // extern "C"

// Defined outside the extern "C" block, like create_image_t_format below, so its exported name is
// the C++ one and encodes the parameter types: changing them changes the symbol that hosts look
// up.
QZAR_EXPORT int32_t qzar_varsok_status(qzar_handle_t handle) {
  EffectController* c = controller_of(handle);
  return c != nullptr ? c->varsok_status() : -18;
}

QZAR_EXPORT qzar_image_t* create_image_t_format(uint8_t* data, uint8_t copy, int32_t width,
                                                int32_t height, int32_t stride, double timestamp,
                                                int32_t format) {
  return create_image_t(format, data, copy, width, height, stride, timestamp);
}

namespace qzar {

// The parameters of these stubs are unnamed because none is read. A conversion's 0 therefore does
// not mean that the output was written.
QZAR_EXPORT void printfLog(const char*, const char*) {}
QZAR_EXPORT int ansi2uni(const char*, wchar_t*, int) { return 0; }
QZAR_EXPORT int uni2ansi(const wchar_t*, char*, int) { return 0; }
QZAR_EXPORT int utf82uni(const char*, wchar_t*, int) { return 0; }
QZAR_EXPORT int uni2utf8(const wchar_t*, char*, int) { return 0; }
QZAR_EXPORT int ansi2utf8(const char*, char*, int) { return -3; }
QZAR_EXPORT int utf82ansi(const char*, char*, int) { return -3; }

}  // namespace qzar
