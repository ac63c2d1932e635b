/*
 * Turns an image and its face landmarks into one network input patch per face, in the order of the
 * landmark list. A similarity first moves each face onto the halved reference in a 300 x 300
 * frame, and a fixed window of that frame, shrunk to two thirds, then becomes the patch, so one
 * patch position means the same place on each face. The depth variant sends its depth picture down
 * the same path as the colour and joins the two at the end. The run methods append to the caller's
 * vector without clearing it, and the first face that fails ends the run.
 */
#include "vision/analysis/feature/face_feature_preprocess.h"

#include <opencv2/imgproc.hpp>

#include "vision/face_util.h"
#include "vision/shape_vec.h"

namespace qzface {
namespace {

// Landmark i is fitted to the pair at 2i and 2i + 1, so the order here must match the landmark
// order. The first point halves to (78.80, 140.76) and lands near (8.53, 41.84) in a 112 x 112
// patch: (78.80 - 66) * 2 / 3 and (140.76 - 78) * 2 / 3.
const float kReference[144] = {
    157.594f, 281.515f, 159.530f, 326.897f, 165.556f, 372.681f, 179.568f, 418.454f, 211.407f,
    461.482f, 254.468f, 490.357f, 300.358f, 501.165f, 346.073f, 490.651f, 389.282f, 460.970f,
    419.590f, 418.328f, 432.718f, 373.495f, 438.800f, 328.568f, 441.038f, 283.865f, 205.285f,
    273.873f, 219.591f, 264.553f, 234.721f, 261.673f, 249.835f, 264.927f, 263.169f, 275.954f,
    249.178f, 279.138f, 234.144f, 280.603f, 218.896f, 278.713f, 235.864f, 270.891f, 187.329f,
    237.521f, 205.594f, 218.319f, 229.106f, 213.754f, 252.208f, 217.118f, 272.468f, 232.881f,
    250.710f, 232.424f, 228.853f, 230.823f, 207.398f, 232.534f, 338.319f, 276.311f, 351.776f,
    265.405f, 366.964f, 262.457f, 381.891f, 265.667f, 395.379f, 275.075f, 382.281f, 279.683f,
    367.337f, 281.407f, 352.169f, 279.767f, 365.363f, 271.476f, 329.329f, 233.264f, 349.734f,
    217.638f, 372.754f, 214.492f, 396.109f, 219.380f, 414.210f, 239.088f, 394.286f, 233.653f,
    372.916f, 231.539f, 351.121f, 232.920f, 282.246f, 276.391f, 276.992f, 300.955f, 271.649f,
    325.530f, 261.390f, 355.372f, 280.915f, 356.183f, 320.863f, 356.486f, 340.208f, 356.008f,
    330.085f, 325.859f, 324.525f, 301.052f, 318.989f, 276.341f, 301.016f, 336.464f, 249.832f,
    414.128f, 273.419f, 399.394f, 300.984f, 396.665f, 328.501f, 399.837f, 351.589f, 415.054f,
    328.468f, 430.062f, 300.400f, 435.151f, 272.454f, 429.426f, 275.102f, 410.364f, 300.821f,
    410.308f, 326.652f, 410.898f, 325.562f, 416.694f, 300.520f, 417.516f, 275.695f, 416.211f};

// An empty list is refused too, so the runs answer -1 for it and do not succeed with no patches.
bool usable(const QZFaceLandmarkList* landmarks) {
  return landmarks != nullptr && landmarks->num > 0 && landmarks->landmarks != nullptr;
}

// The fit pairs point i with reference point i: only whole 72-point faces.
bool has_72_points(const QZFaceLandmark& face) { return face.data != nullptr && face.size == 144; }

}  // namespace

FaceFeaturePreprocessor::FaceFeaturePreprocessor() : reference_(kReference, kReference + 144) {}

int FaceFeaturePreprocessor::_tarvo_affine_transform_72pts(const cv::Mat& image,
                                                           const std::vector<cv::Point2f>& points,
                                                           cv::Mat& aligned) const {
  // A buffer that already has the right size and type is reused; any other is replaced by a black
  // one.
  if (aligned.rows != 300 || aligned.cols != 300 || aligned.type() != image.type())
    aligned = cv::Mat::zeros(300, 300, image.type());
  std::vector<float> face, half;
  for (const auto& p : points) face.insert(face.end(), {p.x, p.y});
  // Halving takes the 600 x 600 reference into the 300 x 300 output frame; the window in
  // get_main_patch is measured in that frame.
  for (float v : reference_) half.push_back(v * 0.5f);
  ShapeVec src, dst;
  src.from_float_vec(face);
  dst.from_float_vec(half);
  SimilarityTrans trans;
  // The face is the source and the reference the target; swapped, the fit would move the image
  // away from the reference.
  trans.set_trans_matrix(src, dst);
  trans.trans_image(image, aligned, cv::INTER_LINEAR, 0);
  return 0;
}

// The window spans x 66 to 234 and y 78 to 246, so the aligned image must be at least that large:
// OpenCV throws on a rectangle that leaves the matrix.
int FaceFeaturePreprocessor::get_main_patch(const cv::Mat& aligned, cv::Mat& patch) {
  cv::resize(aligned(cv::Rect(66, 78, 168, 168)), patch, cv::Size(112, 112), 0, 0,
             cv::INTER_LINEAR);
  return 0;
}

int FaceFeaturePreprocessor::_preprocess_input_data(const cv::Mat& image, const QZFaceLandmark* face,
                                                    cv::Mat& patch) {
  if (image.empty() || face == nullptr || !has_72_points(*face)) return -1;
  std::vector<cv::Point2f> points;
  FaceUtil::landmark_list_to_points(face->size, face->data, points);
  cv::Mat aligned;
  _tarvo_affine_transform_72pts(image, points, aligned);
  return get_main_patch(aligned, patch);
}

// When a later face fails, the patches of the faces before it stay in the vector beside the -1.
int FaceFeaturePreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                                 const QZFaceLandmarkList* landmarks,
                                 std::vector<cv::Mat>& patches) {
  if (image.empty() || !usable(landmarks)) return -1;
  if (predictor != nullptr) predictor->get_input_shape();  // the patch is 112 x 112 regardless
  for (int32_t i = 0; i < landmarks->num; ++i) {
    cv::Mat patch;
    if (_preprocess_input_data(image, &landmarks->landmarks[i], patch) != 0) return -1;
    patches.push_back(patch);
  }
  return 0;
}

// Unlike the base run, this one needs a predictor, because the patch size comes from its input
// shape.
int FaceIDFeaturePreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                                   const QZFaceLandmarkList* landmarks,
                                   std::vector<cv::Mat>& patches) {
  if (image.empty() || !usable(landmarks) || predictor == nullptr) return -1;
  const Shape shape = predictor->get_input_shape();
  int h = 0, w = 0;
  input_height_width(shape, h, w);
  // A negative extent sizes no patch; one of 0 gives patches of no pixels.
  if (h < 0 || w < 0) return -1;
  // Three corner pairs fix the affine map exactly: x' = (x - 66) * 2 / 3 and y' = (y - 78) * 2 /
  // 3, so (150, 162) goes to (56, 56). The target stays 112 wide whatever w and h are; a smaller
  // network sees the upper left part of the window, not a smaller copy of it.
  const cv::Point2f from[3] = {{66, 78}, {66, 246}, {234, 78}};
  const cv::Point2f to[3] = {{0, 0}, {0, 112}, {112, 0}};
  const cv::Mat m = cv::getAffineTransform(from, to);
  for (int32_t i = 0; i < landmarks->num; ++i) {
    const QZFaceLandmark& face = landmarks->landmarks[i];
    if (!has_72_points(face)) return -1;
    std::vector<cv::Point2f> points;
    FaceUtil::landmark_list_to_points(face.size, face.data, points);
    // Sized before the warp, so that a face still adds its patch when the warp is skipped.
    cv::Mat aligned, patch(h, w, image.type());
    _tarvo_affine_transform_72pts(image, points, aligned);
    if (!no_pixels(h, w))
      cv::warpAffine(aligned, patch, m, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                     cv::Scalar::all(0));
    patches.push_back(patch);
  }
  return 0;
}

int FaceRGBDFeaturePreprocessor::_preprocess_depth_image(const cv::Mat& depth,
                                                         const float* coordinates, int count,
                                                         cv::Mat& out) {
  if (coordinates == nullptr || count <= 0) return -1;
  std::vector<cv::Point2f> points;
  FaceUtil::landmark_list_to_points(count, coordinates, points);
  // Up to 20 unusable points are tolerated; the 21st refuses the face.
  if (FaceUtil::normaliize_depth_img(depth, out, points) > 20) return -2;
  return out.type() == CV_8UC1 ? 0 : -3;
}

// The caller's patches are touched only after the depth and colour of all faces have succeeded, so
// a failure adds nothing.
int FaceRGBDFeaturePreprocessor::run(INNPredictor* predictor, const cv::Mat& colour,
                                     const cv::Mat& depth, const QZFaceLandmarkList* landmarks,
                                     std::vector<cv::Mat>& patches) {
  if (colour.empty() || depth.empty() || !usable(landmarks)) return -1;
  std::vector<cv::Mat> depth_patches;
  for (int32_t i = 0; i < landmarks->num; ++i) {
    const QZFaceLandmark& face = landmarks->landmarks[i];
    cv::Mat normalised, three, patch;
    // The helper's three error codes all become -3 here, and so does a face that is not 72 points,
    // since depth is handled before colour.
    if (_preprocess_depth_image(depth, face.data, face.size, normalised) != 0) return -3;
    // The three channels are equal, so taking channel 0 back after the alignment loses nothing.
    cv::merge(std::vector<cv::Mat>{normalised, normalised, normalised}, three);
    if (_preprocess_input_data(three, &face, patch) != 0) return -3;
    depth_patches.push_back(patch);
  }
  std::vector<cv::Mat> colour_patches;
  // The same landmarks and alignment are used as for the depth, so entry i of both vectors shows
  // the same face at the same pixels.
  if (FaceFeaturePreprocessor::run(predictor, colour, landmarks, colour_patches) != 0) return -1;
  for (size_t i = 0; i < colour_patches.size(); ++i) {
    std::vector<cv::Mat> channels;
    cv::split(colour_patches[i], channels);
    cv::Mat first_of_depth;
    cv::extractChannel(depth_patches[i], first_of_depth, 0);
    channels.push_back(first_of_depth);
    cv::Mat four;
    // Depth goes last, after the colour channels. The merge needs one element type throughout, so
    // the colour image must be 8-bit like the depth.
    cv::merge(channels, four);
    patches.push_back(four);
  }
  return 0;
}

}  // namespace qzface
