// The face entries the effects library looks up by name: each hands its
// arguments to the entry of its family unchanged.
#include "vision/qzface.h"

extern "C" {

// C linkage exports the plain name and carries no parameter types, so a changed signature still
// links with old callers; change both sides together. The status code is returned as received.
int face_create_instance(QZFaceHandle* instance) { return qzface_create_instance(instance); }

// The handle is passed by value, so the caller's own copy keeps its old value after the call.
int face_destroy_instance(QZFaceHandle instance) { return qzface_destroy_instance(instance); }

// Height comes before width. Both are int, so swapping them compiles without complaint.
int face_create_img_instance(int height, int width, QZFaceImageType type,
                             const unsigned char* data, QZFaceImageInstance** out) {
  return qzface_create_img_instance(height, width, type, data, out);
}

int face_destroy_img_instance(QZFaceImageInstance* image) {
  return qzface_destroy_img_instance(image);
}

// The log switches are set through qzface_manage_log only.
int face_manage_log(QZFaceLogType, int) { return 0; }

int face_detect_get_default_conf(QZFaceDetectType type, QZFaceDetectConf* conf) {
  return qzface_detect_get_default_conf(type, conf);
}

int face_load_detect(QZFaceHandle instance, QZFaceDetectType type, int64_t model_len,
                     const unsigned char* model, const QZFaceDetectConf* conf) {
  return qzface_load_detect(instance, type, model_len, model, conf);
}

int face_unload_detect(QZFaceHandle instance, QZFaceDetectType type) {
  return qzface_unload_detect(instance, type);
}

// This layer allocates and frees nothing: out goes straight through, and ownership of the list is
// settled by qzface_detect.
int face_detect(QZFaceHandle instance, const QZFaceImageInstance* image, QZFaceDetectType type,
                QZFaceBBoxList** out) {
  return qzface_detect(instance, image, type, out);
}

// Five models arrive as size and pointer pairs in the order angle, eye, mouth, landmark, iris. The
// pairs have identical types, so the compiler cannot catch two that are swapped; keep this order
// and the one in the call below in step.
int face_load_strategy_align(QZFaceHandle instance, int64_t angle_model_size,
                             const char* angle_model, int64_t eye_model_size,
                             const char* eye_model, int64_t mouth_model_size,
                             const char* mouth_model, int64_t landmark_model_size,
                             const char* landmark_model, int64_t iris_model_size,
                             const char* iris_model, const QZFaceStrategyAlignConf* conf) {
  return qzface_load_strategy_align(instance, angle_model_size, angle_model, eye_model_size,
                                    eye_model, mouth_model_size, mouth_model,
                                    landmark_model_size, landmark_model, iris_model_size,
                                    iris_model, conf);
}

int face_unload_strategy_align(QZFaceHandle instance) {
  return qzface_unload_strategy_align(instance);
}

// Arguments are not checked here, so null pointers reach qzface_strategy_align as they are.
int face_strategy_align(QZFaceHandle instance, const QZFaceImageInstance* image,
                        const QZFaceBBoxList* boxes, const QZFaceLandmarkList* landmarks,
                        QZFaceLandmarkList** out) {
  return qzface_strategy_align(instance, image, boxes, landmarks, out);
}

}  // extern "C"
