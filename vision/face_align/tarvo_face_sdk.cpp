/*
 * Follows faces from frame to frame and finds new ones in candidate boxes. The public track first
 * updates the known faces, then drops the boxes they already cover, aligns the remaining ones and
 * removes overlapping results. Known and new faces both pass through the landmark network and then
 * refine, but only known ones are smoothed against their previous landmarks. Without a landmark
 * network the inner track and align return -1, so an init call or set_networks must come first.
 * Flags, thresholds, the track id counter and the key frames are members shared by these steps,
 * and no locking guards them here.
 */
#include "vision/face_align/tarvo_face_sdk.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "vision/face_align/landmark_layout.h"

// The same 19 indices as component 3 of the layout; eyeSelfOccluDet uses them to index scores, so
// the largest index here and in the list below sets the score count it demands.
const std::vector<int> left_eye_idx = {13, 88, 14, 89, 15, 90, 16, 91, 17, 92,
                                       18, 93, 19, 94, 20, 95, 96, 21, 97};
const std::vector<int> right_eye_idx = {30, 98,  31, 99,  32, 100, 33,  101, 34, 102,
                                        35, 103, 36, 104, 37, 105, 106, 38,  107};

namespace {

constexpr int32_t kLastTrackId = 2147483647;

bool is_full(const LandmarkShape& shape) { return shape.size() == 150 || shape.size() == 190; }

// Truncation toward zero that stays within int: caller points can be
// anything, and a float beyond int has no truncated value.
int32_t truncated(float v) {
  // A value that is no number would fail both range tests and reach the cast, so it is caught
  // first.
  if (!(v == v)) return 0;
  // The largest float below 2 to the power 31, so anything from here up is taken as the int
  // maximum.
  if (v >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Measures the spread in x alone, cut to a whole number: points from 10.2 to 50.9 give 40.
int32_t extent(const LandmarkShape& shape) {
  if (shape.empty()) return 0;
  float lo = shape[0].x, hi = shape[0].x;
  for (const auto& p : shape) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  return truncated(hi - lo);
}

// The box along the line from point i to point j; all zero unless the set
// holds both.
cv::RotatedRect rot_rect(const LandmarkShape& shape, int i, int j) {
  cv::RotatedRect rect(cv::Point2f(0, 0), cv::Size2f(0, 0), 0);
  to_shape_vec(shape).getRotRect({i, j}, rect);
  return rect;
}

// Landmarks 13 and 34 are entry 0 of the first eye and entry 8 of the second, so the box follows
// the line through both eyes. Other list lengths give an empty box at the origin.
cv::RotatedRect face_region(const LandmarkShape& shape) {
  if (shape.size() == 3) return rot_rect(shape, 0, 1);
  if (is_full(shape)) return rot_rect(shape, 13, 34);
  return cv::RotatedRect(cv::Point2f(0, 0), cv::Size2f(0, 0), 0);
}

double distance(const cv::Point2f& a, const cv::Point2f& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// How far the five anchor points moved, relative to the face's size.
float motion(const LandmarkShape& prev, const LandmarkShape& cur, const cv::Rect& box) {
  // Index 41 is the highest anchor. The result for shorter lists fails every comparison, and track
  // takes that as movement.
  if (prev.size() < 42 || cur.size() < 42) return std::numeric_limits<float>::quiet_NaN();
  double sum = 0;
  for (int i : {0, 6, 12, 24, 41}) sum += distance(prev[i], cur[i]);
  // The factor 0.2 turns the sum of five distances into their mean: 4 pixels each on a box of 200
  // by 100 gives 4 / 200 = 0.02.
  return static_cast<float>(sum * 0.2 / std::max(box.width, box.height));
}

struct IntBox {
  // Kept in 64 bits because the sum of two int values, as in x1, can go past an int.
  int64_t x0 = 0, y0 = 0, w = 0, h = 0;
  int64_t x1() const { return x0 + w; }
  int64_t y1() const { return y0 + h; }
};

IntBox int_box(const LandmarkShape& shape) {
  IntBox box;
  if (shape.empty()) return box;
  float min_x = shape[0].x, max_x = shape[0].x, min_y = shape[0].y, max_y = shape[0].y;
  for (const auto& p : shape) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  box.x0 = truncated(min_x);
  // The difference is truncated, not the two ends: 1.9 to 4.1 gives a width of 2, not 3.
  box.w = truncated(max_x - min_x);
  box.y0 = truncated(min_y);
  box.h = truncated(max_y - min_y);
  return box;
}

}  // namespace

TarvoFaceSDK::~TarvoFaceSDK() {
  // Points into landmark_nets without owning anything, so it is cleared before the networks go.
  landmark_net = nullptr;
  landmark_nets.clear();
  eye_refiner.reset();
  angle_net.reset();
  mouth_refiner.reset();
  iris_refiner.reset();
  key_frames.clear();
}

int TarvoFaceSDK::init_angle_model(const std::string& path, int mode, const unsigned char* bytes,
                                   uint32_t count) {
  // The file is looked for only when no bytes are given. A missing one returns before angle_net is
  // touched, so an earlier network stays in use.
  if (count == 0 && !is_exist(path)) {
    std::cerr << path << " is not a file" << std::endl;
    return -1;
  }
  angle_net = std::make_unique<FaceAlignCascadedCNN>(path, mode, bytes, count);
  name = "track";
  return 0;
}

int TarvoFaceSDK::init_track_multi_model(const std::vector<std::string>& paths,
                                         const std::string& eye_path, const std::string& mouth_path,
                                         const std::string& iris_path, int mode,
                                         const std::vector<const unsigned char*>& models,
                                         const std::vector<uint32_t>& counts, int n,
                                         const unsigned char* eye_bytes, uint32_t eye_count,
                                         const unsigned char* mouth_bytes, uint32_t mouth_count,
                                         const unsigned char* iris_bytes, uint32_t iris_count) {
  // Reset before loading, so that a return while loading landmark networks leaves this pointer
  // null and tracking refuses to run.
  landmark_net = nullptr;
  landmark_nets.clear();
  const auto missing = [](const std::string& path) {
    std::cerr << path << " is not a file" << std::endl;
    return -1;
  };
  // A positive n selects the in-memory models and ignores `paths`.
  if (n > 0) {
    for (int i = 0; i < n; ++i) {
      // Lists shorter than n are padded with null and 0 rather than read past their end.
      const unsigned char* bytes = static_cast<size_t>(i) < models.size() ? models[i] : nullptr;
      const uint32_t count = static_cast<size_t>(i) < counts.size() ? counts[i] : 0;
      landmark_nets.push_back(std::make_unique<FaceAlignCascadedCNN>("", mode, bytes, count));
    }
  } else {
    for (const auto& path : paths) {
      if (!is_exist(path)) return missing(path);
      landmark_nets.push_back(std::make_unique<FaceAlignCascadedCNN>(path, mode, nullptr, 0));
    }
  }
  if (landmark_nets.empty()) return -1;
  // The front network is the one used for detection; the vector keeps owning it.
  landmark_net = landmark_nets.front().get();
  // A refiner comes from its bytes when it has some, else from a readable
  // path; with neither there is none.
  const auto wanted = [&](const std::string& path, uint32_t count, bool& from_path) {
    from_path = count == 0 && !path.empty();
    return count != 0 || from_path;
  };
  bool from_path = false;
  if (wanted(eye_path, eye_count, from_path)) {
    if (from_path && !is_exist(eye_path)) return missing(eye_path);
    eye_refiner =
        std::make_unique<FaceAlignEye>(from_path ? eye_path : "", mode, eye_bytes, eye_count);
  }
  if (wanted(mouth_path, mouth_count, from_path)) {
    if (from_path && !is_exist(mouth_path)) return missing(mouth_path);
    mouth_refiner = std::make_unique<FaceAlignMouth>(from_path ? mouth_path : "", mode, mouth_bytes,
                                                     mouth_count);
  }
  if (wanted(iris_path, iris_count, from_path)) {
    if (from_path && !is_exist(iris_path)) return missing(iris_path);
    iris_refiner =
        std::make_unique<FaceAlignIris>(from_path ? iris_path : "", mode, iris_bytes, iris_count);
  }
  name = "track";
  return 0;
}

// Takes ownership of all five. A null refiner or angle network switches its step off, and a null
// landmark network makes track and align fail.
void TarvoFaceSDK::set_networks(std::unique_ptr<FaceAlignCascadedCNN> landmark,
                                std::unique_ptr<FaceAlignCascadedCNN> angle,
                                std::unique_ptr<FaceAlignEye> eye,
                                std::unique_ptr<FaceAlignMouth> mouth,
                                std::unique_ptr<FaceAlignIris> iris) {
  landmark_net = nullptr;
  landmark_nets.clear();
  if (landmark) {
    landmark_nets.push_back(std::move(landmark));
    landmark_net = landmark_nets.front().get();
  }
  angle_net = std::move(angle);
  eye_refiner = std::move(eye);
  mouth_refiner = std::move(mouth);
  iris_refiner = std::move(iris);
  name = "track";
}

int TarvoFaceSDK::track(const cv::Mat& image, std::vector<LandMarkInfo>& faces,
                        std::vector<cv::RotatedRect>& rects, ScreenOrient orientation, float factor,
                        bool eye, bool mouth, bool iris) {
  if (faces.empty() && rects.empty()) return 0;
  // Stored as members because refine, called from both paths below, reads them.
  eye_enabled = eye;
  mouth_enabled = mouth;
  iris_enabled = iris;
  // Each pass moves one face of the smallest extent to the end.
  while (faces.size() > static_cast<size_t>(std::max(max_faces, 0))) {
    // One pass over extents 40, 90, 60 swaps twice and gives 90, 60, 40, after which 40 is
    // dropped.
    for (size_t i = 1; i < faces.size(); ++i)
      if (extent(faces[i - 1].landmarks) < extent(faces[i].landmarks))
        std::swap(faces[i - 1], faces[i]);
    faces.pop_back();
  }
  track(image, faces, factor);
  // Runs after tracking so that the boxes are compared with where the faces are now.
  remove_tracked_faces(rects, faces);
  const int64_t room = static_cast<int64_t>(max_faces) - static_cast<int64_t>(faces.size());
  while (static_cast<int64_t>(rects.size()) > std::max<int64_t>(room, 0)) {
    // With widths 50, 80, 30 and room for two, the pass gives 80, 50, 30 and the box of width 30
    // goes.
    for (size_t i = 1; i < rects.size(); ++i)
      if (!(rects[i - 1].size.width >= rects[i].size.width)) std::swap(rects[i - 1], rects[i]);
    rects.pop_back();
  }
  // A separate list is needed because align clears its output, which would lose the tracked faces.
  std::vector<LandMarkInfo> found;
  align(image, rects, found, orientation, factor);
  for (auto& face : found) faces.push_back(std::move(face));
  // Comes last so that new faces are also checked against the tracked ones.
  remove_overlap_face(faces);
  return 0;
}

// The order matters: the iris step reads the eye landmarks just written, and closing the mouth
// works on the refined lips.
void TarvoFaceSDK::refine(const cv::Mat& image, LandMarkInfo& face) {
  if (eye_refiner && eye_enabled) {
    eye_refiner->detect(image, face.landmarks, face.point_scores, eye_crop_scale, eye_close_ratio,
                        eye_spare_value);
    // Nested on purpose of effect: irises are refined only when the eye step is present and
    // enabled.
    if (iris_refiner && iris_enabled)
      iris_refiner->detect(image, face.landmarks, face.point_scores, iris_crop_scale);
  }
  if (mouth_refiner && mouth_enabled)
    mouth_refiner->detect(image, face.landmarks, mouth_crop_scale);
  // Needs no mouth network; a negative ratio turns it off.
  if (mouth_close_ratio >= 0) mouth_thresolding(face.landmarks, mouth_close_ratio);
}

int TarvoFaceSDK::track(const cv::Mat& image, std::vector<LandMarkInfo>& faces, float factor) {
  if (faces.empty()) return 0;
  cv::Mat grey = image;
  // Colour conversion expects a three or four channel image, so key frame mode cannot be used with
  // a single-channel one.
  if (key_frame_mode) cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  if (landmark_net == nullptr) return -1;
  for (auto& face : faces) {
    // Copied before anything is overwritten, since both the motion test and the smoothing compare
    // with the previous frame.
    const LandmarkShape prev = face.landmarks;
    const cv::Rect box = prev.empty() ? cv::Rect() : cv::boundingRect(prev);
    // Starts the network from the last landmarks taken as stable instead of the latest output, so
    // small shifts do not build up from frame to frame. At most 150 are restored, which leaves the
    // added eye points alone.
    if (!face.stable_landmarks.empty() && stability_threshold >= 0) {
      const size_t n = std::min({size_t{150}, face.stable_landmarks.size(), face.landmarks.size()});
      std::copy_n(face.stable_landmarks.begin(), n, face.landmarks.begin());
    }
    landmark_net->detect(image, cv::RotatedRect(cv::Point2f(0, 0), cv::Size2f(0, 0), 0),
                         face.landmarks, face.point_scores, face.score, factor);
    if (stability_threshold >= 0) {
      const float moved = motion(prev, face.landmarks, box);
      // Written as a negation so that a motion that is no number also renews the stable set. The
      // set is taken before refine and smoothing.
      if (!(moved <= stability_threshold) || face.stable_landmarks.empty())
        face.stable_landmarks = face.landmarks;
    }
    refine(image, face);
    // Smoothing follows refinement so that the refined points are steadied too, and precedes the
    // key frame so that it stores the final landmarks.
    landmark_smoothing(prev, face.landmarks, smooth_decay, smooth_cutoff);
    if (key_frame_mode) prepare_flow_key_frame(grey, face);
  }
  // Entries not renewed in the loop above belong to faces that are no longer tracked and are
  // erased. The others have their mark reset for the next call.
  if (key_frame_mode) {
    for (auto it = key_frames.begin(); it != key_frames.end();) {
      if (it->second.touched) {
        it->second.touched = false;
        ++it;
      } else {
        // erase returns the next entry, so the iterator must not be advanced again in this branch.
        it = key_frames.erase(it);
      }
    }
  }
  return 0;
}

int TarvoFaceSDK::align(const cv::Mat& image, std::vector<cv::RotatedRect>& rects,
                        std::vector<LandMarkInfo>& faces, ScreenOrient orientation, float factor) {
  // Returns before the clear, so with no boxes the caller's list keeps its contents.
  if (rects.empty()) return 0;
  faces.clear();
  if (landmark_net == nullptr) return -1;
  std::vector<LandmarkShape> shapes;
  std::vector<std::vector<float>> scores;
  std::vector<float> confidences;
  // The angle network fills the same lists that the landmark network is then given, so it has to
  // run first.
  if (angle_net) angle_net->detect(image, rects, shapes, scores, confidences, orientation, 1.5f);
  landmark_net->detect(image, rects, shapes, scores, confidences, orientation, factor);
  // The three lists are read side by side, so only entries present in all of them are used.
  const size_t n = std::min({shapes.size(), scores.size(), confidences.size()});
  for (size_t i = 0; i < n; ++i) {
    // The negated test also drops a confidence that is no number. Rejected faces use up no track
    // id.
    if (!(confidences[i] >= confidence_threshold)) continue;
    LandMarkInfo face;
    face.landmarks = shapes[i];
    face.point_scores = scores[i];
    face.score = confidences[i];
    // Wrapping before the increment keeps the counter from overflowing: after 2147483646 has been
    // given out, the next face gets 0.
    if (next_track_id == kLastTrackId) next_track_id = 0;
    face.track_id = next_track_id++;
    faces.push_back(std::move(face));
  }
  for (auto& face : faces) refine(image, face);
  return 0;
}

int TarvoFaceSDK::remove_tracked_faces(std::vector<cv::RotatedRect>& rects,
                                       const std::vector<LandMarkInfo>& faces) {
  const int64_t room = static_cast<int64_t>(max_faces) - static_cast<int64_t>(faces.size());
  // With no free place left no box can be used, so all are dropped without comparing.
  if (room <= 0) {
    rects.clear();
    return 0;
  }
  if (faces.empty()) return 0;
  std::vector<cv::RotatedRect> regions;
  regions.reserve(faces.size());
  for (const auto& face : faces) regions.push_back(face_region(face.landmarks));
  std::vector<cv::RotatedRect> kept;
  for (const auto& r : rects) {
    double nearest = 1e11;
    for (const auto& region : regions) {
      const double d = distance(r.center, region.center);
      // The larger quotient measures the distance in units of the narrower box. Centres 60 apart
      // with widths 100 and 80 give 0.75, and the box is dropped; with widths 100 and 50 they give
      // 1.2, and it is kept.
      nearest = std::min(nearest, std::max(d / r.size.width, d / region.size.width));
    }
    if (nearest > 1) kept.push_back(r);
  }
  rects = std::move(kept);
  return 0;
}

int TarvoFaceSDK::remove_overlap_face(std::vector<LandMarkInfo>& faces) {
  const size_t n = faces.size();
  if (n < 2) return 0;
  // Sorts by falling track id, so the faces after a given one have lower ids. The result keeps
  // this order.
  for (size_t pass = 0; pass + 1 < n; ++pass)
    for (size_t i = 1; i < n; ++i)
      if (faces[i - 1].track_id < faces[i].track_id) std::swap(faces[i - 1], faces[i]);
  std::vector<IntBox> boxes;
  boxes.reserve(n);
  for (const auto& face : faces) boxes.push_back(int_box(face.landmarks));
  std::vector<LandMarkInfo> kept;
  // A face is compared only with those after it, so of an overlapping pair the one with the higher
  // id is dropped. The last face has nothing to lose against and stays.
  for (size_t c = 0; c < n; ++c) {
    float largest = 0;
    for (size_t j = c + 1; j < n; ++j) {
      const IntBox& a = boxes[c];
      const IntBox& b = boxes[j];
      const int64_t ow = std::min(a.x1(), b.x1()) - std::max(a.x0, b.x0);
      double area = 0;
      if (ow >= 0) {
        const int64_t oh = std::min(a.y1(), b.y1()) - std::max(a.y0, b.y0);
        if (oh >= 0) area = static_cast<double>(ow) * static_cast<double>(oh);
      }
      // Products of two int extents fit 64 bits only in double.
      const double smaller =
          std::min(static_cast<double>(a.w) * a.h, static_cast<double>(b.w) * b.h);
      // An empty box covers nothing.
      const float ratio = smaller > 0 ? static_cast<float>(area / smaller) : 0;
      largest = std::max(largest, ratio);
    }
    if (largest < 0.2f) kept.push_back(std::move(faces[c]));
  }
  faces = std::move(kept);
  return 0;
}

int TarvoFaceSDK::prepare_flow_key_frame(const cv::Mat& grey, const LandMarkInfo& face) {
  const size_t count = face.landmarks.size();
  cv::RotatedRect region(cv::Point2f(0, 0), cv::Size2f(0, 0), 0);
  if (count == 3)
    region = rot_rect(face.landmarks, 0, 1);
  else if (count == 72 || count == 150)
    region = rot_rect(face.landmarks, 13, 34);
  else if (count == 95)
    region = rot_rect(face.landmarks, 23, 22);
  // Creates the entry for this track id or reuses the one from the frame before.
  TrackInfo& entry = key_frames[face.track_id];
  entry.face = face;
  // Allocated up front because transImage takes the size of its output from it.
  entry.patch = cv::Mat::zeros(40, 40, CV_8UC1);
  cv::Mat unused;
  SimilarityTrans trans;
  // Called for its transform; the crop it makes is not used, and the patch is cut below with
  // nearest-pixel sampling instead.
  make_face_crop(grey, region, 1.5f, 40, 40, unused, trans);
  trans.transImage(grey, entry.patch, cv::INTER_NEAREST, 0);
  entry.patch_weight = 0;
  // Protects the entry from the sweep at the end of track.
  entry.touched = true;
  return 0;
}

void TarvoFaceSDK::eyeSelfOccluDet(LandMarkInfo& face) {
  const LandmarkShape& p = face.landmarks;
  // Landmark 57 and score 107 are the highest ones read.
  if (p.size() < 58 || face.point_scores.size() < 108) return;
  const cv::Point2f projection = calPLProjection(p[1], p[11], p[57]);
  const cv::Point2f middle = (p[1] + p[11]) * 0.5f;
  const cv::Point2f offset = projection - middle;
  // Tells how far landmark 57 lies from the middle of the line between 1 and 11, as a share of its
  // length. With 1 at (0,0), 11 at (100,0) and 57 at (80,40), the offset is 30 and the share 0.3.
  float m = static_cast<float>(cv::norm(offset) / cv::norm(p[1] - p[11]));
  // The sign records the side, and so which eye's scores are set to 0; the landmarks themselves
  // stay.
  if (offset.x < 0) m = -m;
  if (m > self_occlusion_threshold)
    for (int i : right_eye_idx) face.point_scores[i] = 0;
  if (m < -self_occlusion_threshold)
    for (int i : left_eye_idx) face.point_scores[i] = 0;
}

void TarvoFaceSDK::get_net_input_shape(int& channels, int& width, int& height) {
  // Values of -1 tell the caller that there is no landmark network to ask.
  channels = width = height = -1;
  if (landmark_net != nullptr) landmark_net->get_net_input_shape(channels, width, height);
}

void TarvoFaceSDK::get_net_mean_std(float mean[3], float deviation[3]) const {
  std::copy_n(net_mean, 3, mean);
  std::copy_n(net_std, 3, deviation);
}

void landmark_smoothing(const LandmarkShape& prev, LandmarkShape& cur, float decay, float cutoff) {
  // Other sets have no parts to smooth by.
  if (prev.empty() || !is_full(prev)) return;
  // The width of the box round the whole set along the line from 13 to 34, not the distance
  // between those two points.
  const double width = rot_rect(prev, 13, 34).size.width;
  // The larger table needs both sets at 190. Otherwise the added eye points are left unsmoothed,
  // as they have no counterpart.
  const auto& table =
      prev.size() == 190 && cur.size() == 190 ? componets_idx_190 : componets_idx_150;
  for (size_t g = 0; g < table.size(); ++g) {
    const auto& part = table[g];
    if (part.empty()) continue;
    const int largest = *std::max_element(part.begin(), part.end());
    if (static_cast<size_t>(largest) >= cur.size()) continue;
    double sum = 0;
    for (int i : part) sum += distance(cur[i], prev[i]);
    // The mean movement of the part as a share of the face width, so one setting suits near and
    // far faces. One weight per part lets its points move together.
    const double m = sum / (static_cast<double>(part.size()) * width);
    // An unmoved part of a face without width divides 0 by 0: its points
    // stand instead of becoming no number.
    double w = 0;
    // The weight is the share of the old position: large for small movements, 0 from the cutoff
    // on. With movement 0.02 and decay 0.02 it is exp(-1), about 0.37, while the added eye points
    // get exp(-4), about 0.02, and follow almost at once.
    if (!(m >= cutoff) && !std::isnan(m))
      w = g == 8 || g == 9 ? std::exp(-200 * m) : std::exp(-m / decay);
    for (int i : part) {
      cur[i].x = static_cast<float>(cur[i].x * (1 - w) + prev[i].x * w);
      cur[i].y = static_cast<float>(cur[i].y * (1 - w) + prev[i].y * w);
    }
  }
}

void landmark_smoothing(const std::vector<int32_t>& prev, const std::vector<int32_t>& cur,
                        std::vector<int32_t>& out, float b, float c) {
  // The first call has no output to update and takes the current values unchanged.
  if (out.empty()) {
    out = cur;
    return;
  }
  const float b2 = b * b;
  // The output is not resized, so entries past the shortest list keep their old values.
  const size_t n = std::min({out.size(), prev.size(), cur.size()});
  for (size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(cur[i]) - prev[i];
    // Each value has its own weight, which falls with the square of its change. With prev 100, cur
    // 110, b 10 and c 1 the weight is exp(-1), and the result 106.32 is stored as 106.
    const double w = std::exp(-d * d / (c * static_cast<double>(b2)));
    const double v = cur[i] + (static_cast<double>(prev[i]) - cur[i]) * w;
    // No motion over a zero b or c divides 0 by 0: the value stands. A
    // negative c grows the weight past what an int holds: held at its ends.
    if (std::isnan(v))
      out[i] = cur[i];
    else if (v >= 2147483647.0)
      out[i] = std::numeric_limits<int32_t>::max();
    else if (v <= -2147483648.0)
      out[i] = std::numeric_limits<int32_t>::min();
    else
      out[i] = static_cast<int32_t>(v);
  }
}

void mouth_thresolding(LandmarkShape& points, float threshold) {
  if (points.size() < 150) return;
  // Compares the gap between 67 and 70 with the distance between 60 and 64: 3 over 60 gives 0.05,
  // which a threshold of 0.06 treats as closed.
  const float ratio =
      static_cast<float>(cv::norm(points[67] - points[70]) / cv::norm(points[60] - points[64]));
  // A ratio that is no number, from 0 / 0, does not return here, so such a mouth is closed too.
  if (ratio - threshold > 0) return;
  // The facing entries of the second mouth component; its two ends, 116 and 117, are not listed
  // and keep their places.
  static const int kPairs[11][2] = {{66, 71},   {67, 70},   {68, 69},   {134, 149},
                                    {135, 148}, {136, 147}, {137, 146}, {138, 145},
                                    {139, 144}, {140, 143}, {141, 142}};
  for (const auto& pair : kPairs) {
    const cv::Point2f middle = (points[pair[0]] + points[pair[1]]) * 0.5f;
    points[pair[0]] = points[pair[1]] = middle;
  }
}

// Centre distance in units of the narrower box, so 1 means one such width apart.
double box_dist(const cv::RotatedRect& a, const cv::RotatedRect& b) {
  const float d = static_cast<float>(cv::norm(a.center - b.center));
  return d / std::min(a.size.width, b.size.width);
}

double lmkdist(const cv::Point2f& a, const cv::Point2f& b) {
  return static_cast<float>(cv::norm(a - b));
}

cv::Point2f calPLProjection(const cv::Point2f& a, const cv::Point2f& b, const cv::Point2f& p) {
  const cv::Point2f ab = b - a;
  // The fraction of the way from a to b, not limited to 0 to 1, so the result can lie beyond
  // either end. For a (0,0), b (10,0) and p (4,3) it is 0.4, giving (4,0). The two ends must
  // differ.
  const float t = (p - a).dot(ab) / ab.dot(ab);
  return a + t * ab;
}

// Tests by opening the file for reading, so one that exists but cannot be opened counts as
// missing.
bool is_exist(const std::string& path) {
  std::ifstream file(path);
  return file.good();
}
