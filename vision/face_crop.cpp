/*
 * Cuts face images out of a BGR frame in two ways. One ability fits seven key landmarks onto a
 * fixed reference and warps the face into a square; it owns its output image and reuses it between
 * runs. The other takes a rectangle from landmarks or from a box, enlarges it, turns it upright
 * and returns a new image each time. The C functions at the end check the arguments, pack them
 * into an input struct and run the ability under its name, which must have been loaded on the
 * instance before.
 */
#include "vision/face_crop.h"

#include <cmath>
#include <cstring>
#include <new>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "vision/face_ability_entry.h"
#include "vision/face_util.h"
#include "vision/shape_vec.h"

namespace qzface {

namespace {

// The order matters: entry k is paired with the k-th index in each key_points table.
const cv::Point2f kReference[7] = {{41.4761f, 43.4211f}, {54.9705f, 44.161f},  {72.0294f, 43.9156f},
                                   {85.4776f, 42.8209f}, {63.6055f, 59.7836f}, {51.848f, 76.3486f},
                                   {76.1561f, 75.7728f}};

// Wraps the caller's pixels without copying. Rows must be packed with no padding, and the image
// must outlive the Mat.
cv::Mat frame_of(const QZFaceImageInstance* image) {
  return cv::Mat(image->height, image->width, CV_8UC3, image->data,
                 static_cast<size_t>(image->width) * 3);
}

// The key landmark indices for a face's point count, or null.
const int* key_points(int points) {
  // Each table lists the caller's landmark indices in the order of kReference; with 72 points,
  // landmark 13 is matched to the first reference point.
  static const int k7[7] = {0, 1, 2, 3, 4, 5, 6};
  static const int k15[7] = {0, 1, 4, 5, 8, 11, 13};
  static const int k72[7] = {13, 17, 30, 34, 57, 58, 62};
  switch (points) {
    case 7:
      return k7;
    case 15:
      return k15;
    case 72:
      return k72;
    default:
      return nullptr;
  }
}

// Landmarks a caller hands in: arrays and sizes that agree.
bool readable(const QZFaceLandmark& landmark) {
  // An empty landmark may have a null array; a negative size is refused.
  return landmark.size >= 0 && (landmark.size == 0 || landmark.data != nullptr);
}

// Does not test the image pointer itself, so callers must rule out null first.
bool usable_frame(const QZFaceImageInstance* image) {
  return image->img_type == QZFACE_IMAGE_TYPE_BGR && image->data != nullptr && image->height > 0 &&
         image->width > 0;
}

}  // namespace

FaceAbilityCropFace::~FaceAbilityCropFace() { uninit(); }

// The configuration is copied, so the caller's struct need not outlive the call. This ability uses
// no model bytes.
int FaceAbilityCropFace::init(const void* conf, int64_t, const unsigned char*) {
  conf_ = *static_cast<const QZFaceCropFaceConf*>(conf);
  return 0;
}

// Clearing the pointer keeps a later run from copying into the destroyed image.
int FaceAbilityCropFace::uninit() {
  qzface_destroy_img_instance(output_);
  output_ = nullptr;
  return 0;
}

// Only the first face of the list is used. The result stays the property of the ability: the next
// run overwrites its pixels or replaces it, so a caller who wants to keep it has to copy it.
int FaceAbilityCropFace::run(const void* input, void** result) {
  const auto& in = *static_cast<const FaceCropFaceInput*>(input);
  if (in.landmarks->num <= 0 || in.landmarks->landmarks == nullptr) return -11;
  const QZFaceLandmark& face = in.landmarks->landmarks[0];
  if (!readable(face)) return -11;
  // size counts floats, two per point, so 144 floats make 72 points.
  const int* keys = key_points(face.size / 2);
  if (keys == nullptr) return -11;
  std::vector<float> key_values, target_values;
  for (int k = 0; k < 7; ++k) {
    // Coordinates are interleaved: point i has x at 2 * i and y at 2 * i + 1.
    key_values.insert(key_values.end(), {face.data[2 * keys[k]], face.data[2 * keys[k] + 1]});
    target_values.insert(target_values.end(), {kReference[k].x, kReference[k].y});
  }
  ShapeVec key, target;
  key.from_float_vec(key_values);
  target.from_float_vec(target_values);
  const int s = conf_.crop_size;
  target.zero_gravity();
  // A larger enlarge_ratio shrinks the target points, so the face fills less of the square. A
  // crop_size of 400 with a ratio of 2 gives a factor of 3.125, and the translation is then 200 on
  // both axes.
  target.scale(static_cast<float>(s) * 0.015625f / conf_.enlarge_ratio);
  target.translate(static_cast<float>(s / 2), static_cast<float>(s / 2));
  SimilarityTrans trans;
  trans.set_trans_matrix(key, target);
  cv::Mat crop;
  // The warp's refusals (a frame wider than it samples, a crop the memory
  // cannot hold) fail the run; nothing leaves the library.
  try {
    cv::warpAffine(frame_of(in.image), crop, trans.inverse, cv::Size(s, s), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
  } catch (const cv::Exception&) {
    return -14;
  } catch (const std::bad_alloc&) {
    return -14;
  }
  // At an unchanged size the pixels are written in place, so a pointer from an earlier run stays
  // valid but shows the new face.
  if (output_ != nullptr && output_->height == s && output_->width == s &&
      output_->data != nullptr) {
    std::memcpy(output_->data, crop.data, static_cast<size_t>(s) * s * 3);
  } else {
    // The new image is made before the old one is destroyed, so a failure here leaves output_ as
    // it was.
    QZFaceImageInstance* made = nullptr;
    if (qzface_create_img_instance(s, s, QZFACE_IMAGE_TYPE_BGR, crop.data, &made) != 0) return -2;
    uninit();
    output_ = made;
  }
  *result = output_;
  return 0;
}

// A landmark takes precedence over a box when both are given.
int FaceAbilityCropImage::run(const void* input, void** result) {
  const auto& in = *static_cast<const FaceCropImageInput*>(input);
  cv::RotatedRect rect;
  if (in.landmark != nullptr) {
    std::vector<cv::Point2f> points;
    FaceUtil::landmark_list_to_points(in.landmark->size, in.landmark->data, points);
    if (points.empty()) return -14;
    if (in.use_rotation) {
      if (FaceUtil::get_rotate_rect(points, rect) != 0) return -14;
    } else {
      // Without rotation the rectangle is the upright bounds of the points: x from 100 to 180
      // gives centre 140 and width 80.
      float min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
      for (const auto& p : points) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
      }
      rect = cv::RotatedRect(cv::Point2f((min_x + max_x) * 0.5f, (min_y + max_y) * 0.5f),
                             cv::Size2f(max_x - min_x, max_y - min_y), 0);
    }
  } else if (in.box != nullptr) {
    rect = cv::RotatedRect(cv::Point2f(in.box->center_x, in.box->center_y),
                           cv::Size2f(in.box->width, in.box->height), in.box->angle);
  } else {
    return -11;
  }
  // Computed in double so the range test comes before any cast to int. A rectangle 80 wide and 100
  // high with a ratio of 1.5 gives 120 columns and 150 rows; NaN fails the test too.
  const double rows_f = static_cast<double>(rect.size.height) * in.enlarge_ratio;
  const double cols_f = static_cast<double>(rect.size.width) * in.enlarge_ratio;
  // Below one pixel there is no crop, and a side beyond int has no size.
  if (!(rows_f >= 1 && cols_f >= 1 && rows_f < 2147483648.0 && cols_f < 2147483648.0)) return -14;
  const int rows = static_cast<int>(rows_f);
  const int cols = static_cast<int>(cols_f);
  // The rectangle's angle is in degrees, while cos and sin take radians.
  const float a = static_cast<float>(rect.angle * 0.017453292519943295);
  const float c = std::cos(a), s = std::sin(a);
  // Maps frame to crop: it undoes the rectangle's rotation and puts its centre at (cols / 2, rows
  // / 2). At angle 0, with centre x 140 and 80 columns, frame x 100 lands on crop x 0.
  const cv::Mat_<float> map =
      (cv::Mat_<float>(2, 3) << c, s,
       static_cast<float>(cols / 2) - (c * rect.center.x + s * rect.center.y), -s, c,
       static_cast<float>(rows / 2) - (-s * rect.center.x + c * rect.center.y));
  // Maps crop to frame; its last column is the frame position of the crop's origin.
  const cv::Mat_<float> back = FaceUtil::inverse_matrix(map);
  cv::Mat crop;
  try {
    // Without WARP_INVERSE_MAP OpenCV expects the source-to-destination matrix, hence map and not
    // back. Parts beyond the frame come out black.
    cv::warpAffine(frame_of(in.image), crop, map, cv::Size(cols, rows), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
  } catch (const cv::Exception&) {
    return -14;
  } catch (const std::bad_alloc&) {
    return -14;
  }
  // The flag depends on where the crop's origin falls: a position exactly on the frame's edge
  // still counts as inside.
  const float x = back(0, 2), y = back(1, 2);
  *in.out_of_bounds = (x < 0 || x > in.image->width || y > in.image->height || y < 0) ? 1 : 0;
  // A new image for each call; the ability keeps no pointer to it, so it is the caller's to
  // destroy.
  QZFaceImageInstance* made = nullptr;
  if (qzface_create_img_instance(rows, cols, QZFACE_IMAGE_TYPE_BGR, crop.data, &made) != 0)
    return -2;
  *result = made;
  return 0;
}

}  // namespace qzface

using qzface::FaceAbilityCropFace;
using qzface::FaceAbilityCropImage;

extern "C" int qzface_crop_face_get_default_conf(QZFaceCropFaceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  *conf = QZFaceCropFaceConf{0, 400, 2.0f};
  return QZFACE_OK;
}

extern "C" int qzface_load_crop_face(QZFaceHandle instance, const QZFaceCropFaceConf* conf) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  QZFaceCropFaceConf used{};
  qzface_crop_face_get_default_conf(&used);
  if (conf != nullptr) {
    // The ratio is a divisor in run and the size gives both sides of the crop, so both must be
    // positive; the negated test also refuses NaN.
    if (conf->crop_size <= 0 || !(conf->enlarge_ratio > 0)) return QZFACE_ERR_ARGUMENT;
    used = *conf;
  }
  return qzface::load_base_ability<FaceAbilityCropFace>(
      qzface::instance_of(instance), FaceAbilityCropFace::name, &used, 0, nullptr);
}

// The ability's destructor destroys its output image, so pointers obtained from qzface_crop_face
// must not be used after this.
extern "C" int qzface_unload_crop_face(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::instance_of(instance)->destroy_base_ability(FaceAbilityCropFace::name);
  return QZFACE_OK;
}

extern "C" int qzface_crop_face(QZFaceHandle instance, const QZFaceImageInstance* image,
                                const QZFaceLandmarkList* landmarks, QZFaceImageInstance** out) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  // Checked here because run reads the frame and the landmark list without testing these pointers.
  if (landmarks == nullptr || out == nullptr || landmarks->num <= 0 ||
      landmarks->landmarks == nullptr || !qzface::usable_frame(image))
    return QZFACE_ERR_ARGUMENT;
  // Holds only borrowed pointers and lives on the stack, which is enough because run keeps none of
  // them.
  const qzface::FaceCropFaceInput input{image, landmarks};
  return qzface::run_base_ability(qzface::instance_of(instance), FaceAbilityCropFace::name, &input,
                                  reinterpret_cast<void**>(out));
}

// This ability needs neither model nor configuration, so it is created and registered directly.
// The lookup first avoids an allocation when the name is already taken.
extern "C" int qzface_load_crop_image(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  auto* face = qzface::instance_of(instance);
  qzface::IFaceBaseAbility* existing = nullptr;
  if (face->get_base_ability(FaceAbilityCropImage::name, existing) == 0) return QZFACE_ERR_LOADED;
  auto* ability = new (std::nothrow) FaceAbilityCropImage();
  if (ability == nullptr) return QZFACE_ERR_MEMORY;
  if (face->set_base_ability(FaceAbilityCropImage::name, ability) != 0) {
    // A refused ability was not taken over by the instance, so it has to be deleted here.
    delete ability;
    return QZFACE_ERR_LOADED;
  }
  return QZFACE_OK;
}

extern "C" int qzface_unload_crop_image(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::instance_of(instance)->destroy_base_ability(FaceAbilityCropImage::name);
  return QZFACE_OK;
}

namespace {

// Callers have already checked the pointers and pass either a landmark or a box, with null for the
// other.
int crop_image(QZFaceHandle instance, const QZFaceImageInstance* image,
               const QZFaceLandmark* landmark, const QZFaceBBox* box, QZFaceImageInstance** out,
               int* out_of_bounds, bool use_rotation, float enlarge_ratio) {
  const qzface::FaceCropImageInput input{image,         landmark,      box,
                                         out_of_bounds, enlarge_ratio, use_rotation};
  return qzface::run_base_ability(qzface::instance_of(instance), FaceAbilityCropImage::name, &input,
                                  reinterpret_cast<void**>(out));
}

}  // namespace

// The ratio is not checked here; zero or NaN makes run return -14.
extern "C" int qzface_crop_image_with_landmark(QZFaceHandle instance,
                                               const QZFaceImageInstance* image,
                                               const QZFaceLandmark* landmark,
                                               QZFaceImageInstance** out, int* out_of_bounds,
                                               bool use_rotation, float enlarge_ratio) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  if (landmark == nullptr || out == nullptr || out_of_bounds == nullptr ||
      !qzface::readable(*landmark) || !qzface::usable_frame(image))
    return QZFACE_ERR_ARGUMENT;
  return crop_image(instance, image, landmark, nullptr, out, out_of_bounds, use_rotation,
                    enlarge_ratio);
}

extern "C" int qzface_crop_image_with_box(QZFaceHandle instance, const QZFaceImageInstance* image,
                                          const QZFaceBBox* box, QZFaceImageInstance** out,
                                          int* out_of_bounds, float enlarge_ratio) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  if (out == nullptr || out_of_bounds == nullptr || !qzface::usable_frame(image))
    return QZFACE_ERR_ARGUMENT;
  if (box == nullptr) {
    // Looked up first, so that an absent ability still answers -11.
    qzface::IFaceBaseAbility* ability = nullptr;
    if (qzface::instance_of(instance)->get_base_ability(FaceAbilityCropImage::name, ability) != 0)
      return QZFACE_ERR_NOT_LOADED;
    return QZFACE_ERR_RUN;
  }
  // use_rotation only matters for landmarks; a box brings its own angle, which run applies.
  return crop_image(instance, image, nullptr, box, out, out_of_bounds, false, enlarge_ratio);
}
