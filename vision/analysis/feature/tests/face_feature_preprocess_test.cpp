// The feature patches: alignment onto the reference, the fixed square, the
// ID-photo warp and the depth channel, on a smooth test picture.
#include "vision/analysis/feature/face_feature_preprocess.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "vision/analysis/feature/tests/reference_face.h"

namespace qzface {
namespace {

// Stands in for a network where only the input shape matters; predict fails, so a preprocessor
// that ran inference would be noticed.
class ShapeOnly : public INNPredictor {
 public:
  explicit ShapeOnly(int side) { shape_.add_dims(1, 3, side, side); }
  void set_conf(const void*) override {}
  int init(int64_t, const unsigned char*) override { return 0; }
  int predict(const Tensor<float>&, std::vector<Tensor<float>>&) override { return -1; }
  Shape get_input_shape() override { return shape_; }
  int reshape_input(const Shape&) override { return 0; }
  int uninit() override { return 0; }

 private:
  Shape shape_;
};

// Ramps along x, y and the diagonal make a shift or turn visible in the pixels, and the disc lies
// wholly inside the window that the patches show.
cv::Mat smooth_picture(int rows, int cols) {
  cv::Mat picture(rows, cols, CV_8UC3);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(x * 255 / cols),
                                              static_cast<uint8_t>(y * 255 / rows),
                                              static_cast<uint8_t>((x + y) % 256));
  cv::circle(picture, {150, 170}, 40, cv::Scalar(250, 30, 90), cv::FILLED);
  // Softens the disc's rim and the jump where the diagonal ramp wraps at 256, so that resampling
  // alone causes only small differences.
  cv::GaussianBlur(picture, picture, cv::Size(9, 9), 3);
  return picture;
}

// Reshaping to one channel makes the mean cover all channels; otherwise element 0 would be the
// first channel's mean alone.
double mean_difference(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat d;
  cv::absdiff(a, b, d);
  return cv::mean(d.reshape(1))[0];
}

TEST(FeaturePatchTest, AlignmentUndoesRotationScaleAndShift) {
  const cv::Mat picture = smooth_picture(400, 400);
  std::vector<float> xy = reference_face();
  FaceFeaturePreprocessor pre;
  std::vector<cv::Point2f> points;
  for (size_t i = 0; i < xy.size(); i += 2) points.emplace_back(xy[i], xy[i + 1]);
  cv::Mat aligned;
  pre._tarvo_affine_transform_72pts(picture, points, aligned);
  ASSERT_EQ(aligned.size(), cv::Size(300, 300));
  // The landmarks already lie on the halved reference, so the fit is close to the identity and the
  // result is the picture's upper left 300 x 300.
  EXPECT_LT(mean_difference(aligned, picture(cv::Rect(0, 0, 300, 300))), 0.5)
      << "a face on the reference is not moved";

  // The same picture turned by 20 degrees, scaled by 1.3 and shifted, and its
  // landmarks with it.
  const cv::Mat s = cv::getRotationMatrix2D({200, 200}, 20, 1.3);
  cv::Mat moved;
  cv::warpAffine(picture, moved, s, cv::Size(600, 600));
  std::vector<float> moved_xy;
  for (const auto& p : points) {
    // The matrix that warps the picture is applied to each point by hand, which keeps landmarks
    // and pixels together.
    const double x = s.at<double>(0, 0) * p.x + s.at<double>(0, 1) * p.y + s.at<double>(0, 2);
    const double y = s.at<double>(1, 0) * p.x + s.at<double>(1, 1) * p.y + s.at<double>(1, 2);
    moved_xy.insert(moved_xy.end(), {static_cast<float>(x), static_cast<float>(y)});
  }
  QZFaceLandmark faces[2] = {{0, 144, xy.data(), 1, nullptr, 0},
                             {1, 144, moved_xy.data(), 1, nullptr, 0}};
  QZFaceLandmarkList list{2, faces};
  std::vector<cv::Mat> first, second;
  // Both faces are cut from the unmoved picture, where the second one's landmarks do not belong;
  // for that face only the count is checked.
  ASSERT_EQ(pre.run(nullptr, picture, &list, first), 0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].size(), cv::Size(112, 112));
  QZFaceLandmarkList only_moved{1, &faces[1]};
  ASSERT_EQ(pre.run(nullptr, moved, &only_moved, second), 0);
  // The bound is looser than 0.5 because the moved picture was resampled twice, and the window's
  // corner (66, 78) falls at x of about -18, outside it.
  EXPECT_LT(mean_difference(first[0], second[0]), 3.0);
  // The patch is the square at (66, 78), 168 wide, at two thirds.
  cv::Mat square;
  cv::resize(picture(cv::Rect(66, 78, 168, 168)), square, cv::Size(112, 112), 0, 0, cv::INTER_LINEAR);
  EXPECT_LT(mean_difference(first[0], square), 0.5);

  // 136 floats are 68 points. The buffer still holds 144, so the declared size alone causes the
  // refusal.
  QZFaceLandmark short_face{0, 136, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList wrong{1, &short_face};
  std::vector<cv::Mat> none;
  EXPECT_EQ(pre.run(nullptr, picture, &wrong, none), -1) << "only 72-point faces";
  EXPECT_EQ(pre.run(nullptr, cv::Mat(), &list, none), -1);
  QZFaceLandmarkList empty{0, faces};
  EXPECT_EQ(pre.run(nullptr, picture, &empty, none), -1);
}

TEST(FeaturePatchTest, IdPhotoPatchShowsTheSameSquare) {
  const cv::Mat picture = smooth_picture(400, 400);
  std::vector<float> xy = reference_face();
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  ShapeOnly net112(112), net56(56);
  std::vector<cv::Mat> live, id, small;
  // The live patch is 112 x 112 by itself; the network is passed only to match the ID-photo call.
  ASSERT_EQ(FaceFeaturePreprocessor().run(&net112, picture, &list, live), 0);
  FaceIDFeaturePreprocessor id_pre;
  ASSERT_EQ(id_pre.run(&net112, picture, &list, id), 0);
  ASSERT_EQ(id[0].size(), cv::Size(112, 112));
  // The two are not identical: resize aligns pixel centres and reads patch column x at 1.5x + 0.25
  // of the window, while the warp reads it at 1.5x.
  EXPECT_LT(mean_difference(live[0], id[0]), 3.0);
  ASSERT_EQ(id_pre.run(&net56, picture, &list, small), 0);
  EXPECT_EQ(small[0].size(), cv::Size(56, 56)) << "the network's size; the square's top half";
  // The scale stays two thirds for the smaller network, so its patch equals the upper left 56 x 56
  // of the larger one.
  EXPECT_LT(mean_difference(small[0], id[0](cv::Rect(0, 0, 56, 56))), 0.5);
}

TEST(FeaturePatchTest, DepthBecomesTheFourthChannel) {
  const cv::Mat picture = smooth_picture(400, 400);
  cv::Mat depth(400, 400, CV_16UC1, cv::Scalar(800));
  cv::circle(depth, {150, 170}, 30, cv::Scalar(850), cv::FILLED);
  std::vector<float> xy = reference_face();
  // The face points into xy, so the later edits to xy reach the preprocessor without rebuilding
  // the list.
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  FaceRGBDFeaturePreprocessor pre;
  std::vector<cv::Mat> patches;
  ASSERT_EQ(pre.run(nullptr, picture, depth, &list, patches), 0);
  ASSERT_EQ(patches.size(), 1u);
  ASSERT_EQ(patches[0].type(), CV_8UC4);
  std::vector<cv::Mat> channels;
  cv::split(patches[0], channels);
  std::vector<cv::Mat> colour;
  FaceFeaturePreprocessor().run(nullptr, picture, &list, colour);
  std::vector<cv::Mat> colour_channels;
  cv::split(colour[0], colour_channels);
  // The largest difference must be 0: adding depth may not alter the colour channel at all.
  EXPECT_EQ(cv::norm(channels[2], colour_channels[2], cv::NORM_INF), 0);
  // The depth around the mean M under the face's points from the 14th on.
  double sum = 0;
  // Indices 13 to 71 are 59 points, the count used in the mean below. Coordinates are cut to whole
  // pixels, not rounded.
  for (int i = 13; i < 72; ++i)
    sum += depth.at<uint16_t>(static_cast<int>(xy[2 * i + 1]), static_cast<int>(xy[2 * i]));
  const double m = (sum + 1e-8) / (59 + 1e-8);
  cv::Mat normalised;
  ASSERT_EQ(FaceRGBDFeaturePreprocessor::_preprocess_depth_image(depth, xy.data(), 144, normalised), 0);
  // Pixel (0, 0) has depth 800. With a mean of exactly 800 the value would be 127 - 800 + 803.15 =
  // 130.15, stored as 130; each point on the disc raises the mean by 50 / 59 and lowers the result
  // by as much.
  EXPECT_EQ(normalised.at<uint8_t>(0, 0), static_cast<uint8_t>(127 - m + 800 * 1.0039370078740157));
  // Row 61, column 56 comes from about (150, 169.5) in the aligned frame, the disc's centre; (5,
  // 5) comes from about (73.5, 85.5), which is background.
  EXPECT_GT(channels[3].at<uint8_t>(61, 56), channels[3].at<uint8_t>(5, 5)) << "the nearer disc";

  // More than 20 points from the 14th on outside the depth image: no patch.
  for (int i = 13; i < 34; ++i) xy[2 * i] = -5;
  // The run appends, so the earlier patch must go before emptiness can show that a failure adds
  // nothing.
  patches.clear();
  EXPECT_EQ(pre.run(nullptr, picture, depth, &list, patches), -3);
  EXPECT_TRUE(patches.empty());
  // The 21 points moved to x = -5 are one over the limit. The helper tells this case apart as -2,
  // where the run above gives -3.
  EXPECT_EQ(FaceRGBDFeaturePreprocessor::_preprocess_depth_image(depth, xy.data(), 144, normalised), -2);
  EXPECT_EQ(FaceRGBDFeaturePreprocessor::_preprocess_depth_image(depth, nullptr, 144, normalised), -1);
}

}  // namespace
}  // namespace qzface
