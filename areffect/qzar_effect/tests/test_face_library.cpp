// A stand-in face library for the binding's failure paths. It exports ten
// of the sixteen entries the effect library looks up; "check_opencl_env",
// the image instances, detection, tracking and "segment_process" are
// missing. Model loads are recorded, and refused when the model bytes (or
// the segmentation path) begin with "refuse".
#include <cstring>
#include <string>

#include "vision/qzface.h"

namespace {

struct Record {
  int instances = 0;
  int destroyed = 0;
  int64_t detect_size = -1;
  int32_t detect_max = 0;
  int64_t align_sizes[5] = {-1, -1, -1, -1, -1};
  std::string segment_path;
  int segment_count = -1;
} record;

int handle_storage;

bool refused(const void* bytes, int64_t size) {
  return bytes != nullptr && size >= 6 && std::memcmp(bytes, "refuse", 6) == 0;
}

}  // namespace

extern "C" {

QZFACE_API int face_create_instance(QZFaceHandle* instance) {
  if (instance == nullptr) return -1;
  *instance = reinterpret_cast<QZFaceHandle>(&handle_storage);
  ++record.instances;
  return 0;
}

QZFACE_API int face_destroy_instance(QZFaceHandle) {
  ++record.destroyed;
  return 0;
}

QZFACE_API int face_manage_log(QZFaceLogType, int) { return 0; }

QZFACE_API int face_detect_get_default_conf(QZFaceDetectType, QZFaceDetectConf* conf) {
  if (conf == nullptr) return -1;
  *conf = QZFaceDetectConf{};
  conf->max_detect_num = 9;
  return 0;
}

QZFACE_API int face_load_detect(QZFaceHandle, QZFaceDetectType, int64_t model_len,
                                const unsigned char* model, const QZFaceDetectConf* conf) {
  record.detect_size = model_len;
  record.detect_max = conf != nullptr ? conf->max_detect_num : -1;
  return refused(model, model_len) ? -10 : 0;
}

QZFACE_API int face_unload_detect(QZFaceHandle, QZFaceDetectType) { return 0; }

QZFACE_API int face_load_strategy_align(QZFaceHandle, int64_t angle_size, const char*,
                                        int64_t eye_size, const char*, int64_t mouth_size,
                                        const char*, int64_t landmark_size,
                                        const char* landmark, int64_t iris_size, const char*,
                                        const QZFaceStrategyAlignConf*) {
  const int64_t sizes[5] = {angle_size, eye_size, mouth_size, landmark_size, iris_size};
  std::memcpy(record.align_sizes, sizes, sizeof sizes);
  return refused(landmark, landmark_size) ? -10 : 0;
}

QZFACE_API int face_unload_strategy_align(QZFaceHandle) { return 0; }

QZFACE_API int segment_init(const char** model_paths, int model_count) {
  record.segment_count = model_count;
  record.segment_path = model_paths != nullptr && model_count > 0 && model_paths[0] != nullptr
                            ? model_paths[0]
                            : "";
  const size_t slash = record.segment_path.rfind('/');
  const std::string file =
      slash == std::string::npos ? record.segment_path : record.segment_path.substr(slash + 1);
  return file.rfind("refuse", 0) == 0 ? -3 : 0;
}

QZFACE_API int segment_uninit() { return 0; }

// What the tests read back.
QZFACE_API const char* test_library_segment_path() { return record.segment_path.c_str(); }
QZFACE_API int test_library_instances() { return record.instances; }
QZFACE_API int test_library_destroyed() { return record.destroyed; }
QZFACE_API int64_t test_library_detect_size() { return record.detect_size; }
QZFACE_API int32_t test_library_detect_max() { return record.detect_max; }
QZFACE_API int64_t test_library_align_size(int i) {
  return i >= 0 && i < 5 ? record.align_sizes[i] : -2;
}

}  // extern "C"
