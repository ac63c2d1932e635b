/*
 * Opens the face library at run time and forwards calls to it, so that a caller gets failing
 * statuses where the library or one of its entries is absent. The constructor opens the file and
 * looks up each entry by name into its own pointer; the wrappers, except the OpenCL check, then go
 * through one helper that calls the pointer or answers -1. Nothing is bound later, so an object
 * whose library did not open answers -1 for its whole life.
 */
#include "areffect/qzar_effect/ocu_func.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#ifndef QZAR_DEFAULT_FACE_LIBRARY
#define QZAR_DEFAULT_FACE_LIBRARY "libsovik_sdk.so"
#endif

namespace qzar {
namespace {

// dlsym answers null for a missing name, so one absent entry disables only its own wrapper. F
// comes from the member's declaration and the cast checks nothing: that declaration must match the
// library's real signature.
template <class F>
void bind(void* handle, const char* name, F*& entry) {
  entry = reinterpret_cast<F*>(dlsym(handle, name));
}

// An entry's own -1 looks the same to the caller as an unbound entry. In the unbound case the
// arguments are not used, so output parameters keep their old values.
template <class F, class... Args>
int call(F* entry, Args... args) {
  return entry != nullptr ? entry(args...) : -1;
}

}  // namespace

std::string OcuFunc::library_setting() {
  const char* setting = std::getenv("QZAR_FACE_LIBRARY");
  // A setting that is present but empty counts as unset and gives the default name.
  return setting != nullptr && *setting != '\0' ? setting : QZAR_DEFAULT_FACE_LIBRARY;
}

OcuFunc::OcuFunc() : OcuFunc(library_setting()) {}

OcuFunc::OcuFunc(const std::string& library) {
  // Kept loaded after the last close: the library registers its message
  // descriptors with the process's protocol-buffer runtime when it loads and
  // never takes them back, so loading it again after an unload (a controller
  // destroyed and created again) would abort the process.
  handle_ = dlopen(library.c_str(), RTLD_LAZY | RTLD_NODELETE);
  if (handle_ == nullptr) {
    // dlerror hands out its message once and may answer null, and printf must not get null for %s,
    // hence the stored pointer and the fallback text.
    const char* error = dlerror();
    std::printf("%s\n", error != nullptr ? error : "the face library does not open");
    return;
  }
  // Name and member must be paired by hand: a wrong pairing still compiles, because bind accepts a
  // pointer of whatever function type the member has.
  bind(handle_, "check_opencl_env", check_opencl_env_);
  bind(handle_, "face_create_instance", face_create_instance_);
  bind(handle_, "face_destroy_instance", face_destroy_instance_);
  bind(handle_, "face_create_img_instance", face_create_img_instance_);
  bind(handle_, "face_destroy_img_instance", face_destroy_img_instance_);
  bind(handle_, "face_manage_log", face_manage_log_);
  bind(handle_, "face_detect_get_default_conf", face_detect_get_default_conf_);
  bind(handle_, "face_load_detect", face_load_detect_);
  bind(handle_, "face_unload_detect", face_unload_detect_);
  bind(handle_, "face_detect", face_detect_);
  bind(handle_, "face_load_strategy_align", face_load_strategy_align_);
  bind(handle_, "face_unload_strategy_align", face_unload_strategy_align_);
  bind(handle_, "face_strategy_align", face_strategy_align_);
  bind(handle_, "segment_init", segment_init_);
  bind(handle_, "segment_uninit", segment_uninit_);
  bind(handle_, "segment_process", segment_process_);
}

OcuFunc::~OcuFunc() {
  // A failed open leaves no handle to close. After a successful one this only drops the reference;
  // RTLD_NODELETE keeps the code mapped.
  if (handle_ != nullptr) dlclose(handle_);
}

int OcuFunc::func_check_opencl_env() {
  // Does not use call(), which would return the entry's answer instead of the fixed 1.
  if (check_opencl_env_ == nullptr) return -1;
  // Only whether the entry exists matters; its answer does not.
  check_opencl_env_();
  return 1;
}

int OcuFunc::func_face_create_instance(QZFaceHandle* instance) {
  return call(face_create_instance_, instance);
}
int OcuFunc::func_face_destroy_instance(QZFaceHandle instance) {
  return call(face_destroy_instance_, instance);
}
// Height comes before width here, while func_seg_process takes width first; both are int, so
// swapped arguments compile unnoticed.
int OcuFunc::func_face_create_img_instance(int height, int width, QZFaceImageType type,
                                           const unsigned char* data,
                                           QZFaceImageInstance** out) {
  return call(face_create_img_instance_, height, width, type, data, out);
}
int OcuFunc::func_face_destroy_img_instance(QZFaceImageInstance* image) {
  return call(face_destroy_img_instance_, image);
}
int OcuFunc::func_face_manage_log(QZFaceLogType type, int status) {
  return call(face_manage_log_, type, status);
}
int OcuFunc::func_face_detect_get_default_conf(QZFaceDetectType type, QZFaceDetectConf* conf) {
  return call(face_detect_get_default_conf_, type, conf);
}
int OcuFunc::func_face_load_detect(QZFaceHandle instance, QZFaceDetectType type,
                                   int64_t model_len, const unsigned char* model,
                                   const QZFaceDetectConf* conf) {
  return call(face_load_detect_, instance, type, model_len, model, conf);
}
int OcuFunc::func_face_unload_detect(QZFaceHandle instance, QZFaceDetectType type) {
  return call(face_unload_detect_, instance, type);
}
int OcuFunc::func_face_detect(QZFaceHandle instance, const QZFaceImageInstance* image,
                              QZFaceDetectType type, QZFaceBBoxList** out) {
  return call(face_detect_, instance, image, type, out);
}
// Five pairs of length and bytes, in the order angle, eye, mouth, landmark, iris. The pairs share
// their types, so the compiler does not notice two of them exchanged.
int OcuFunc::func_face_load_strategy_align(QZFaceHandle instance, int64_t angle_size,
                                           const char* angle, int64_t eye_size, const char* eye,
                                           int64_t mouth_size, const char* mouth,
                                           int64_t landmark_size, const char* landmark,
                                           int64_t iris_size, const char* iris,
                                           const QZFaceStrategyAlignConf* conf) {
  return call(face_load_strategy_align_, instance, angle_size, angle, eye_size, eye, mouth_size,
              mouth, landmark_size, landmark, iris_size, iris, conf);
}
int OcuFunc::func_face_unload_strategy_align(QZFaceHandle instance) {
  return call(face_unload_strategy_align_, instance);
}
int OcuFunc::func_face_strategy_align(QZFaceHandle instance, const QZFaceImageInstance* image,
                                      const QZFaceBBoxList* boxes,
                                      const QZFaceLandmarkList* landmarks,
                                      QZFaceLandmarkList** out) {
  return call(face_strategy_align_, instance, image, boxes, landmarks, out);
}
// The segmentation entries take no instance handle, unlike the face entries, so nothing in their
// arguments tells one user from another.
int OcuFunc::func_seg_init(const char** model_paths, int model_count) {
  return call(segment_init_, model_paths, model_count);
}
int OcuFunc::func_seg_uninit() { return call(segment_uninit_); }
int OcuFunc::func_seg_process(const unsigned char* data, int width, int height, int format,
                              int rotation, unsigned char** mask, int* mask_width,
                              int* mask_height) {
  return call(segment_process_, data, width, height, format, rotation, mask, mask_width,
              mask_height);
}

}  // namespace qzar
