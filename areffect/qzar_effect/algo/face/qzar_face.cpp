/*
 * Finds and tracks faces in BGR images through a table of face library functions, and converts the
 * results between the library's lists, the flat qzar_face_info_st and the landmark store's frame
 * record. A caller creates a wrapper, gives it the binding and the model paths, then loads the
 * models; qzar_face_detect refuses a wrapper whose state is not 0. Detection runs on a half-size
 * copy on some frames, and alignment then works on the full-size image, starting from the
 * landmarks kept from the previous success. The wrapper owns those landmarks and the library
 * instance, while the frame counter is shared by all wrappers.
 */
#include "areffect/qzar_effect/algo/face/qzar_face.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "areffect/qzar_effect/effect_clock.h"
#include "areffect/qzar_effect/effect_platform.h"
#include "areffect/qzar_effect/effect_pre_process.h"
#include "areffect/qzar_effect/file_helper.h"
#include "areffect/qzar_effect/ocu_func.h"

namespace qzar {
namespace {

// Calls on one wrapper also advance the detection schedule of the others, because they test the
// same count.
std::atomic<uint64_t> g_frame_counter{0};

// Owns the bytes of one model. The buffers are locals of init_model and are freed when it returns.
struct ModelFile {
  int64_t size = 0;
  std::unique_ptr<char[]> bytes;
  int read(const std::string& path) { return FileHelper::read_file_content(path, size, bytes); }
};

// An image instance of the face library, destroyed through the binding.
struct ImageInstance {
  // The binding is borrowed and has to outlive this object, whose destructor calls through it.
  explicit ImageInstance(OcuFunc* b) : binding(b) {}
  ImageInstance(const ImageInstance&) = delete;
  ImageInstance& operator=(const ImageInstance&) = delete;
  ~ImageInstance() { reset(); }
  // Clearing the pointer lets an early reset be followed by the destructor without destroying the
  // image twice.
  void reset() {
    if (image != nullptr) binding->func_face_destroy_img_instance(image);
    image = nullptr;
  }
  OcuFunc* binding;
  QZFaceImageInstance* image = nullptr;
};

// Lets unique_ptr release library images with free_image, so the early returns in qzar_face_detect
// need no cleanup of their own.
struct ImageDeleter {
  void operator()(qzar_image_t* image) const { free_image(image); }
};

}  // namespace

FaceWrapper::~FaceWrapper() { unload(); }

// Returns -1 without a binding or a readable detector, -5 when the detector does not load, and -2
// when the alignment model cannot be read or loaded. After a failure the instance stays and a
// second call uses it again; unload destroys it.
int FaceWrapper::init_model() {
  if (binding == nullptr) return -1;
  if (instance == nullptr) binding->func_face_create_instance(&instance);
  binding->func_face_manage_log(static_cast<QZFaceLogType>(0), 0);

  ModelFile detector, eyes, iris, mouth, tracker;
  if (detector.read(model_paths[QZAR_FACE_MODEL_DETECT]) != 0) {
    QZAR_ERROR_LINE("Detect Model Load Fail");
    return -1;
  }
  // The optional models are left out as empty buffers.
  eyes.read(model_paths[QZAR_FACE_MODEL_EYES]);
  iris.read(model_paths[QZAR_FACE_MODEL_IRIS]);
  mouth.read(model_paths[QZAR_FACE_MODEL_MOUTH]);
  if (tracker.read(model_paths[QZAR_FACE_MODEL_ALIGN]) != 0) {
    QZAR_ERROR_LINE("Align Model Load Fail");
    return -2;
  }

  // The library's defaults go in first and just the face limit is replaced. max_faces is read at
  // this point, so a later change through qzar_face_detect_setparam does not reach the loaded
  // detector.
  QZFaceDetectConf conf{};
  binding->func_face_detect_get_default_conf(QZFACE_DETECT_TYPE_RGB, &conf);
  conf.max_detect_num = max_faces;
  if (binding->func_face_load_detect(instance, QZFACE_DETECT_TYPE_RGB, detector.size,
                                     reinterpret_cast<const unsigned char*>(detector.bytes.get()),
                                     &conf) != 0) {
    QZAR_ERROR_LINE("Detect Model Init Fail");
    return -5;
  }
  // Sizes and buffers go in as pairs in the order eyes, mouth, tracker, iris, which differs from
  // the reading order above. The pairs share their types, so the compiler would not notice a swap.
  const int aligned = binding->func_face_load_strategy_align(
      instance, 0, nullptr, eyes.size, eyes.bytes.get(), mouth.size, mouth.bytes.get(),
      tracker.size, tracker.bytes.get(), iris.size, iris.bytes.get(), nullptr);
  if (aligned != 0) {
    QZAR_ERROR_LINE("Align Model Init Fail");
    return -2;
  }
  // Set last, so qzar_face_detect stays closed until both loads have succeeded.
  state = 0;
  return 0;
}

// Unloads the models before destroying the instance that holds them. Pointers are cleared, so
// calling it before the destructor, which calls it too, is harmless. Afterwards state is -1 and
// detection needs a new init_model.
void FaceWrapper::unload() {
  if (instance != nullptr && binding != nullptr) {
    binding->func_face_unload_detect(instance, QZFACE_DETECT_TYPE_RGB);
    binding->func_face_unload_strategy_align(instance);
    binding->func_face_destroy_instance(instance);
  }
  instance = nullptr;
  destroy_landmarks(last_landmarks);
  last_landmarks = nullptr;
  state = -1;
}

// The caller owns the wrapper and ends it with qzar_face_detect_destroy. As in the functions
// below, -4 stands for a missing pointer.
int qzar_face_create(FaceWrapper** out) {
  if (out == nullptr) return -4;
  *out = new FaceWrapper();
  return 0;
}

// The wrapper keeps the pointer without owning it. The binding has to stay alive until the wrapper
// is destroyed, because unload calls through it.
void qzar_face_set_ocu_func(FaceWrapper* wrapper, OcuFunc* binding) {
  if (wrapper != nullptr) wrapper->binding = binding;
}

// Returns 0 for an unknown type or an empty path too, without storing anything; a required model
// left out this way shows up as an error in init_model.
int qzar_face_add_model(FaceWrapper* wrapper, int32_t type, const char* path) {
  if (wrapper == nullptr) return -4;
  // The range test also guards the array index used below.
  if (path == nullptr || *path == '\0' || type < QZAR_FACE_MODEL_DETECT ||
      type > QZAR_FACE_MODEL_EYES) {
    return 0;
  }
  wrapper->model_paths[type] = path;
  return 0;
}

int qzar_face_init_model(FaceWrapper* wrapper) {
  if (wrapper == nullptr) return -4;
  return wrapper->init_model();
}

int qzar_face_detect_setparam(FaceWrapper* wrapper, int32_t type, float value) {
  if (wrapper == nullptr) return -4;
  // Truncated toward zero; values beyond int are held at its ends.
  const float held =
      std::max(-2147483520.0f, std::min(value == value ? value : 0.0f, 2147483520.0f));
  // NaN fails value == value and becomes 0. The limit 2147483520 is the largest float below 2^31,
  // because casting a float beyond the int range is undefined. So 2.9 gives 2, -2.9 gives -2 and
  // 1e12 gives 2147483520.
  const int32_t v = static_cast<int32_t>(held);
  switch (type) {
    case QZAR_FACE_DETECT_INTERVAL_TRACKING:
      wrapper->interval_tracking = v;
      break;
    case QZAR_FACE_DETECT_INTERVAL_NO_FACE:
      wrapper->interval_no_face = v;
      break;
    case QZAR_FACE_DETECT_MAX_FACES:
      wrapper->max_faces = v;
      break;
    default:
      break;
  }
  return 0;
}

void qzar_face_detect_destroy(FaceWrapper* wrapper) { delete wrapper; }

uint64_t qzar_face_frame_counter() { return g_frame_counter.load(); }

// Returns -4 for a missing pointer, -3 for a wrapper that is not ready, -7 for an unusable image,
// -8 when detection fails and -9 when alignment fails. The rows of pixels must be packed, as the
// stride is not used, and so is the rotation.
int qzar_face_detect(FaceWrapper* wrapper, const uint8_t* pixels, int32_t format, int32_t width,
                     int32_t height, int32_t /*stride*/, double timestamp,
                     qzar_face_rotate_type /*rotation*/, qzar_face_info_st* info,
                     double* detect_cost, double* track_cost, double* total_cost) {
  if (info == nullptr) return -4;
  if (wrapper == nullptr) {
    info->face_count = 0;
    return -4;
  }
  if (wrapper->state != 0 || wrapper->binding == nullptr) return -3;
  OcuFunc* binding = wrapper->binding;

  // A multiple of -n is a multiple of n. An interval of zero would divide by
  // zero: such a wrapper detects on every frame.
  const int64_t set_interval =
      wrapper->tracked_faces > 0 ? wrapper->interval_tracking : wrapper->interval_no_face;
  // The 64-bit type lets even the lowest 32-bit value be negated without overflow.
  const uint64_t interval =
      set_interval == 0 ? 1u
                        : static_cast<uint64_t>(set_interval < 0 ? -set_interval : set_interval);
  // With an interval of 5 and a limit of 2, counts 0, 5 and 10 detect while fewer than two faces
  // are tracked. Once two are tracked, detection is skipped, as there is no room for another.
  const bool detect =
      g_frame_counter.load() % interval == 0 && wrapper->tracked_faces < wrapper->max_faces;

  std::vector<QZFaceBBox> boxes;
  // Kept apart from boxes being empty: the aligner gets an empty list when detection found
  // nothing, but a null list when it did not run.
  bool detected = false;
  if (detect) {
    if (format != QZAR_IMAGE_FORMAT_BGR || pixels == nullptr || width <= 0 || height <= 0) {
      info->face_count = 0;
      return -7;
    }
    // Widened before multiplying, since a 30000 x 30000 image needs 2.7 billion bytes, more than
    // an int holds.
    const int64_t bytes = static_cast<int64_t>(width) * height * 3;
    std::unique_ptr<qzar_image_t, ImageDeleter> copy(
        new_owned_image(QZAR_IMAGE_FORMAT_BGR, width, height, width * 3, timestamp, bytes));
    if (copy == nullptr) {
      info->face_count = 0;
      return -7;
    }
    std::memcpy(copy->data, pixels, static_cast<size_t>(bytes));
    // Half the size, rounded up to an even number: 1080 gives 540, while 1078 gives 539 and then
    // 540.
    const int32_t half_w =
        static_cast<int32_t>(width * 0.5) + (static_cast<int32_t>(width * 0.5) % 2);
    const int32_t half_h =
        static_cast<int32_t>(height * 0.5) + (static_cast<int32_t>(height * 0.5) % 2);
    PreDstConfig half;
    half.format = QZAR_IMAGE_FORMAT_BGR;
    half.width = half_w;
    half.height = half_h;
    std::unique_ptr<qzar_image_t, ImageDeleter> small(EffectPreProcess::proces(copy.get(), half));
    if (small == nullptr) {
      info->face_count = 0;
      return -7;
    }
    ImageInstance image(binding);
    // The library takes the height before the width.
    const int made = binding->func_face_create_img_instance(half_h, half_w, QZFACE_IMAGE_TYPE_BGR,
                                                            small->data, &image.image);
    small.reset();
    if (made != 0 || image.image == nullptr) {
      info->face_count = 0;
      return -7;
    }
    QZFaceBBoxList* found = nullptr;
    const double t0 = get_timestamp();
    const int rc =
        binding->func_face_detect(wrapper->instance, image.image, QZFACE_DETECT_TYPE_RGB, &found);
    if (detect_cost != nullptr) *detect_cost = get_timestamp() - t0;
    // Dropping the tracked count to 0 makes the next call use the no-face interval.
    if (rc != 0) {
      info->face_count = 0;
      wrapper->tracked_faces = 0;
      return -8;
    }
    detected = true;
    if (found != nullptr && found->num > 0 && found->bboxes != nullptr) {
      // Back to the input's scale; the detector's own list stays as it is.
      boxes.assign(found->bboxes, found->bboxes + found->num);
      for (QZFaceBBox& box : boxes) {
        // A box centred at 100 and 40 wide in the half-size image becomes centred at 200 and 80
        // wide.
        box.center_x *= 2;
        box.center_y *= 2;
        box.width *= 2;
        box.height *= 2;
      }
    }
  }

  // Comes after the detection branch, so a frame that failed there is not counted, while one that
  // fails below is.
  g_frame_counter.fetch_add(1);

  // Repeats the test of the detection branch for frames that skipped it.
  if (format != QZAR_IMAGE_FORMAT_BGR || pixels == nullptr || width <= 0 || height <= 0) {
    info->face_count = 0;
    return -7;
  }
  ImageInstance image(binding);
  if (binding->func_face_create_img_instance(height, width, QZFACE_IMAGE_TYPE_BGR, pixels,
                                             &image.image) != 0 ||
      image.image == nullptr) {
    info->face_count = 0;
    return -7;
  }
  // Points into the storage of boxes, which must not be resized while this list is in use.
  QZFaceBBoxList box_list{static_cast<int32_t>(boxes.size()),
                          boxes.empty() ? nullptr : boxes.data()};
  QZFaceLandmarkList* out = nullptr;
  const double t0 = get_timestamp();
  const int rc = binding->func_face_strategy_align(wrapper->instance, image.image,
                                                   detected ? &box_list : nullptr,
                                                   wrapper->last_landmarks, &out);
  const double tracked_ms = get_timestamp() - t0;
  if (track_cost != nullptr) *track_cost = tracked_ms;
  image.reset();

  // The boxes of this frame are still reported, without landmarks. last_landmarks is left in
  // place, so the next call can go on from the last good set.
  if (rc != 0) {
    const int32_t n = static_cast<int32_t>(boxes.size());
    info->face_count = std::min(n, kQzarMaxFaces);
    wrapper->tracked_faces = n;
    convert_face_algo_data_to_face_info(info, &box_list, nullptr);
    return -9;
  }
  // The old list is freed after the aligner has used it as its starting point. The result is
  // copied, so the wrapper holds memory that destroy_landmarks can free; with no faces it holds
  // null.
  destroy_landmarks(wrapper->last_landmarks);
  wrapper->last_landmarks =
      out != nullptr && out->num > 0 && out->landmarks != nullptr ? creat_landmarks(out) : nullptr;
  const int32_t count = wrapper->last_landmarks != nullptr ? wrapper->last_landmarks->num : 0;
  wrapper->tracked_faces = std::min(count, kQzarMaxFaces);
  // Has to be set before the conversion, which takes its number of faces from this field.
  info->face_count = wrapper->tracked_faces;
  convert_face_algo_data_to_face_info(info, detected ? &box_list : nullptr,
                                      wrapper->last_landmarks);
  // Covers the two library calls, not the copying and scaling. *detect_cost is written just when
  // detection runs, so the caller must set it to 0 beforehand for a correct sum on other frames.
  if (total_cost != nullptr) *total_cost = (detect_cost != nullptr ? *detect_cost : 0) + tracked_ms;
  return 0;
}

// Fills the first face_count entries of info, which the caller must have set. Entries without a
// matching box or landmark record keep what they held, so info should arrive zeroed.
void convert_face_algo_data_to_face_info(qzar_face_info_st* info, const QZFaceBBoxList* boxes,
                                         const QZFaceLandmarkList* landmarks) {
  if (info == nullptr) return;
  const int32_t count = std::clamp(info->face_count, 0, kQzarMaxFaces);
  for (int32_t j = 0; j < count; ++j) {
    qzar_face_st& face = info->faces[j];
    if (boxes != nullptr && boxes->bboxes != nullptr && j < boxes->num) {
      const QZFaceBBox& b = boxes->bboxes[j];
      // The library gives the centre and info takes the top left corner: centre 200 with width 80
      // gives 160.
      face.box[0] = b.center_x - b.width / 2;
      face.box[1] = b.center_y - b.height / 2;
      face.box[2] = b.width;
      face.box[3] = b.height;
    }
    if (landmarks == nullptr || landmarks->landmarks == nullptr || j >= landmarks->num) continue;
    const QZFaceLandmark& record = landmarks->landmarks[j];
    face.score = record.score;
    if (record.data == nullptr) continue;
    // A short record fills what it has; the rest stays zero.
    const int32_t values = std::clamp(record.size, 0, 2 * kQzarFacePoints);
    std::copy(record.data, record.data + values, face.points);
    // Floats 300 to 339 and 340 to 379 are two runs of 20 points, copied when the record is long
    // enough for both. extra_count marks them as present for convert_face_info_to_face_algo_data.
    if (record.size >= 2 * (kQzarFacePoints + kQzarExtraPoints)) {
      qzar_face_extra_st& extra = info->extras[j];
      extra.extra_count = kQzarExtraPoints;
      std::copy(record.data + 300, record.data + 340, extra.points_a);
      std::copy(record.data + 340, record.data + 380, extra.points_b);
    }
  }
}

// Appends to the frame's lists without clearing them, so a reused frame has to be emptied first.
// Positions and sizes are multiplied by scale: with 0.5, a box at 160 goes to 80.
void convert_face_info_to_face_algo_data(const qzar_face_info_st* info, faceAR::IFaceFrame* frame,
                                         float scale) {
  if (info == nullptr || frame == nullptr) return;
  const int32_t count = std::clamp(info->face_count, 0, kQzarMaxFaces);
  for (int32_t j = 0; j < count; ++j) {
    const qzar_face_st& face = info->faces[j];
    frame->face_boxes.push_back(fau::FaceBox{face.box[0] * scale, face.box[1] * scale,
                                             face.box[2] * scale, face.box[3] * scale, 0});
    std::vector<fau::Point2D> points;
    const bool extra = info->extras[j].extra_count == kQzarExtraPoints;
    points.reserve(extra ? kQzarFacePoints + kQzarExtraPoints : kQzarFacePoints);
    auto add = [&](const float* xy, int n) {
      for (int k = 0; k < n; ++k) points.push_back({xy[2 * k] * scale, xy[2 * k + 1] * scale, 0});
    };
    add(face.points, kQzarFacePoints);
    // The extra points follow the face points, first points_a, then points_b, so the indices of
    // the face points are the same with or without them.
    if (extra) {
      add(info->extras[j].points_a, kQzarExtraPoints / 2);
      add(info->extras[j].points_b, kQzarExtraPoints / 2);
    }
    // One box and one landmark list are added per face, which keeps both lists in the same order.
    frame->landmarks.push_back(std::move(points));
  }
}

// Makes a deep copy that the caller frees with destroy_landmarks. Null gives null, while a list
// without faces gives an empty list.
QZFaceLandmarkList* creat_landmarks(const QZFaceLandmarkList* list) {
  if (list == nullptr) return nullptr;
  auto* copy = new QZFaceLandmarkList{0, nullptr};
  const int32_t n = list->landmarks != nullptr ? std::max(list->num, 0) : 0;
  if (n == 0) return copy;
  // The parentheses zero the records, so their pointers start as null.
  copy->landmarks = new QZFaceLandmark[n]();
  copy->num = n;
  for (int32_t i = 0; i < n; ++i) {
    const QZFaceLandmark& from = list->landmarks[i];
    QZFaceLandmark& to = copy->landmarks[i];
    to = from;
    // The assignment above copied the source's pointers as well. They are cleared so that the copy
    // does not share arrays that destroy_landmarks would delete.
    to.data = nullptr;
    to.data2 = nullptr;
    if (from.data != nullptr && from.size > 0) {
      to.data = new float[from.size];
      std::copy(from.data, from.data + from.size, to.data);
    } else {
      // A size without data becomes 0, so a size above 0 in the copy means there is an array of
      // that length.
      to.size = 0;
    }
    if (from.data2 != nullptr && from.size2 > 0) {
      to.data2 = new float[from.size2];
      std::copy(from.data2, from.data2 + from.size2, to.data2);
    } else {
      to.size2 = 0;
    }
  }
  return copy;
}

// Takes just lists made by creat_landmarks, since the delete forms here match its new calls. An
// empty list has a null array, which delete[] accepts.
void destroy_landmarks(QZFaceLandmarkList* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->num; ++i) {
    delete[] list->landmarks[i].data;
    delete[] list->landmarks[i].data2;
  }
  delete[] list->landmarks;
  delete list;
}

}  // namespace qzar
