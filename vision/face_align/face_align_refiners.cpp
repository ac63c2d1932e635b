/*
 * Refines the eyes, irises and mouth of a face by running a separate network on a crop of the
 * part. A detect call boxes the part from the current landmarks, has make_face_crop cut the crop
 * and fill in the transform, and runs the network through run_once. The points then go back to
 * image coordinates through to_image and are stored by the layout's maps. The iris step takes its
 * box from eye landmarks, so it belongs after the eye step. Eye and iris steps can lengthen the
 * list and pad the scores to match, while the mouth step only overwrites.
 */
#include "vision/face_align/face_align_refiners.h"

#include <cmath>

#include "vision/face_align/landmark_layout.h"

namespace {

// The layout tables index landmarks up to 149 without further checks, so a shorter list must not
// get past this test.
bool refinable(const LandmarkShape& landmarks) {
  return landmarks.size() == 150 || landmarks.size() == 190;
}

std::unique_ptr<TarvoFace::FacePredictor> load(const std::string& path, int mode,
                                               const char* type_name, const unsigned char* bytes,
                                               uint32_t count) {
  // A network that fails to load shows up as failing predictions.
  auto network = std::make_unique<TarvoFace::VarsokLiteFacePredictor>();
  network->init(path, mode, type_name, bytes, count);
  return network;
}

// One run on one crop: the points of output 0, and the outputs themselves.
std::vector<std::vector<float>> run_once(TarvoFace::FacePredictor* network, const cv::Mat& crop,
                                         LandmarkShape& points) {
  // Cleared before the run so that a failure leaves an empty list, which the callers' size checks
  // then catch.
  points.clear();
  std::vector<std::vector<std::vector<float>>> outputs;
  // The batch holds a single crop, so outputs[0] is the result for that crop and outputs[0][0] the
  // values of its first output.
  if (network->predict(std::vector<cv::Mat>{crop}, outputs) != 0 || outputs.empty() ||
      outputs[0].empty())
    return {};
  const std::vector<float>& values = outputs[0][0];
  // Values come as x, y pairs and an odd last one is dropped: 39 values give 19 points.
  points.resize(values.size() / 2);
  for (size_t i = 0; i < points.size(); ++i) points[i] = {values[2 * i], values[2 * i + 1]};
  return outputs[0];
}

void to_image(const SimilarityTrans& trans, LandmarkShape& points) {
  ShapeVec s = to_shape_vec(points);
  // The same column serves as source and destination, which works because transShape clones its
  // source before writing.
  trans.transShape(s, s, 0);
  points = from_shape_vec(s);
}

cv::RotatedRect region_of(const LandmarkShape& landmarks, const std::vector<int>& indices,
                          int first, int second) {
  // The two axis arguments are positions in `indices`, not landmark numbers: positions 0 and 8 of
  // the first eye are landmarks 13 and 17.
  LandmarkShape part;
  part.reserve(indices.size());
  for (int index : indices) part.push_back(landmarks[index]);
  cv::RotatedRect rect;
  to_shape_vec(part).getRotRect({first, second}, rect);
  return rect;
}

// Positions from `first_position` on: set the landmark the map names when
// the list reaches it, else append (keys run in the order of the indices).
void write_extended(const std::map<int, int>& map, int first_position, int key_offset,
                    const LandmarkShape& points, LandmarkShape& landmarks) {
  int position = 0;
  for (const auto& [key, index] : map) {
    if (position++ < first_position) continue;
    // The offset lets a network that returns just the added points share the map: with an offset
    // of 19, key 19 reads point 0.
    const cv::Point2f& p = points[key - key_offset];
    // In a list of 150, index 150 is one past the end and is appended; in a list of 190 the same
    // index is overwritten.
    if (static_cast<int>(landmarks.size()) > index)
      landmarks[index] = p;
    else
      landmarks.push_back(p);
  }
}

// Keeps the scores already present and gives 1 to the points beyond them, so a list grown to 190
// has a score for each point.
void pad_scores(const LandmarkShape& landmarks, std::vector<float>& scores) {
  while (scores.size() < landmarks.size()) scores.push_back(1.0f);
}

cv::Point2f midpoint(const cv::Point2f& a, const cv::Point2f& b) { return (a + b) * 0.5f; }

float squared(const cv::Point2f& d) { return d.x * d.x + d.y * d.y; }

int input_width(TarvoFace::FacePredictor* network, int& height) {
  int channels = 0, width = 0;
  network->get_input_shape(channels, width, height);
  return width;
}

}  // namespace

void close_eye(LandmarkShape& p) {
  // Facing entries add up to 16, so 1 meets 15 and 7 meets 9 at their midpoint. Entries 0 and 8
  // stay put and keep the eye's width.
  for (int j = 1; j <= 7; ++j) p[j] = p[16 - j] = midpoint(p[j], p[16 - j]);
  p[16] = midpoint(p[2], p[14]);
  p[17] = midpoint(p[4], p[12]);
  p[18] = midpoint(p[6], p[10]);
}

FaceAlignEye::FaceAlignEye(const std::string& path, int mode, const unsigned char* bytes,
                           uint32_t count)
    : predictor(load(path, mode, "eye_landmark", bytes, count)) {}
FaceAlignEye::FaceAlignEye(std::unique_ptr<TarvoFace::FacePredictor> network)
    : predictor(std::move(network)) {}

void FaceAlignEye::init(const std::string& path, int mode, const unsigned char* bytes,
                        uint32_t count) {
  predictor = load(path, mode, "eye_landmark", bytes, count);
}

void FaceAlignEye::detect_eye(const cv::Mat& crop, LandmarkShape& points, float& confidence) {
  const auto outputs = run_once(predictor.get(), crop, points);
  // The second output counts as a confidence only when there are exactly two outputs and it has at
  // least two values; otherwise, and after a failed run, the confidence is 1.
  confidence = outputs.size() == 2 && outputs[1].size() >= 2 ? outputs[1][1] : 1.0f;
}

void FaceAlignEye::detect(const cv::Mat& image, LandmarkShape& landmarks,
                          std::vector<float>& scores, float scale, float close_ratio, float) {
  if (!predictor || !refinable(landmarks)) return;
  int height = 0;
  const int width = input_width(predictor.get(), height);
  for (int eye = 0; eye < 2; ++eye) {
    const cv::RotatedRect region = region_of(landmarks, eye_indexs_150[eye], 0, 8);
    cv::Mat crop;
    SimilarityTrans trans;
    make_face_crop(image, region, scale, width, height, crop, trans);
    LandmarkShape points;
    float confidence = 1;
    detect_eye(crop, points, confidence);
    // Keys 0 to 18 of the map read points 0 to 18. With fewer, this eye keeps its landmarks and
    // the loop goes on.
    if (points.size() < 19) continue;
    // Both distances are squared, so the threshold is a squared ratio too: lids 2 apart on an eye
    // 10 wide give 4 / 100 = 0.04.
    const float q = squared(points[4] - points[12]) / squared(points[0] - points[8]);
    // A collapsed eye gives 0 / 0, which fails the comparison, so the explicit test closes it as
    // well.
    if (q < close_ratio || std::isnan(q)) close_eye(points);
    to_image(trans, points);
    const auto& map = map_eye_to_face_190[eye];
    int position = 0;
    for (const auto& [key, index] : map) {
      if (position++ > 18) break;
      landmarks[index] = points[key];
    }
    // The added points sit at keys 19 to 38, hence the need for 39 points.
    if (points.size() >= 39) write_extended(map, 19, 0, points, landmarks);
  }
  pad_scores(landmarks, scores);
}

FaceAlignIris::FaceAlignIris(const std::string& path, int mode, const unsigned char* bytes,
                             uint32_t count)
    : predictor(load(path, mode, "iris_landmark", bytes, count)) {}
FaceAlignIris::FaceAlignIris(std::unique_ptr<TarvoFace::FacePredictor> network)
    : predictor(std::move(network)) {}

void FaceAlignIris::detect_iris(const cv::Mat& crop, LandmarkShape& points) {
  run_once(predictor.get(), crop, points);
}

void FaceAlignIris::detect(const cv::Mat& image, LandmarkShape& landmarks,
                           std::vector<float>& scores, float scale) {
  if (!predictor || !refinable(landmarks)) return;
  int height = 0;
  const int width = input_width(predictor.get(), height);
  struct Eye {
    int from, to, lid_a, lid_b, corner_a, corner_b, centre;
  };
  // The `corner` pair holds entries 4 and 12 of the eye component, which close_eye merges; the
  // `lid` pair holds entries 16 and 18, which stay apart on a closed eye of some width.
  const Eye eyes[] = {{13, 17, 96, 97, 15, 19, 21}, {30, 34, 106, 107, 32, 36, 38}};
  for (int eye = 0; eye < 2; ++eye) {
    const Eye& e = eyes[eye];
    const cv::Point2f axis = landmarks[e.to] - landmarks[e.from];
    const float theta = std::atan2(axis.y, axis.x);
    // Taking the larger distance keeps the square from shrinking to nothing when the eye has been
    // closed and one pair coincides.
    const float side = std::max(static_cast<float>(cv::norm(landmarks[e.lid_a] - landmarks[e.lid_b])),
                                static_cast<float>(cv::norm(landmarks[e.corner_a] - landmarks[e.corner_b])));
    const cv::RotatedRect region(landmarks[e.centre], cv::Size2f(side, side),
                                 static_cast<float>(theta * 180 / CV_PI));
    cv::Mat crop;
    SimilarityTrans trans;
    make_face_crop(image, region, scale, width, height, crop, trans);
    LandmarkShape points;
    detect_iris(crop, points);
    // This network returns just the 20 added points, so the 19 eye landmarks are left as they are.
    if (points.size() < 20) continue;
    to_image(trans, points);
    write_extended(map_eye_to_face_190[eye], 19, 19, points, landmarks);
  }
  pad_scores(landmarks, scores);
}

FaceAlignMouth::FaceAlignMouth(const std::string& path, int mode, const unsigned char* bytes,
                               uint32_t count)
    : predictor(load(path, mode, "mouth_landmark", bytes, count)) {}
FaceAlignMouth::FaceAlignMouth(std::unique_ptr<TarvoFace::FacePredictor> network)
    : predictor(std::move(network)) {}

void FaceAlignMouth::init(const std::string& path, int mode, const unsigned char* bytes,
                          uint32_t count) {
  predictor = load(path, mode, "mouth_landmark", bytes, count);
}

void FaceAlignMouth::detect_mouth(const cv::Mat& crop, LandmarkShape& points) {
  run_once(predictor.get(), crop, points);
}

void FaceAlignMouth::detect(const cv::Mat& image, LandmarkShape& landmarks, float scale) {
  if (!predictor || !refinable(landmarks)) return;
  int height = 0;
  const int width = input_width(predictor.get(), height);
  // Positions 0 and 12 of the mouth list are landmarks 58 and 62, which set the tilt of the box.
  const cv::RotatedRect region = region_of(landmarks, mouth_indexs_150, 0, 12);
  cv::Mat crop;
  SimilarityTrans trans;
  make_face_crop(image, region, scale, width, height, crop, trans);
  LandmarkShape points;
  detect_mouth(crop, points);
  // The mouth map has keys 0 to 47. No landmark is added here, which is why this method needs no
  // score list.
  if (points.size() < 48) return;
  to_image(trans, points);
  for (const auto& [key, index] : map_mouth_to_face_150[0]) landmarks[index] = points[key];
}
