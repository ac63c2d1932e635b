// Multiclass and matrix NMS over a detection head of 80 classes × 1,000
// boxes, each against a plain double-precision loop over each class.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/operators/op_params.h"

namespace {

using namespace varsok::lite;

// Four benchmarks time two library kernels and two hand-written loops on the same synthetic
// detection head. A seeded Head supplies the numbers; HeadTensors copies them into the tensors the
// kernels take, while the loops read the vectors directly. HostKernel fetches a kernel, its
// parameters are set once, and the timed loop then calls Run. In the loops, Candidates filters and
// sorts one class and Iou compares pairs, both inside the timed region. The thresholds are written
// out separately for kernel and loop, so a change to one has to be made in the other.
constexpr int kClasses = 80;
constexpr int kBoxes = 1000;

// The fixed seed gives each Head the same contents, so the benchmarks work on equal input. Boxes
// are drawn before scores from one generator, so adding or reordering draws changes everything
// drawn after them.
struct Head {
  std::vector<float> boxes, scores;
  Head() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0, 600), size(10, 120), score(0, 1);
    for (int i = 0; i < kBoxes; ++i) {
      const float x = pos(rng), y = pos(rng);
      boxes.insert(boxes.end(), {x, y, x + size(rng), y + size(rng)});
    }
    for (int i = 0; i < kClasses * kBoxes; ++i) scores.push_back(score(rng));
  }
};

// The head as the kernels take it: boxes [1, M, 4], scores [1, C, M].
struct HeadTensors {
  TensorLite boxes, scores;
  explicit HeadTensors(const Head& head) {
    boxes.Resize(std::vector<int64_t>{1, kBoxes, 4});
    std::copy(head.boxes.begin(), head.boxes.end(), boxes.mutable_data<float>());
    scores.Resize(std::vector<int64_t>{1, kClasses, kBoxes});
    std::copy(head.scores.begin(), head.scores.end(), scores.mutable_data<float>());
  }
};

// The factory must return at least one kernel, because front of an empty list is undefined. The
// kernel is moved out before the temporary list is destroyed.
std::unique_ptr<KernelBase> HostKernel(const std::string& op) {
  return std::move(
      KernelFactory::Global()
          .Create(op, TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW)
          .front());
}

// Unnormalized overlap in double precision.
double Iou(const float* a, const float* b) {
  if (b[0] > a[2] || a[0] > b[2] || b[1] > a[3] || a[1] > b[3]) return 0.0;
  // Corners are inclusive, hence the 1 added to each side. For [0, 0, 9, 9] and [5, 0, 14, 9] the
  // intersection is 5 × 10 = 50, the areas are 100 each and the result is 50 / 150, about 0.33.
  const double inter = (std::min(a[2], b[2]) - std::max(a[0], b[0]) + 1.0) *
                       (std::min(a[3], b[3]) - std::max(a[1], b[1]) + 1.0);
  const double area_a = (a[2] - a[0] + 1.0) * (a[3] - a[1] + 1.0);
  const double area_b = (b[2] - b[0] + 1.0) * (b[3] - b[1] + 1.0);
  return inter / (area_a + area_b - inter);
}

// The candidates of class c above 0.05 in descending score.
std::vector<int> Candidates(const Head& head, int c) {
  // Scores lie class by class, so class 2 starts at element 2000.
  const float* s = head.scores.data() + c * kBoxes;
  std::vector<int> order;
  for (int i = 0; i < kBoxes; ++i) {
    if (s[i] > 0.05f) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return s[a] > s[b]; });
  return order;
}

void BM_MulticlassNms(benchmark::State& state) {
  const Head head;
  HeadTensors in(head);
  TensorLite out;
  operators::MulticlassNmsParam param;
  param.bboxes = &in.boxes;
  param.scores = &in.scores;
  param.output = &out;
  param.background_label = -1;
  param.score_threshold = 0.05f;
  param.nms_top_k = -1;
  param.nms_threshold = 0.45f;
  param.keep_top_k = 100;
  param.normalized = false;
  auto kernel = HostKernel("multiclass_nms");
  kernel->SetParam(param);
  for (auto _ : state) {
    kernel->Run();
    benchmark::DoNotOptimize(out.data<float>());
  }
}
BENCHMARK(BM_MulticlassNms)->Unit(benchmark::kMillisecond);

void BM_NmsReferenceLoop(benchmark::State& state) {
  const Head head;
  for (auto _ : state) {
    size_t kept_total = 0;
    for (int c = 0; c < kClasses; ++c) {
      std::vector<int> kept;
      for (int i : Candidates(head, c)) {
        bool keep = true;
        // A box is tested only against boxes already kept, so one that was suppressed cannot
        // suppress others.
        for (int j : kept) {
          if (Iou(&head.boxes[i * 4], &head.boxes[j * 4]) > 0.45) {
            keep = false;
            break;
          }
        }
        if (keep) kept.push_back(i);
      }
      kept_total += kept.size();
    }
    benchmark::DoNotOptimize(kept_total);
  }
}
BENCHMARK(BM_NmsReferenceLoop)->Unit(benchmark::kMillisecond);

constexpr int kMatrixTopK = 400;

void BM_MatrixNms(benchmark::State& state) {
  const Head head;
  HeadTensors in(head);
  TensorLite out, index;
  operators::MatrixNmsParam param;
  param.BBoxes = &in.boxes;
  param.Scores = &in.scores;
  param.Out = &out;
  param.Index = &index;
  param.background_label = -1;
  param.score_threshold = 0.05f;
  param.post_threshold = 0.05f;
  param.nms_top_k = kMatrixTopK;
  param.keep_top_k = 100;
  param.normalized = false;
  auto kernel = HostKernel("matrix_nms");
  kernel->SetParam(param);
  for (auto _ : state) {
    kernel->Run();
    benchmark::DoNotOptimize(out.data<float>());
  }
}
BENCHMARK(BM_MatrixNms)->Unit(benchmark::kMillisecond);

// Linear decay in double precision, the overlaps recomputed where needed.
void BM_MatrixNmsReferenceLoop(benchmark::State& state) {
  const Head head;
  for (auto _ : state) {
    std::vector<double> kept;
    for (int c = 0; c < kClasses; ++c) {
      const float* s = head.scores.data() + c * kBoxes;
      std::vector<int> order = Candidates(head, c);
      // The cut follows the sort, so the 400 best scores remain. With uniform scores about 950 of
      // 1,000 boxes pass 0.05, so it normally takes effect.
      if (order.size() > static_cast<size_t>(kMatrixTopK)) order.resize(kMatrixTopK);
      std::vector<double> iou_max(order.size(), 0);
      for (size_t i = 1; i < order.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
          // This is the largest overlap of box i with any better-scored box; entry 0 has none and
          // stays 0.
          iou_max[i] =
              std::max(iou_max[i], Iou(&head.boxes[order[i] * 4], &head.boxes[order[j] * 4]));
        }
      }
      for (size_t i = 0; i < order.size(); ++i) {
        double decay = 1;
        for (size_t j = 0; j < i; ++j) {
          const double v = Iou(&head.boxes[order[i] * 4], &head.boxes[order[j] * 4]);
          // Dividing by 1 - iou_max[j] weakens a suppressor that is itself overlapped: with v =
          // 0.6 the factor is 0.4 if iou_max[j] is 0, but 0.5 if it is 0.2. Starting from 1, the
          // minimum can never raise a score.
          decay = std::min(decay, (1 - v) / (1 - iou_max[j]));
        }
        if (decay * s[order[i]] > 0.05) kept.push_back(decay * s[order[i]]);
      }
    }
    std::sort(kept.begin(), kept.end(), std::greater<>());
    benchmark::DoNotOptimize(kept.data());
  }
}
BENCHMARK(BM_MatrixNmsReferenceLoop)->Unit(benchmark::kMillisecond);

}  // namespace
