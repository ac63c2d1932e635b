// "matrix_nms" on the host: per class, every candidate's score decays by its
// overlap with all better-scored ones in one pass; the survivors of every
// class are merged and capped per image.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/nms_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {
namespace {

// Higher first; a NaN score sorts after every number, so the order is a
// strict weak one whatever the scores hold.
bool Higher(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a > b); }

}  // namespace

template <typename T>
T JaccardOverlap(const T* a, const T* b, bool normalized) {
  return BoxOverlap(a, b, normalized);
}

template <typename T, bool kGaussian>
void NMSMatrix(const TensorLite& bbox, const TensorLite& scores, T score_threshold,
               T post_threshold, T sigma, int64_t top_k, bool normalized,
               std::vector<int32_t>* selected_indices, std::vector<T>* decayed_scores) {
  const int64_t m = scores.numel(), d = bbox.dims()[1];
  const T* s = scores.data<T>();
  const T* boxes = bbox.data<T>();
  std::vector<int32_t> order;
  for (int64_t i = 0; i < m; ++i) {
    if (!(s[i] <= score_threshold)) order.push_back(static_cast<int32_t>(i));
  }
  if (order.empty()) return;
  auto p = static_cast<int64_t>(order.size());
  if (top_k >= 0 && top_k < p) p = top_k;
  // A cut to nothing leaves nothing to keep.
  if (p == 0) return;
  std::partial_sort(order.begin(), order.begin() + p, order.end(),
                    [s](int32_t a, int32_t b) { return Higher(s[a], s[b]); });
  std::vector<T> iou(static_cast<size_t>(p * (p - 1) / 2)), iou_max(static_cast<size_t>(p), 0);
  for (int64_t i = 1; i < p; ++i) {
    T largest = 0;
    for (int64_t j = 0; j < i; ++j) {
      const T v = JaccardOverlap(boxes + order[i] * d, boxes + order[j] * d, normalized);
      iou[static_cast<size_t>(i * (i - 1) / 2 + j)] = v;
      largest = std::max(largest, v);
    }
    iou_max[static_cast<size_t>(i)] = largest;
  }
  if (s[order[0]] > post_threshold) {
    selected_indices->push_back(order[0]);
    decayed_scores->push_back(s[order[0]]);
  }
  for (int64_t i = 1; i < p; ++i) {
    T decay = 1;
    for (int64_t j = 0; j < i; ++j) {
      const T v = iou[static_cast<size_t>(i * (i - 1) / 2 + j)];
      const T top = iou_max[static_cast<size_t>(j)];
      T factor;
      if constexpr (kGaussian) {
        factor = std::exp((top * top - v * v) * sigma);
      } else {
        factor = static_cast<T>((1.0 - static_cast<double>(v)) / (1.0 - static_cast<double>(top)));
      }
      if (factor < decay) decay = factor;
    }
    const T decayed = decay * s[order[i]];
    if (!(post_threshold >= decayed)) {
      selected_indices->push_back(order[i]);
      decayed_scores->push_back(decayed);
    }
  }
}

template <typename T>
size_t MultiClassMatrixNMS(const TensorLite& scores, const TensorLite& bboxes, std::vector<T>* out,
                           std::vector<int32_t>* indices, int32_t start, int64_t background_label,
                           int64_t nms_top_k, int64_t keep_top_k, bool normalized,
                           T score_threshold, T post_threshold, bool use_gaussian,
                           T gaussian_sigma) {
  const int64_t classes = scores.dims()[0], m = scores.dims()[1], d = bboxes.dims()[1];
  std::vector<int32_t> boxes;
  std::vector<T> decayed, labels;
  boxes.reserve(static_cast<size_t>(classes * m));
  decayed.reserve(static_cast<size_t>(classes * m));
  labels.reserve(static_cast<size_t>(classes * m));
  for (int64_t c = 0; c < classes; ++c) {
    if (c == background_label) continue;
    const TensorLite row = scores.Slice<float>(c, c + 1);
    const size_t before = boxes.size();
    if (use_gaussian) {
      NMSMatrix<T, true>(bboxes, row, score_threshold, post_threshold, gaussian_sigma, nms_top_k,
                         normalized, &boxes, &decayed);
    } else {
      NMSMatrix<T, false>(bboxes, row, score_threshold, post_threshold, gaussian_sigma, nms_top_k,
                          normalized, &boxes, &decayed);
    }
    labels.insert(labels.end(), boxes.size() - before, static_cast<T>(c));
  }
  const size_t total = boxes.size();
  if (total == 0) return 0;
  size_t keep = total;
  if (keep_top_k >= 0 && static_cast<size_t>(keep_top_k) < total) {
    keep = static_cast<size_t>(keep_top_k);
  }
  std::vector<size_t> order(total);
  std::iota(order.begin(), order.end(), 0);
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                    [&decayed](size_t a, size_t b) { return Higher(decayed[a], decayed[b]); });
  const T* coords = bboxes.data<T>();
  for (size_t k = 0; k < keep; ++k) {
    const size_t at = order[k];
    indices->push_back(start + boxes[at]);
    out->push_back(labels[at]);
    out->push_back(decayed[at]);
    const T* box = coords + boxes[at] * d;
    out->insert(out->end(), box, box + d);
  }
  return keep;
}

namespace {

bool HoldsFloats(const TensorLite& t) {
  const int64_t n = t.numel();
  return n >= 0 && (n == 0 || (t.precision() == PrecisionType::kFloat &&
                               t.memory_size() >= static_cast<size_t>(n) * sizeof(float)));
}

// Rows [i, i + 1) of a rank-3 tensor seen as the last two extents.
TensorLite ImageRows(const TensorLite& t, int64_t i) {
  TensorLite view = t.Slice<float>(i, i + 1);
  view.Resize(std::vector<int64_t>{t.dims()[1], t.dims()[2]});
  view.set_precision(PrecisionType::kFloat);
  return view;
}

}  // namespace

class MatrixNmsCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // The images and boxes are the scores': the boxes must hold a row of M
  // boxes of four coordinates at least for each image, whatever further
  // images, boxes or coordinates they carry (shapes the op checks at the
  // first run only). Box numbers that would pass 32 bits are refused, before
  // Out or Index changes.
  void Run() override {
    auto& p = Param<operators::MatrixNmsParam>();
    Check(p.BBoxes && p.Scores && p.Out && p.Index);
    const std::vector<int64_t> s = p.Scores->dims().data();
    const std::vector<int64_t> b = p.BBoxes->dims().data();
    Check(s.size() == 3 && b.size() == 3 && b[2] >= 4 && b[1] >= s[2] && b[0] >= s[0]);
    Check(HoldsFloats(*p.Scores) && HoldsFloats(*p.BBoxes));
    const int64_t n = s[0], m = s[2], d = b[2];
    Check(n * m <= std::numeric_limits<int32_t>::max());
    std::vector<float> rows;
    std::vector<int32_t> indices;
    rows.reserve(static_cast<size_t>(n * m * (d + 2)));
    indices.reserve(static_cast<size_t>(n * m));
    std::vector<uint64_t> offsets = {0};
    for (int64_t i = 0; i < n; ++i) {
      const TensorLite scores = ImageRows(*p.Scores, i);
      const TensorLite boxes = ImageRows(*p.BBoxes, i);
      const size_t kept = MultiClassMatrixNMS<float>(
          scores, boxes, &rows, &indices, static_cast<int32_t>(i * m), p.background_label,
          p.nms_top_k, p.keep_top_k, p.normalized, p.score_threshold, p.post_threshold,
          p.use_gaussian, p.gaussian_sigma);
      offsets.push_back(offsets.back() + kept);
    }
    const auto k = static_cast<int64_t>(offsets.back());
    p.Out->Resize(std::vector<int64_t>{k, d + 2});
    p.Index->Resize(std::vector<int64_t>{k, 1});
    std::copy(rows.begin(), rows.end(), p.Out->mutable_data<float>());
    std::copy(indices.begin(), indices.end(), p.Index->mutable_data<int32_t>());
    p.Out->set_lod(LoD{offsets});
    p.Index->set_lod(LoD{offsets});
  }
};

}  // namespace kernels::host

namespace {

bool MatrixNmsArgs() {
  const Place place(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW);
  ParamTypeRegistry::Global().BindVarsokOpVersion("matrix_nms", 1, "matrix_nms/def", place);
  return kernels::host::RegisterHostArgs(
      "matrix_nms/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
      {{"BBoxes", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
       {"Scores", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
       {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
       {"Index", false, PrecisionType::kInt32, DataLayoutType::kNCHW, 0}});
}

const bool kMatrixNmsArgs = MatrixNmsArgs();

}  // namespace

static KernelRegistrar matrix_nmskHostkFloatkNCHWdef_kernel_registry(
    "matrix_nms", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::MatrixNmsCompute>("matrix_nms"));

int touch_matrix_nmskHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("matrix_nms,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
