#pragma once
// The binding of the face library. The effect library does not link it: it
// opens the library by file name at run time and looks up sixteen of its C
// entries, so that it still starts, without face tracking and segmentation,
// when the library is absent. Each wrapper passes its arguments on and
// returns the entry's status, or -1 when the entry is not bound.
//
// The file name is the setting QZAR_FACE_LIBRARY; by default the file the
// build gives the face library (found through the loader's search path).

#include <string>

#include "vision/qzface.h"

namespace qzar {

class OcuFunc {
 public:
  // Binds the library the setting names.
  OcuFunc();
  explicit OcuFunc(const std::string& library);
  ~OcuFunc();
  OcuFunc(const OcuFunc&) = delete;
  OcuFunc& operator=(const OcuFunc&) = delete;

  // The library file the setting names.
  static std::string library_setting();

  bool opened() const { return handle_ != nullptr; }

  // 1 when "check_opencl_env" is bound, whatever it answers; -1 otherwise.
  int func_check_opencl_env();
  int func_face_create_instance(QZFaceHandle* instance);
  int func_face_destroy_instance(QZFaceHandle instance);
  int func_face_create_img_instance(int height, int width, QZFaceImageType type,
                                    const unsigned char* data, QZFaceImageInstance** out);
  int func_face_destroy_img_instance(QZFaceImageInstance* image);
  int func_face_manage_log(QZFaceLogType type, int status);
  int func_face_detect_get_default_conf(QZFaceDetectType type, QZFaceDetectConf* conf);
  int func_face_load_detect(QZFaceHandle instance, QZFaceDetectType type, int64_t model_len,
                            const unsigned char* model, const QZFaceDetectConf* conf);
  int func_face_unload_detect(QZFaceHandle instance, QZFaceDetectType type);
  int func_face_detect(QZFaceHandle instance, const QZFaceImageInstance* image,
                       QZFaceDetectType type, QZFaceBBoxList** out);
  int func_face_load_strategy_align(QZFaceHandle instance, int64_t angle_size,
                                    const char* angle, int64_t eye_size, const char* eye,
                                    int64_t mouth_size, const char* mouth, int64_t landmark_size,
                                    const char* landmark, int64_t iris_size, const char* iris,
                                    const QZFaceStrategyAlignConf* conf);
  int func_face_unload_strategy_align(QZFaceHandle instance);
  int func_face_strategy_align(QZFaceHandle instance, const QZFaceImageInstance* image,
                               const QZFaceBBoxList* boxes, const QZFaceLandmarkList* landmarks,
                               QZFaceLandmarkList** out);
  int func_seg_init(const char** model_paths, int model_count);
  int func_seg_uninit();
  int func_seg_process(const unsigned char* data, int width, int height, int format,
                       int rotation, unsigned char** mask, int* mask_width, int* mask_height);

 private:
  void* handle_ = nullptr;
  int (*check_opencl_env_)() = nullptr;
  int (*face_create_instance_)(QZFaceHandle*) = nullptr;
  int (*face_destroy_instance_)(QZFaceHandle) = nullptr;
  int (*face_create_img_instance_)(int, int, QZFaceImageType, const unsigned char*,
                                   QZFaceImageInstance**) = nullptr;
  int (*face_destroy_img_instance_)(QZFaceImageInstance*) = nullptr;
  int (*face_manage_log_)(QZFaceLogType, int) = nullptr;
  int (*face_detect_get_default_conf_)(QZFaceDetectType, QZFaceDetectConf*) = nullptr;
  int (*face_load_detect_)(QZFaceHandle, QZFaceDetectType, int64_t, const unsigned char*,
                           const QZFaceDetectConf*) = nullptr;
  int (*face_unload_detect_)(QZFaceHandle, QZFaceDetectType) = nullptr;
  int (*face_detect_)(QZFaceHandle, const QZFaceImageInstance*, QZFaceDetectType,
                      QZFaceBBoxList**) = nullptr;
  int (*face_load_strategy_align_)(QZFaceHandle, int64_t, const char*, int64_t, const char*,
                                   int64_t, const char*, int64_t, const char*, int64_t,
                                   const char*, const QZFaceStrategyAlignConf*) = nullptr;
  int (*face_unload_strategy_align_)(QZFaceHandle) = nullptr;
  int (*face_strategy_align_)(QZFaceHandle, const QZFaceImageInstance*, const QZFaceBBoxList*,
                              const QZFaceLandmarkList*, QZFaceLandmarkList**) = nullptr;
  int (*segment_init_)(const char**, int) = nullptr;
  int (*segment_uninit_)() = nullptr;
  int (*segment_process_)(const unsigned char*, int, int, int, int, unsigned char**, int*,
                          int*) = nullptr;
};

}  // namespace qzar
