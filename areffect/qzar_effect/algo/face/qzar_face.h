#pragma once
// The face wrapper: the face models of the effect library, loaded into one
// face instance of the face library, and the per-frame tracking step that
// detects faces on some frames and follows them with the landmark tracker
// on every frame. It reaches the face library only through its binding.

#include <cstdint>
#include <string>

#include "areffect/engine/face/face_frame.h"
#include "vision/qzface.h"

namespace qzar {

class OcuFunc;

enum qzar_face_model_type : int32_t {
  QZAR_FACE_MODEL_DETECT = 0,
  QZAR_FACE_MODEL_ALIGN = 1,
  QZAR_FACE_MODEL_MOUTH = 2,
  QZAR_FACE_MODEL_IRIS = 3,
  QZAR_FACE_MODEL_EYES = 4,
};

enum qzar_face_detect_type : int32_t {
  QZAR_FACE_DETECT_INTERVAL_TRACKING = 0,  // detect every n-th frame while faces are tracked
  QZAR_FACE_DETECT_INTERVAL_NO_FACE = 1,   // the same while no face is tracked
  QZAR_FACE_DETECT_MAX_FACES = 2,
};

enum qzar_face_rotate_type : int32_t {
  QZAR_FACE_ROTATE_0 = 0,
  QZAR_FACE_ROTATE_90 = 1,
  QZAR_FACE_ROTATE_180 = 2,
  QZAR_FACE_ROTATE_270 = 3,
};

constexpr int kQzarMaxFaces = 4;
constexpr int kQzarFacePoints = 150;
constexpr int kQzarExtraPoints = 40;

// One face of the face record: 310 floats.
struct qzar_face_st {
  float box[4];  // x, y, width, height in pixels of the image given to detection
  float score;
  float points[2 * kQzarFacePoints];  // x then y, tracker order
  float reserved[5];
};
static_assert(sizeof(qzar_face_st) == 310 * 4, "a face is 310 floats");

// The 40 extra points of a face: 81 words.
struct qzar_face_extra_st {
  int32_t extra_count;  // 40 when the tracker gave them, else 0
  float points_a[kQzarExtraPoints];  // tracker points 151 to 170, x then y
  float points_b[kQzarExtraPoints];  // tracker points 171 to 190
};
static_assert(sizeof(qzar_face_extra_st) == 81 * 4, "extras are 81 words");

struct qzar_face_info_st {
  qzar_face_st faces[kQzarMaxFaces];
  qzar_face_extra_st extras[kQzarMaxFaces];
  int32_t face_count;
};

class FaceWrapper {
 public:
  ~FaceWrapper();

  // Reads the model files and loads detector and tracker into a new face
  // instance: 0; -1 no binding or an unreadable detector file; -2 an
  // unreadable tracker file or tracker models the library refuses; -5 a
  // detector model the library refuses. Prints an error line on failure.
  int init_model();
  // Unloads both models, destroys the instance and the landmark copy.
  void unload();

  std::string model_paths[5];  // by qzar_face_model_type
  int32_t max_faces = 1;
  int32_t interval_tracking = 3;
  int32_t interval_no_face = 3;
  int32_t tracked_faces = 0;
  int32_t state = -1;  // 0 once the models are loaded
  QZFaceHandle instance = nullptr;
  QZFaceLandmarkList* last_landmarks = nullptr;  // owned deep copy
  OcuFunc* binding = nullptr;                    // not owned
};

int qzar_face_create(FaceWrapper** out);
void qzar_face_set_ocu_func(FaceWrapper* wrapper, OcuFunc* binding);
// -4 for a null wrapper, else 0; a null or empty path or an unknown type
// changes nothing.
int qzar_face_add_model(FaceWrapper* wrapper, int32_t type, const char* path);
int qzar_face_init_model(FaceWrapper* wrapper);
// -4 for a null wrapper, else 0 after storing the value truncated to int.
int qzar_face_detect_setparam(FaceWrapper* wrapper, int32_t type, float value);
void qzar_face_detect_destroy(FaceWrapper* wrapper);

// One tracking step on a BGR image (format code 8): 0 with the landmarks of
// this frame in `info`; -3 models not loaded; -4 no wrapper; -7 not BGR, or
// the half-size copy or an image instance could not be made; -8 the
// detector failed; -9 the tracker failed (this frame's boxes are in `info`).
// Stride, timestamp and rotation are not used. A cost whose stage did not
// run is left as the caller set it.
int qzar_face_detect(FaceWrapper* wrapper, const uint8_t* pixels, int32_t format, int32_t width,
                     int32_t height, int32_t stride, double timestamp,
                     qzar_face_rotate_type rotation, qzar_face_info_st* info,
                     double* detect_cost, double* track_cost, double* total_cost);

// Frames counted by the detection schedule, shared by every face wrapper.
uint64_t qzar_face_frame_counter();

void convert_face_algo_data_to_face_info(qzar_face_info_st* info, const QZFaceBBoxList* boxes,
                                         const QZFaceLandmarkList* landmarks);
void convert_face_info_to_face_algo_data(const qzar_face_info_st* info,
                                         faceAR::IFaceFrame* frame, float scale);

// A deep copy of a landmark list (records and both float arrays), or null
// for a null list; destroy_landmarks frees it.
QZFaceLandmarkList* creat_landmarks(const QZFaceLandmarkList* list);
void destroy_landmarks(QZFaceLandmarkList* list);

}  // namespace qzar
