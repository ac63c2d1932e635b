// The YOLO box kernel on device buffers against a plain loop over cells,
// anchors and images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

// Checks the OpenCL yolo_box kernel against the same decode done on the host in double precision.
// A Head describes one detection head; from it Input makes the values, Upload puts them on the
// device with the image sizes on the host, Make sizes the outputs and builds a kernel, and
// Reference computes what must come back. The kernel is given pointers to the fixture's tensors,
// so a test can change shapes or sizes between Make and Launch and the kernel meets them at its
// next launch. Results return through FromDevice and are compared by ExpectClose with a tolerance.
struct Head {
  int n, h, w, classes;
  std::vector<int32_t> anchors;
  int ratio;
  float thresh;
  bool clip;
  float scale_x_y;
};

// At 0 this is 1 / (1 + 1), exactly 0.5, which lets a test put a cell right on a threshold of 0.5.
double Sigmoid(double v) { return 1 / (1 + std::exp(-v)); }

// Boxes then scores of every image, anchor, row and column; skipped cells 0.
void Reference(const Head& hd, const std::vector<float>& x, const std::vector<int32_t>& sizes,
               std::vector<double>* boxes, std::vector<double>* scores) {
  // Anchors are a flat list of width and height pairs: six numbers are three anchors.
  const int an = static_cast<int>(hd.anchors.size() / 2);
  const int stride = hd.h * hd.w, box_num = an * stride;
  boxes->assign(static_cast<size_t>(hd.n * box_num * 4), 0.0);
  scores->assign(static_cast<size_t>(hd.n * box_num * hd.classes), 0.0);
  // Keeps the widened offset centred on the cell: a scale of 1.05 gives a bias of -0.025, so
  // offsets span -0.025 to 1.025 instead of 0 to 1.
  const double bias = -0.5 * (hd.scale_x_y - 1.0);
  for (int i = 0; i < hd.n; ++i)
    for (int a = 0; a < an; ++a)
      for (int k = 0; k < hd.h; ++k)
        for (int l = 0; l < hd.w; ++l) {
          // Each anchor owns 5 + classes planes of h × w values: 0 to 3 the box, 4 the objectness,
          // then the classes. On a 3x3 grid with one anchor, the objectness of cell 0 is at 4 × 9
          // = 36.
          const auto at = [&](int e) {
            return double{x[((i * an + a) * (5 + hd.classes) + e) * stride + k * hd.w + l]};
          };
          const double conf = Sigmoid(at(4));
          // Strictly less, so a confidence equal to the threshold is decoded. Skipped cells keep
          // the zeros assigned above.
          if (conf < hd.thresh) continue;
          // Each image's size pair is height first, then width.
          const double ih = sizes[2 * i], iw = sizes[2 * i + 1];
          const double cx = (l + Sigmoid(at(0)) * hd.scale_x_y + bias) * iw / hd.w;
          const double cy = (k + Sigmoid(at(1)) * hd.scale_x_y + bias) * ih / hd.h;
          // The grid width times the ratio is the width the anchors are measured in, 13 × 32 = 416
          // for example; the quotient scales the box to the image.
          const double bw = std::exp(at(2)) * hd.anchors[2 * a] * iw / (hd.w * hd.ratio);
          const double bh = std::exp(at(3)) * hd.anchors[2 * a + 1] * ih / (hd.h * hd.ratio);
          double v[4] = {cx - bw / 2, cy - bh / 2, cx + bw / 2, cy + bh / 2};
          // Left and top are only raised to 0, right and bottom only lowered to the last pixel, so
          // a box 64 wide ends at 63 at most.
          if (hd.clip) {
            v[0] = std::max(v[0], 0.0);
            v[1] = std::max(v[1], 0.0);
            v[2] = std::min(v[2], iw - 1);
            v[3] = std::min(v[3], ih - 1);
          }
          // Boxes run by image, anchor, row and column, and Scores use the same index b with one
          // value per class.
          const int b = i * box_num + a * stride + k * hd.w + l;
          for (int j = 0; j < 4; ++j) (*boxes)[4 * b + j] = v[j];
          for (int c = 0; c < hd.classes; ++c) {
            (*scores)[b * hd.classes + c] = conf * Sigmoid(at(5 + c));
          }
        }
}

// The length comes from the tensor's shape, not from the size of its buffer, so an output with
// spare memory yields only its own elements.
std::vector<float> FromDevice(const TensorLite& t) {
  std::vector<float> v(static_cast<size_t>(t.numel()));
  kernels::opencl::CopyToHostSync(v.data(), t.buffer()->data(), v.size() * sizeof(float));
  return v;
}

void ExpectClose(const std::vector<float>& got, const std::vector<double>& want,
                 const std::string& what) {
  // The assertion leaves only this helper, not the calling test; it keeps the loop below from
  // indexing past the shorter vector.
  ASSERT_EQ(got.size(), want.size()) << what;
  int bad = 0;
  for (size_t i = 0; i < got.size() && bad < 10; ++i) {
    // The bound is absolute near zero and relative for large values: 0.001 is allowed at 0 and
    // 0.401 at 400. Reporting stops after ten mismatches.
    if (std::fabs(got[i] - want[i]) > 1e-3 * (1 + std::fabs(want[i]))) {
      ADD_FAILURE() << what << " at " << i << ": " << got[i] << " vs " << want[i];
      ++bad;
    }
  }
}

class YoloBoxBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // Objectness alternates 0 (sigmoid exactly 0.5), just below, and high.
  std::vector<float> Input(const Head& hd) {
    const int an = static_cast<int>(hd.anchors.size() / 2);
    const int64_t count = int64_t{hd.n} * an * (5 + hd.classes) * hd.h * hd.w;
    std::vector<float> x(static_cast<size_t>(count));
    // The sine keeps values within ±2.5, so the exponentials of the box extents stay below about
    // 12.2.
    for (int64_t i = 0; i < count; ++i) x[i] = static_cast<float>(std::sin(0.37 * i) * 2.5);
    const int stride = hd.h * hd.w;
    for (int i = 0; i < hd.n * an; ++i) {
      for (int c = 0; c < stride; ++c) {
        const float v[] = {0.0f, -0.01f, 1.5f};
        // Overwrites entry 4 of each anchor block. The sigmoids are 0.5, about 0.4975 and about
        // 0.818, and adding i shifts the pattern by one cell from block to block.
        x[(static_cast<size_t>(i) * (5 + hd.classes) + 4) * stride + c] = v[(i + c) % 3];
      }
    }
    return x;
  }

  // The parameters take the addresses of the fixture's tensors, so a kernel must not be launched
  // after they are gone. Only the outputs are resized here; X and the image sizes come from
  // Upload.
  std::unique_ptr<KernelBase> Make(const Head& hd) {
    const int an = static_cast<int>(hd.anchors.size() / 2);
    const int64_t box_num = int64_t{an} * hd.h * hd.w;
    boxes_.Resize({hd.n, box_num, 4});
    scores_.Resize({hd.n, box_num, hd.classes});
    operators::YoloBoxParam p;
    p.x = &x_;
    p.img_size = &img_;
    p.boxes = &boxes_;
    p.scores = &scores_;
    p.anchors = hd.anchors;
    p.class_num = hd.classes;
    p.conf_thresh = hd.thresh;
    p.downsample_ratio = hd.ratio;
    p.clip_bbox = hd.clip;
    p.scale_x_y = hd.scale_x_y;
    auto k =
        testing::CreateOpenCLKernel("yolo_box", PrecisionType::kAny, DataLayoutType::kNCHW, "def");
    // ASSERT_NE would need a void function, so a missing kernel is recorded here and callers still
    // receive null.
    EXPECT_NE(k, nullptr);
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  void Upload(const Head& hd, const std::vector<float>& x, const std::vector<int32_t>& sizes) {
    const int an = static_cast<int>(hd.anchors.size() / 2);
    x_.Resize({hd.n, an * (5 + hd.classes), hd.h, hd.w});
    void* dst = kernels::opencl::MutableBufferOf<float>(&x_);
    // An empty batch has no host values to copy.
    if (!x.empty()) kernels::opencl::CopyFromHostSync(dst, x.data(), x.size() * sizeof(float));
    img_.Resize({hd.n, 2});
    std::copy(sizes.begin(), sizes.end(), img_.mutable_data<int32_t>());
  }

  TensorLite x_, img_, boxes_, scores_;
};

TEST_F(YoloBoxBufferTest, HeadsFollowTheLoop) {
  const std::vector<int32_t> anchors{10, 13, 16, 30, 33, 23};
  const std::vector<std::pair<std::string, Head>> cases = {
      {"13x13, 3 anchors, 80 classes", {1, 13, 13, 80, anchors, 32, 0.5f, true, 1.0f}},
      {"two images, no clip", {2, 5, 5, 3, anchors, 8, 0.5f, false, 1.0f}},
      {"scale_x_y 1.05", {1, 6, 6, 2, anchors, 16, 0.5f, true, 1.05f}},
      {"a grid wider than high", {2, 4, 7, 2, {12, 9, 20, 25}, 16, 0.5f, false, 1.0f}},
  };
  for (const auto& [what, hd] : cases) {
    const auto x = Input(hd);
    std::vector<int32_t> sizes;
    for (int i = 0; i < hd.n; ++i) {
      // The second image gets another size than the first: with a 5x5 grid and ratio 8 the pairs
      // are 40, 40 and 37, 45. Mixing up images or swapping height and width then shows in the
      // boxes.
      sizes.push_back(hd.h * hd.ratio - 3 * i);
      sizes.push_back(hd.w * hd.ratio + 5 * i);
    }
    Upload(hd, x, sizes);
    auto k = Make(hd);
    ASSERT_NE(k, nullptr);
    k->Launch();
    std::vector<double> boxes, scores;
    Reference(hd, x, sizes, &boxes, &scores);
    ExpectClose(FromDevice(boxes_), boxes, what + " boxes");
    ExpectClose(FromDevice(scores_), scores, what + " scores");
  }
}

TEST_F(YoloBoxBufferTest, TheThresholdIsInclusiveAndNothingStaleRemains) {
  const Head hd{1, 3, 3, 2, {10, 13}, 8, 0.5f, true, 1.0f};
  const auto x = Input(hd);
  Upload(hd, x, {24, 24});
  auto k = Make(hd);
  k->Launch();
  const auto boxes = FromDevice(boxes_);
  // Cell c's objectness is (0, -0.01, 1.5)[c mod 3]: decoded, skipped, decoded.
  for (int c = 0; c < 9; ++c) {
    const bool kept = c % 3 != 1;
    // The right edge is the one tested because clipping can turn a kept box's left or top edge
    // into 0.
    EXPECT_EQ(boxes[4 * c + 2] != 0.0f, kept) << c;
  }
  // A run with a higher threshold clears what the first one wrote.
  auto strict = Make({1, 3, 3, 2, {10, 13}, 8, 0.9f, true, 1.0f});
  k.reset();
  // This kernel writes to the same output tensors. The highest confidence, about 0.818, is below
  // 0.9, so no cell may leave a value.
  strict->Launch();
  for (float v : FromDevice(scores_)) EXPECT_EQ(v, 0.0f);
  for (float v : FromDevice(boxes_)) EXPECT_EQ(v, 0.0f);
}

TEST_F(YoloBoxBufferTest, NewImageSizesAreSeenAndBadHeadsRefused) {
  const Head hd{1, 4, 4, 1, {10, 13, 30, 20}, 16, 0.0f, true, 1.0f};
  const auto x = Input(hd);
  Upload(hd, x, {64, 64});
  auto k = Make(hd);
  k->Launch();
  // Changed in place, without a new SetParam: X's shape is the same, so the kernel's cached setup
  // stays and only the copy of sizes in Run can pick this up.
  img_.mutable_data<int32_t>()[0] = 100;
  img_.mutable_data<int32_t>()[1] = 50;
  k->Launch();
  std::vector<double> boxes, scores;
  Reference(hd, x, {100, 50}, &boxes, &scores);
  ExpectClose(FromDevice(boxes_), boxes, "second sizes");

  // Fewer channels than anchors × (5 + classes) would be read past X.
  Upload(hd, x, {64, 64});
  // Two anchors with one class need 2 × (5 + 1) = 12 channels, one more than this shape has.
  x_.Resize({1, 11, 4, 4});
  EXPECT_ANY_THROW(Make(hd)->Launch());
  // Attributes whose sizes overflow the device's int arithmetic.
  Head classes = hd;
  classes.classes = 2147483645;  // 5 + classes is beyond int
  Head ratio = hd;
  ratio.ratio = 1 << 30;  // x_h × ratio is beyond int
  // The first head fails the channel count, which the kernel works out in 64 bits; the second
  // fails the range check on 4 × 2^30 = 2^32.
  for (const Head& bad : {classes, ratio}) {
    Upload(hd, x, {64, 64});
    EXPECT_ANY_THROW(Make(bad)->Launch()) << bad.classes << " " << bad.ratio;
  }
}

// Channels past anchors × (5 + classes) are not read, and Boxes and Scores
// of more elements than the head's boxes hold them in their first ones.
TEST_F(YoloBoxBufferTest, LargerInputsAndOutputsKeepTheHeadInTheirFirstElements) {
  const Head hd{1, 4, 4, 2, {10, 13, 30, 20}, 16, 0.0f, true, 1.0f};
  auto x = Input(hd);
  std::vector<double> boxes, scores;
  Reference(hd, x, {64, 48}, &boxes, &scores);
  Upload(hd, x, {64, 48});
  // Three more planes of 16 cells turn 14 channels into 17. With a single image they lie behind
  // all the head's values and move none of them.
  x.resize(x.size() + 3 * 16, 7.0f);
  x_.Resize({1, 17, 4, 4});
  kernels::opencl::CopyFromHostSync(x_.mutable_data<float>(TargetType::kOpenCL), x.data(),
                                    x.size() * sizeof(float));
  auto k = Make(hd);
  ASSERT_NE(k, nullptr);
  // Room for 40 boxes where the head makes 2 × 16 = 32. This must follow Make, which sets the
  // exact shapes.
  boxes_.Resize({1, 40, 4});
  scores_.Resize({1, 40, 2});
  ASSERT_NO_THROW(k->Launch());
  const auto got_boxes = FromDevice(boxes_), got_scores = FromDevice(scores_);
  // 32 boxes are 128 coordinates and, with two classes, 64 scores; the elements behind them are
  // not compared.
  ExpectClose(std::vector<float>(got_boxes.begin(), got_boxes.begin() + 128), boxes, "boxes");
  ExpectClose(std::vector<float>(got_scores.begin(), got_scores.begin() + 64), scores, "scores");
}

// A batch of no images still launches over the cells; the loop over the
// images runs zero times and the outputs get their buffers.
TEST_F(YoloBoxBufferTest, AnEmptyBatchLaunchesAndWritesNothing) {
  const Head hd{0, 3, 3, 2, {10, 13}, 8, 0.5f, true, 1.0f};
  Upload(hd, {}, {});
  auto k = Make(hd);
  ASSERT_NE(k, nullptr);
  ASSERT_NO_THROW(k->Launch());
  for (const TensorLite* t : {&boxes_, &scores_}) {
    EXPECT_EQ(t->numel(), 0);
    EXPECT_EQ(t->target(), TargetType::kOpenCL);
    EXPECT_NE(t->buffer()->data(), nullptr);
  }
  using Frame = kernels::opencl::ImageKernel<PrecisionType::kAny, DataLayoutType::kNCHW>;
  // The cast is valid because this instantiation is the base class of the yolo_box kernel. An
  // event shows that a launch did take place.
  EXPECT_NE(static_cast<Frame*>(k.get())->last_event(), nullptr);
}

// The ratio's default, 0, only makes the box extents' divisions infinite:
// the head still runs and every score is decoded as the loop gives it.
TEST_F(YoloBoxBufferTest, ARatioOfZeroStillScoresEveryCell) {
  const Head hd{2, 3, 4, 3, {10, 13, 30, 20}, 0, 0.5f, true, 1.0f};
  const auto x = Input(hd);
  // The sizes are written out here, since grid times ratio, as used in the other test, would give
  // 0.
  Upload(hd, x, {48, 64, 40, 30});
  auto k = Make(hd);
  ASSERT_NE(k, nullptr);
  k->Launch();
  std::vector<double> boxes, scores;
  Reference(hd, x, {48, 64, 40, 30}, &boxes, &scores);
  ExpectClose(FromDevice(scores_), scores, "ratio 0 scores");
  // Boxes are checked by count only: 2 images × 2 anchors × 12 cells × 4 = 192 values.
  EXPECT_EQ(FromDevice(boxes_).size(), boxes.size());
}

TEST_F(YoloBoxBufferTest, AGridOfNoColumnsGivesNoBoxes) {
  const Head hd{1, 3, 0, 2, {10, 13}, 16, 0.5f, true, 1.0f};
  // A device tensor keeps its buffer when a smaller shape arrives.
  x_.Resize({1, 7, 3, 4});
  // Allocates for four columns first, so that the kernel's check for a device buffer passes once
  // the shape has no elements.
  x_.mutable_data<float>(TargetType::kOpenCL);
  x_.Resize({1, 7, 3, 0});
  img_.Resize({1, 2});
  img_.mutable_data<int32_t>()[0] = 48;
  img_.mutable_data<int32_t>()[1] = 48;
  auto k = Make(hd);
  ASSERT_NE(k, nullptr);
  k->Launch();
  EXPECT_EQ(boxes_.numel(), 0);
  EXPECT_EQ(scores_.numel(), 0);
}

}  // namespace
}  // namespace varsok::lite
