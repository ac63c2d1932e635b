#pragma once
// The C interface of the face SDK in libsovik_sdk. Every entry returns an int
// status from one table: 0 success, negative failure (see QZFaceStatus). The
// caller owns instances, image instances and the bytes it passes in; result
// records belong to the ability that produced them until its next run.

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QZFACE_API __attribute__((visibility("default")))

// The enumerations below are ints to a C caller, who may pass any value; in
// C++ they get int as their fixed type so that reading an out-of-range value
// is defined and the entries can refuse it.
#ifdef __cplusplus
#define QZFACE_INT_ENUM : int
#else
#define QZFACE_INT_ENUM
#endif

// Status codes; -6, -7 and -8 are not used.
enum QZFaceStatus {
  QZFACE_OK = 0,
  QZFACE_ERR_ARGUMENT = -1,      // null required pointer, wrong image type, failed family check
  QZFACE_ERR_MEMORY = -2,        // allocation failed
  QZFACE_ERR_INSTANCE = -3,      // the instance is null
  QZFACE_ERR_EMPTY_MODEL = -4,   // model length of 0 or less, or no model bytes
  QZFACE_ERR_TYPE = -5,          // a type selector is out of range
  QZFACE_ERR_IMAGE = -9,         // no image, or one that cannot be used
  QZFACE_ERR_INIT = -10,         // the ability rejected its configuration or model
  QZFACE_ERR_NOT_LOADED = -11,   // the ability, or one it depends on, is not loaded
  QZFACE_ERR_LOADED = -12,       // already loaded under its key
  QZFACE_ERR_RUN = -14,          // the ability's run failed
  QZFACE_ERR_NOT_OFFERED = -15,  // the conversion asked for is not offered
  QZFACE_ERR_CONVERT = -16,      // the conversion failed
};

typedef enum QZFaceImageType QZFACE_INT_ENUM {
  QZFACE_IMAGE_TYPE_RGB = 0,
  QZFACE_IMAGE_TYPE_BGR = 1,  // the type the abilities run on
  QZFACE_IMAGE_TYPE_RGBA = 2,
  QZFACE_IMAGE_TYPE_BGRA = 3,
  QZFACE_IMAGE_TYPE_GRAY = 4,
  QZFACE_IMAGE_TYPE_DEPTH = 5,  // two bytes per pixel
  QZFACE_IMAGE_TYPE_NV21 = 6,
  QZFACE_IMAGE_TYPE_NV12 = 7,
  QZFACE_IMAGE_TYPE_YV12 = 8,
} QZFaceImageType;

typedef struct QZFaceImageInstance {
  int height;
  int width;
  QZFaceImageType img_type;
  unsigned char* data;  // rows back to back; owned by the instance
} QZFaceImageInstance;

typedef enum QZFaceLogType QZFACE_INT_ENUM {
  QZFACE_LOG_TYPE_0 = 0,
  QZFACE_LOG_TYPE_1 = 1,
  QZFACE_LOG_TYPE_2 = 2,
  QZFACE_LOG_TYPE_ALL = 3,  // addresses 0, 1 and 2 at once; never stored itself
} QZFaceLogType;

typedef int QZFaceInferenceType;  // 3: the engine-backed adapter, the only kind built

typedef struct QZFaceInferenceVarsokLiteConf {
  int power_mode;
  int thread_num;
} QZFaceInferenceVarsokLiteConf;

typedef struct QZFaceInferenceConf {
  QZFaceInferenceType type;
  int reserved0;
  int reserved1;
  bool reserved2;
  int reserved3;
  int reserved4;
  bool reserved5;
  bool reserved6;
  QZFaceInferenceVarsokLiteConf varsok_lite;
} QZFaceInferenceConf;

typedef struct QZFaceBBox {
  int32_t index;
  float center_x;
  float center_y;
  float width;
  float height;
  float angle;  // degrees
  float score;
} QZFaceBBox;

typedef struct QZFaceBBoxList {
  int32_t num;
  QZFaceBBox* bboxes;  // null when num is 0
} QZFaceBBoxList;

typedef struct QZFaceLandmark {
  int32_t index;
  int32_t size;  // floats in data: twice the points
  float* data;   // x0, y0, x1, y1, ... in frame pixels
  float score;   // -1 when the network gives none
  float* data2;  // the stable landmarks of strategy alignment, else null
  int32_t size2;
} QZFaceLandmark;

typedef struct QZFaceLandmarkList {
  int32_t num;
  QZFaceLandmark* landmarks;
} QZFaceLandmarkList;

struct FaceInstanceHandle;
typedef struct FaceInstanceHandle* QZFaceHandle;

// Instance and log switches.
QZFACE_API int qzface_create_instance(QZFaceHandle* instance);
QZFACE_API int qzface_destroy_instance(QZFaceHandle instance);
QZFACE_API int qzface_manage_log(QZFaceLogType type, int status);
QZFACE_API int qzface_get_log_status(QZFaceLogType type);

// Inference defaults.
QZFACE_API int qzface_inference_get_default_conf(QZFaceInferenceConf* conf);

// Image instances.
QZFACE_API int qzface_create_img_instance(int height, int width, QZFaceImageType type,
                                          const unsigned char* data, QZFaceImageInstance** out);
QZFACE_API int qzface_create_img_instance_with_convert(int height, int width,
                                                       QZFaceImageType src_type,
                                                       const unsigned char* data, int rotation,
                                                       int mirror, QZFaceImageType dst_type,
                                                       QZFaceImageInstance** out);
QZFACE_API int qzface_convert_img_instance(const QZFaceImageInstance* src, int mirror,
                                           QZFaceImageType dst_type, QZFaceImageInstance** out,
                                           float angle);
QZFACE_API int qzface_destroy_img_instance(QZFaceImageInstance* image);

// Stand-alone YUV converters.
QZFACE_API void ConvertYUV420SPToARGB8888(const unsigned char* y, const unsigned char* uv,
                                          uint32_t* output, int width, int height);
QZFACE_API void ConvertYUV420SPToARGB8888HalfSize(const unsigned char* y, const unsigned char* uv,
                                                  uint32_t* output, int width, int height);

// Detection.
typedef enum QZFaceDetectType QZFACE_INT_ENUM {
  QZFACE_DETECT_TYPE_RGB = 0,
  QZFACE_DETECT_TYPE_NIR = 1,
} QZFaceDetectType;

typedef struct QZFaceDetectConf {
  int32_t max_detect_num;  // negative: no limit; 0: an empty list
  float min_face_size;     // pixels, truncated; narrower boxes are dropped
  float score_thresh;
  float detect_scale;  // not above 0: longer side to 320 pixels, never enlarged
  QZFaceInferenceConf inference_conf;
} QZFaceDetectConf;

QZFACE_API int qzface_detect_get_default_conf(QZFaceDetectType type, QZFaceDetectConf* conf);
QZFACE_API int qzface_load_detect(QZFaceHandle instance, QZFaceDetectType type, int64_t model_len,
                                  const unsigned char* model, const QZFaceDetectConf* conf);
QZFACE_API int qzface_unload_detect(QZFaceHandle instance, QZFaceDetectType type);
// *out belongs to the detector until its next run or its removal.
QZFACE_API int qzface_detect(QZFaceHandle instance, const QZFaceImageInstance* image,
                             QZFaceDetectType type, QZFaceBBoxList** out);

// Landmark alignment.
typedef int32_t QZFaceAlignType;  // 0 to 3; 3 scales large frames down first

typedef struct QZFaceAlignConf {
  float landmark_score_thresh;  // read by tracking; alignment itself ignores it
  QZFaceInferenceConf inference_conf;
} QZFaceAlignConf;

QZFACE_API int qzface_align_get_default_conf(QZFaceAlignType type, QZFaceAlignConf* conf);
QZFACE_API int qzface_load_align(QZFaceHandle instance, QZFaceAlignType type, long model_len,
                                 const char* model, const QZFaceAlignConf* conf);
QZFACE_API int qzface_unload_align(QZFaceHandle instance, QZFaceAlignType type);
// *out belongs to the ability until its next run or its removal.
QZFACE_API int qzface_align(QZFaceHandle instance, QZFaceAlignType type,
                            const QZFaceImageInstance* image, const QZFaceBBoxList* boxes,
                            QZFaceLandmarkList** out);

// Face tracking.
typedef struct QZFaceTrackConf {
  float idle_detect_interval_ms;   // least time between detections with no face followed
  float track_detect_interval_ms;  // least time between detections while faces are followed
} QZFaceTrackConf;

typedef struct QZFaceTrackInfo {
  int32_t face_id;  // from 1, kept while the face is followed
  QZFaceBBox box;
  QZFaceLandmark landmark;  // smoothed points; data2 stays null
} QZFaceTrackInfo;

typedef struct QZFaceTrackInfoList {
  int32_t num;
  QZFaceTrackInfo* track_infos;
} QZFaceTrackInfoList;

QZFACE_API int qzface_track_get_default_conf(QZFaceTrackConf* conf);
QZFACE_API int qzface_load_track(QZFaceHandle instance, QZFaceDetectType detect_type,
                                 QZFaceAlignType align_type, const QZFaceTrackConf* conf);
QZFACE_API int qzface_unload_track(QZFaceHandle instance, QZFaceDetectType detect_type,
                                   QZFaceAlignType align_type);
// *out belongs to the tracker until its next run, clear or removal.
QZFACE_API int qzface_track(QZFaceHandle instance, QZFaceDetectType detect_type,
                            QZFaceAlignType align_type, const QZFaceImageInstance* image,
                            QZFaceTrackInfoList** out);
QZFACE_API int qzface_track_clear_history(QZFaceHandle instance, QZFaceDetectType detect_type,
                                          QZFaceAlignType align_type);

// Face and image crops.
typedef struct QZFaceCropFaceConf {
  int32_t reserved;
  int32_t crop_size;    // side of the square crop, pixels
  float enlarge_ratio;  // face window over the face; larger means a smaller face
} QZFaceCropFaceConf;

QZFACE_API int qzface_crop_face_get_default_conf(QZFaceCropFaceConf* conf);
QZFACE_API int qzface_load_crop_face(QZFaceHandle instance, const QZFaceCropFaceConf* conf);
QZFACE_API int qzface_unload_crop_face(QZFaceHandle instance);
// *out belongs to the ability until its next run or its removal.
QZFACE_API int qzface_crop_face(QZFaceHandle instance, const QZFaceImageInstance* image,
                                const QZFaceLandmarkList* landmarks, QZFaceImageInstance** out);
QZFACE_API int qzface_load_crop_image(QZFaceHandle instance);
QZFACE_API int qzface_unload_crop_image(QZFaceHandle instance);
// *out is new and the caller's: qzface_destroy_img_instance releases it.
QZFACE_API int qzface_crop_image_with_landmark(QZFaceHandle instance,
                                               const QZFaceImageInstance* image,
                                               const QZFaceLandmark* landmark,
                                               QZFaceImageInstance** out, int* out_of_bounds,
                                               bool use_rotation, float enlarge_ratio);
QZFACE_API int qzface_crop_image_with_box(QZFaceHandle instance, const QZFaceImageInstance* image,
                                          const QZFaceBBox* box, QZFaceImageInstance** out,
                                          int* out_of_bounds, float enlarge_ratio);

// Strategy alignment: landmarks of up to four faces followed across frames
// through the list the caller hands back.
typedef struct QZFaceStrategyAlignConf {
  uint8_t reserved_flag_1;
  uint8_t reserved_flag_2;
  uint8_t reserved_flag_3;
  float eye_close_ratio;    // eyes opened less than this are closed
  float smooth_decay;       // landmark smoothing's decay
  float smooth_cutoff;      // motion at or above which a part is not smoothed
  float mouth_close_ratio;  // inner lips close at or below it; negative: never
} QZFaceStrategyAlignConf;

QZFACE_API int qzface_strategy_align_get_default_conf(QZFaceStrategyAlignConf* conf);
// The landmark model is required; a count of 0 leaves out the others.
QZFACE_API int qzface_load_strategy_align(QZFaceHandle instance, int64_t angle_model_size,
                                          const char* angle_model, int64_t eye_model_size,
                                          const char* eye_model, int64_t mouth_model_size,
                                          const char* mouth_model, int64_t landmark_model_size,
                                          const char* landmark_model, int64_t iris_model_size,
                                          const char* iris_model,
                                          const QZFaceStrategyAlignConf* conf);
QZFACE_API int qzface_unload_strategy_align(QZFaceHandle instance);
// `boxes` are this frame's detections or null, `landmarks` the list returned
// for the previous frame or null. *out belongs to the ability until its next
// run or its removal.
QZFACE_API int qzface_strategy_align(QZFaceHandle instance, const QZFaceImageInstance* image,
                                     const QZFaceBBoxList* boxes,
                                     const QZFaceLandmarkList* landmarks,
                                     QZFaceLandmarkList** out);

// The entries the effects library binds by name. Each passes its arguments
// to the qzface_ entry of the same family and returns its status, except
// face_manage_log, which changes nothing and returns 0.
QZFACE_API int face_create_instance(QZFaceHandle* instance);
QZFACE_API int face_destroy_instance(QZFaceHandle instance);
QZFACE_API int face_create_img_instance(int height, int width, QZFaceImageType type,
                                        const unsigned char* data, QZFaceImageInstance** out);
QZFACE_API int face_destroy_img_instance(QZFaceImageInstance* image);
QZFACE_API int face_manage_log(QZFaceLogType type, int status);
QZFACE_API int face_detect_get_default_conf(QZFaceDetectType type, QZFaceDetectConf* conf);
QZFACE_API int face_load_detect(QZFaceHandle instance, QZFaceDetectType type, int64_t model_len,
                                const unsigned char* model, const QZFaceDetectConf* conf);
QZFACE_API int face_unload_detect(QZFaceHandle instance, QZFaceDetectType type);
QZFACE_API int face_detect(QZFaceHandle instance, const QZFaceImageInstance* image,
                           QZFaceDetectType type, QZFaceBBoxList** out);
QZFACE_API int face_load_strategy_align(QZFaceHandle instance, int64_t angle_model_size,
                                        const char* angle_model, int64_t eye_model_size,
                                        const char* eye_model, int64_t mouth_model_size,
                                        const char* mouth_model, int64_t landmark_model_size,
                                        const char* landmark_model, int64_t iris_model_size,
                                        const char* iris_model,
                                        const QZFaceStrategyAlignConf* conf);
QZFACE_API int face_unload_strategy_align(QZFaceHandle instance);
QZFACE_API int face_strategy_align(QZFaceHandle instance, const QZFaceImageInstance* image,
                                   const QZFaceBBoxList* boxes,
                                   const QZFaceLandmarkList* landmarks, QZFaceLandmarkList** out);

#ifdef __cplusplus
}
#endif
