#pragma once
// The landmark tracker behind strategy alignment: it owns the landmark,
// angle and refiner networks and, once per frame, re-aligns the faces it is
// handed back, adds faces for rectangles that lie on none of them and drops
// faces that overlap. Between frames the faces live in the caller's list.

#include <cstdint>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "vision/face_align/face_align_cascaded_cnn.h"
#include "vision/face_align/face_align_refiners.h"

// The 19 points of each eye in the 150-point layout.
extern const std::vector<int> left_eye_idx;
extern const std::vector<int> right_eye_idx;

struct LandMarkInfo {
  LandmarkShape landmarks;
  // The network landmarks of the last frame that moved; empty until the
  // face has been re-aligned once.
  LandmarkShape stable_landmarks;
  std::vector<float> point_scores;
  float score = -1;
  float spare[3] = {-1, -1, -1};
  int32_t track_id = -1;
};

struct TrackInfo {
  LandMarkInfo face;
  cv::Mat patch;
  float patch_weight = 0;
  bool touched = false;
};

class TarvoFaceSDK {
 public:
  TarvoFaceSDK() = default;
  TarvoFaceSDK(const TarvoFaceSDK&) = delete;
  TarvoFaceSDK& operator=(const TarvoFaceSDK&) = delete;
  ~TarvoFaceSDK();

  // 0, or -1 when there are no bytes and the path is no readable file.
  int init_angle_model(const std::string& path, int mode, const unsigned char* bytes,
                       uint32_t count);
  // Landmark networks from the n in-memory models when n > 0, else from the
  // paths; a refiner comes from its bytes, else from its path when one is
  // given. -1 for a path that cannot be read or when no landmark network
  // results.
  int init_track_multi_model(const std::vector<std::string>& paths, const std::string& eye_path,
                             const std::string& mouth_path, const std::string& iris_path, int mode,
                             const std::vector<const unsigned char*>& models,
                             const std::vector<uint32_t>& counts, int n,
                             const unsigned char* eye_bytes, uint32_t eye_count,
                             const unsigned char* mouth_bytes, uint32_t mouth_count,
                             const unsigned char* iris_bytes, uint32_t iris_count);
  // Networks built by the owner; null ones are left out.
  void set_networks(std::unique_ptr<FaceAlignCascadedCNN> landmark,
                    std::unique_ptr<FaceAlignCascadedCNN> angle,
                    std::unique_ptr<FaceAlignEye> eye, std::unique_ptr<FaceAlignMouth> mouth,
                    std::unique_ptr<FaceAlignIris> iris);

  // The frame step; always 0.
  int track(const cv::Mat& image, std::vector<LandMarkInfo>& faces,
            std::vector<cv::RotatedRect>& rects, ScreenOrient orientation, float factor, bool eye,
            bool mouth, bool iris);
  // Re-aligns known faces from their landmarks; -1 without a landmark network.
  int track(const cv::Mat& image, std::vector<LandMarkInfo>& faces, float factor);
  // New faces for the rectangles, each with a fresh track id; -1 without a
  // landmark network.
  int align(const cv::Mat& image, std::vector<cv::RotatedRect>& rects,
            std::vector<LandMarkInfo>& faces, ScreenOrient orientation, float factor);
  // Keeps the rectangles that lie on no face, none when there is no room.
  int remove_tracked_faces(std::vector<cv::RotatedRect>& rects,
                           const std::vector<LandMarkInfo>& faces);
  // Orders the faces by track id, highest first, and drops each that covers
  // 0.2 or more of a later one's box.
  int remove_overlap_face(std::vector<LandMarkInfo>& faces);
  int prepare_flow_key_frame(const cv::Mat& grey, const LandMarkInfo& face);
  void eyeSelfOccluDet(LandMarkInfo& face);
  void get_net_input_shape(int& channels, int& width, int& height);
  void get_net_mean_std(float mean[3], float deviation[3]) const;

  std::string name;
  float smooth_decay = 0.03f;
  float smooth_cutoff = 0.5f;
  float mouth_close_ratio = -1.0f;
  float eye_close_ratio = 0.03f;
  float eye_spare_value = -1.0f;
  float stability_threshold = 0.005f;
  float eye_crop_scale = 1.5f;
  float mouth_crop_scale = 1.5f;
  float iris_crop_scale = 1.5f;
  float confidence_threshold = 0.2f;
  FaceAlignCascadedCNN* landmark_net = nullptr;  // the first of landmark_nets
  std::vector<std::unique_ptr<FaceAlignCascadedCNN>> landmark_nets;
  std::unique_ptr<FaceAlignEye> eye_refiner;
  std::unique_ptr<FaceAlignMouth> mouth_refiner;
  std::unique_ptr<FaceAlignIris> iris_refiner;
  std::unique_ptr<FaceAlignCascadedCNN> angle_net;
  bool key_frame_mode = false;
  float self_occlusion_threshold = 0.5f;
  std::map<int32_t, TrackInfo> key_frames;
  int32_t max_faces = 4;
  int32_t next_track_id = 0;
  bool eye_enabled = false;
  bool mouth_enabled = false;
  bool iris_enabled = false;
  float net_mean[3] = {0.5f, 0.5f, 0.5f};
  float net_std[3] = {1.0f, 1.0f, 1.0f};

 private:
  void refine(const cv::Mat& image, LandMarkInfo& face);
};

// Pulls each component of `cur` towards `prev` by a weight that falls with
// the component's motion relative to the face width.
void landmark_smoothing(const LandmarkShape& prev, LandmarkShape& cur, float decay, float cutoff);
void landmark_smoothing(const std::vector<int32_t>& prev, const std::vector<int32_t>& cur,
                        std::vector<int32_t>& out, float b, float c);
// Closes the inner lips of a mouth opened no more than `threshold`.
void mouth_thresolding(LandmarkShape& points, float threshold);
double box_dist(const cv::RotatedRect& a, const cv::RotatedRect& b);
double lmkdist(const cv::Point2f& a, const cv::Point2f& b);
cv::Point2f calPLProjection(const cv::Point2f& a, const cv::Point2f& b, const cv::Point2f& p);
bool is_exist(const std::string& path);
