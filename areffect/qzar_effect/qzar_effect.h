#pragma once
// The C interface of the effect library (libqzar-effect), as the host loads
// it: one controller per process, made with a GL context and a frame size;
// models, algorithms and an effect package chosen through setters; camera
// frames pushed through qzar_process and handed back processed.
//
// Every function answers 0 for success and for a null controller handle,
// unless its comment says otherwise. Codes: -16 the render side produced no
// picture; -18 the face library is not usable (setters do nothing, frames
// come back as copies); -1, -2, -5, -12 model loading failures.
//
// The host calls the interface from one thread. qzar_create, qzar_process and
// qzar_destroy make the library's GL context current on that thread; every
// other call that reaches the engine uses the context that is current, so the
// host makes them on the same thread.

#include <stdint.h>

#include "areffect/qzar_effect/qzar_image.h"

#ifdef __cplusplus
extern "C" {
#endif

// The controller, opaque to the host.
typedef void* qzar_handle_t;

// Durations of the stages of the last processed frame, in milliseconds.
typedef struct qzar_time_cost_t {
  double pre_cost;           // making the working image
  double face_scale_cost;    // the small BGR copy for face tracking
  double face_detect_cost;   // the detector, when it ran this frame
  double face_track_cost;    // the landmark tracker
  double face_total_cost;    // detector + tracker when the face stage succeeded
  double img_scale_cost;     // the small BGR copy for segmentation
  double img_seg_cost;       // the segmentation library
  double algo_total_cost;    // all algorithms
  double render_cost;        // upload, render and read-back
  double after_cost;         // conversion back, caching and freeing
  double single_frame_cost;  // the whole processed frame
} qzar_time_cost_t;

// "0.1.0.2023.0619.195500".
const char* qzar_version(void);

// Makes the process's controller and stores it in *handle, unless *handle
// already holds one or a controller exists; then nothing is made and *handle
// is left as it is. `gl_context` is a velacord::platform::gl::GLContext that
// the host keeps alive until qzar_destroy, or null for one of the library's
// own. Always 0.
int32_t qzar_create(qzar_handle_t* handle, void* gl_context, int32_t width, int32_t height);
// Shuts the engine down, unloads the models and frees the controller, and
// forgets the process's controller, also for a null handle (a later
// qzar_create then makes a new one). A handle already destroyed frees
// nothing. 0.
int32_t qzar_destroy(qzar_handle_t handle);

// A new velacord::platform::gl::GLContext, current on the calling thread; the
// caller owns it. Null when none can be made.
void* qzar_create_opengl_context(void);
void qzar_clear_opengl_context(void);
void qzar_destory_opengl_context(void);

// Loads the model list of algorithm 1 (faces) or 16 (segmentation).
int32_t qzar_set_model(qzar_handle_t handle, qzar_algo_type_t algo, const char* list_path);
// The algorithm bits that run per frame. 0 or -18.
int32_t qzar_set_algo_on(qzar_handle_t handle, qzar_algo_type_t bits);
// One frame. On 0 *out is a new image in the input's format and size that the
// host frees with destroy_image_t; when it does not own its pixels they stay
// valid until the next qzar_process or qzar_destroy. An unsupported format
// code or an unusable record (null pixels, a negative size, an odd size for
// the YUV codes, a stride below one row) answers 0 with *out untouched and is
// not read. -16: nothing rendered, *out untouched. -18: *out is a copy.
int32_t qzar_process(qzar_handle_t handle, const qzar_image_t* input, qzar_image_t** out);
// Loads an effect package folder. 0 or -18.
int32_t qzar_set_case(qzar_handle_t handle, const char* folder);
// The blur of the segmentation background. Always 0.
int32_t qzar_set_seg_blur_value(qzar_handle_t handle, int32_t strength);
// A background picture for segmentation; one that does not load brings the
// blurred background back. 0 or -18.
int32_t qzar_set_seg_image_path(qzar_handle_t handle, const char* path);
// A property of a shared filter, by filter name. 0 or -18.
int32_t qzar_set_filter_kv_s(qzar_handle_t handle, const char* filter, const char* key,
                             const char* value);
int32_t qzar_set_filter_kv_i(qzar_handle_t handle, const char* filter, const char* key,
                             int32_t value);
int32_t qzar_set_filter_kv_f(qzar_handle_t handle, const char* filter, const char* key,
                             float value);
// Applies a package folder's "property_list.json" to the filters. 0 or -18.
int32_t qzar_set_filter_case_path(qzar_handle_t handle, const char* folder);
// "print_log" with "true" or "false" switches the per-frame cost line.
// Always 0.
int32_t qzar_set_debug_k_v(qzar_handle_t handle, const char* key, const char* value);
// The stage costs of the last processed frame; zeros for a null handle.
qzar_time_cost_t qzar_get_time_cost(qzar_handle_t handle);

// A new record (C allocator), null for null pixels, negative sizes or when
// memory runs out. With `copy` set the format's byte count is copied into a
// buffer the record owns.
qzar_image_t* create_image_t(int32_t format, uint8_t* data, uint8_t copy, int32_t width,
                             int32_t height, int32_t stride, double timestamp);
// Frees the record and, when it owns them, its pixels; null is ignored.
void destroy_image_t(qzar_image_t* image);

#ifdef __cplusplus
}

// Asks the face library again whether it is usable and keeps the answer:
// 0 usable, -18 not (also for a null handle).
int32_t qzar_varsok_status(qzar_handle_t handle);
// create_image_t with the format code last.
qzar_image_t* create_image_t_format(uint8_t* data, uint8_t copy, int32_t width, int32_t height,
                                    int32_t stride, double timestamp, int32_t format);

namespace qzar {

// Time of day in milliseconds.
double get_timestamp();
// The system clock in milliseconds.
double get_timestamp_milliseconds();
// "/".
const char* get_separator();
// 1 on the Intel CPU family, else 0.
int architecture_for_CPU();
// Logging and text conversions that this build keeps as no-ops: the
// conversions leave their output as it is and answer 0, except ansi2utf8 and
// utf82ansi, which answer -3.
void printfLog(const char* tag, const char* text);
int ansi2uni(const char* in, wchar_t* out, int out_length);
int uni2ansi(const wchar_t* in, char* out, int out_length);
int utf82uni(const char* in, wchar_t* out, int out_length);
int uni2utf8(const wchar_t* in, char* out, int out_length);
int ansi2utf8(const char* in, char* out, int out_length);
int utf82ansi(const char* in, char* out, int out_length);

}  // namespace qzar
#endif
