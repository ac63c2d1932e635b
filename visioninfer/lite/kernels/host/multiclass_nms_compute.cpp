// "multiclass_nms", "multiclass_nms2" and "multiclass_nms3" on the host:
// class-wise greedy suppression per image, then a cap across classes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/nms_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

using Selection = std::map<int32_t, std::vector<int32_t>>;

// One image in either layout. Batch: scores [C, M], boxes [M, width] shared
// by the classes. LoD: scores [rows, C], boxes [rows, C, 4], one variant per class.
struct ImageView {
  const float* scores;
  const float* boxes;
  int64_t rows;     // boxes of the image
  int64_t classes;  // C
  int64_t width;    // coordinates per box
  bool lod;

  float Score(int32_t label, int64_t box) const {
    return lod ? scores[box * classes + label] : scores[label * rows + box];
  }
  const float* Box(int32_t label, int64_t box) const {
    return lod ? boxes + (box * classes + label) * 4 : boxes + box * width;
  }
};

void NMSFast(const ImageView& image, int32_t label, float score_threshold, float nms_threshold,
             float eta, int64_t top_k, std::vector<int32_t>* kept, bool normalized) {
  std::vector<std::pair<float, int32_t>> candidates;
  for (int64_t i = 0; i < image.rows; ++i) {
    const float score = image.Score(label, i);
    if (score > score_threshold) candidates.emplace_back(score, static_cast<int32_t>(i));
  }
  std::stable_sort(candidates.begin(), candidates.end(), SortScorePairDescend<int32_t>);
  const auto limit = static_cast<int32_t>(top_k);
  if (limit >= 0 && static_cast<size_t>(limit) < candidates.size()) candidates.resize(limit);
  kept->clear();
  // Polygon overlap is not supported; widths other than 4 never overlap.
  const bool polygon =
      image.width == 8 || image.width == 16 || image.width == 24 || image.width == 32;
  std::vector<const float*> kept_boxes;
  float threshold = nms_threshold;
  for (const auto& candidate : candidates) {
    Check(!polygon || kept->empty());
    const float* box = image.Box(label, candidate.second);
    bool keep = true;
    if (image.width == 4) {
      for (const float* other : kept_boxes) {
        if (!(BoxOverlap(box, other, normalized) <= threshold)) {
          keep = false;
          break;
        }
      }
    }
    if (keep) {
      kept->push_back(candidate.second);
      kept_boxes.push_back(box);
      if (eta < 1.0f && threshold > 0.5f) threshold *= eta;
    }
  }
}

int32_t MultiClassNMS(const operators::MulticlassNmsParam& param, const ImageView& image,
                      Selection* selection) {
  int32_t count = 0;
  for (int32_t c = 0; c < image.classes; ++c) {
    if (c == param.background_label) continue;
    auto& kept = (*selection)[c];
    NMSFast(image, c, param.score_threshold, param.nms_threshold, param.nms_eta, param.nms_top_k,
            &kept, param.normalized);
    if (image.lod) std::sort(kept.begin(), kept.end());
    count += static_cast<int32_t>(kept.size());
  }
  if (param.keep_top_k < 0 || count <= param.keep_top_k) return count;
  std::vector<std::pair<float, std::pair<int32_t, int32_t>>> pairs;
  for (const auto& [label, kept] : *selection) {
    for (int32_t k : kept) pairs.push_back({image.Score(label, k), {label, k}});
  }
  std::stable_sort(pairs.begin(), pairs.end(), SortScorePairDescend<std::pair<int32_t, int32_t>>);
  pairs.resize(param.keep_top_k);
  Selection capped;
  for (const auto& pair : pairs) capped[pair.second.first].push_back(pair.second.second);
  if (image.lod) {
    for (auto& entry : capped) std::sort(entry.second.begin(), entry.second.end());
  }
  *selection = std::move(capped);
  return param.keep_top_k;
}

void MultiClassOutput(const ImageView& image, const Selection& selection, float* out,
                      int32_t* index, int32_t offset) {
  const int64_t stride = image.lod ? image.classes : image.rows;
  const int64_t width = image.lod ? 4 : image.width;
  int64_t r = 0;
  for (const auto& [label, kept] : selection) {
    for (int32_t k : kept) {
      float* row = out + r * (width + 2);
      row[0] = static_cast<float>(label);
      row[1] = image.Score(label, k);
      const float* box = image.Box(label, k);
      std::copy(box, box + width, row + 2);
      if (index != nullptr) {
        index[r] = image.lod ? offset + static_cast<int32_t>(k * stride + label) : offset + k;
      }
      ++r;
    }
  }
}

std::vector<uint64_t> GetNmsLodFromRoisNum(const TensorLite* rois_num) {
  Check(rois_num->precision() == PrecisionType::kInt32);
  std::vector<uint64_t> lod = {0};
  const int32_t* counts = rois_num->data<int32_t>();
  for (int64_t i = 0; i < rois_num->numel(); ++i) {
    // A negative count would move an image's start before the previous one.
    Check(counts[i] >= 0);
    lod.push_back(lod.back() + static_cast<uint64_t>(counts[i]));
  }
  return lod;
}

class MulticlassNmsCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& param = Param<operators::MulticlassNmsParam>();
    const TensorLite* scores = param.scores;
    const TensorLite* bboxes = param.bboxes;
    Check(scores->precision() == PrecisionType::kFloat &&
          bboxes->precision() == PrecisionType::kFloat);
    const std::vector<int64_t> s = scores->dims().data();
    const std::vector<int64_t> b = bboxes->dims().data();
    // Shapes may change between runs after the first check; every index below relies on them.
    Check(b.size() == 3 && (s.size() == 2 || s.size() == 3));
    const bool lod = s.size() == 2;
    if (lod) {
      Check(b[1] == s[1] && b[2] == 4);
    } else {
      // Image i reads boxes row i: the scores' images need a row each.
      Check(b[0] >= s[0] && b[1] == s[2]);
    }
    const int64_t width = b[2];
    const int64_t row_width = width + 2;
    const int64_t classes = s[1];

    std::vector<uint64_t> bounds;
    int64_t n = 0;
    if (lod) {
      if (param.rois_num != nullptr) {
        bounds = GetNmsLodFromRoisNum(param.rois_num);
      } else {
        // Without counts the boxes must carry their image boundaries.
        Check(!bboxes->lod().empty());
        bounds = bboxes->lod().back();
        Check(!bounds.empty() && bounds.front() == 0);
        for (size_t i = 1; i < bounds.size(); ++i) Check(bounds[i] >= bounds[i - 1]);
      }
      Check(bounds.back() <= static_cast<uint64_t>(s[0]));
      n = static_cast<int64_t>(bounds.size()) - 1;
    } else {
      n = s[0];
    }
    // Index values are 32-bit.
    const int64_t flat = lod ? s[0] * classes : s[0] * s[2];
    Check(param.index == nullptr || flat <= std::numeric_limits<int32_t>::max());

    auto image_at = [&](int64_t i) {
      if (lod) {
        // An image's boxes are a slice of their rows, which must hold one:
        // an image of no boxes fails the run before anything is written.
        Check(bounds[i + 1] > bounds[i]);
        const int64_t start = static_cast<int64_t>(bounds[i]);
        return ImageView{scores->data<float>() + start * classes,
                         bboxes->data<float>() + start * classes * 4,
                         static_cast<int64_t>(bounds[i + 1]) - start,
                         classes,
                         4,
                         true};
      }
      return ImageView{scores->data<float>() + i * classes * s[2],
                       bboxes->data<float>() + i * s[2] * width,
                       s[2],
                       classes,
                       width,
                       false};
    };

    std::vector<Selection> selections(n);
    std::vector<uint64_t> offsets = {0};
    for (int64_t i = 0; i < n; ++i) {
      const int32_t count = MultiClassNMS(param, image_at(i), &selections[i]);
      offsets.push_back(offsets.back() + static_cast<uint64_t>(count));
    }
    const auto total = static_cast<int64_t>(offsets.back());
    if (total == 0) {
      if (param.index != nullptr) {
        param.output->Resize({0, row_width});
        param.index->Resize({0, 1});
      } else {
        param.output->Resize({1, 1});
        param.output->mutable_data<float>()[0] = -1.0f;
        offsets = {0, 1};
      }
    } else {
      param.output->Resize({total, row_width});
      float* out = param.output->mutable_data<float>();
      int32_t* index = nullptr;
      if (param.index != nullptr) {
        param.index->Resize({total, 1});
        index = param.index->mutable_data<int32_t>();
      }
      for (int64_t i = 0; i < n; ++i) {
        const auto start = static_cast<int64_t>(offsets[i]);
        if (offsets[i + 1] == offsets[i]) continue;
        const int32_t offset = lod ? static_cast<int32_t>(classes * static_cast<int64_t>(bounds[i]))
                                   : static_cast<int32_t>(s[2] * i);
        MultiClassOutput(image_at(i), selections[i], out + start * row_width,
                         index ? index + start : nullptr, offset);
      }
    }
    if (param.nms_rois_num != nullptr) {
      // The rows per image by the output LoD: the -1 placeholder row counts
      // for the first image, the images after it get 0.
      param.nms_rois_num->Resize({n});
      int32_t* per_image = param.nms_rois_num->mutable_data<int32_t>();
      for (int64_t i = 0; i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        per_image[i] =
            at + 1 < offsets.size() ? static_cast<int32_t>(offsets[at + 1] - offsets[at]) : 0;
      }
    }
    LoD out_lod = {offsets};
    if (param.index != nullptr) param.index->set_lod(out_lod);
    param.output->set_lod(out_lod);
  }
};

}  // namespace kernels::host

namespace {

bool RegisterNms() {
  using kernels::host::RegisterHostArgs;
  const auto f = PrecisionType::kFloat;
  const auto i = PrecisionType::kInt32;
  const auto l = DataLayoutType::kNCHW;
  return RegisterHostArgs(
             "multiclass_nms/def", f, l,
             {{"BBoxes", true, f, l, 0}, {"Scores", true, f, l, 0}, {"Out", false, f, l, 0}}) &&
         RegisterHostArgs("multiclass_nms2/def", f, l,
                          {{"BBoxes", true, f, l, 0},
                           {"Scores", true, f, l, 0},
                           {"Out", false, f, l, 0},
                           {"Index", false, i, l, 0}}) &&
         RegisterHostArgs("multiclass_nms3/def", f, l,
                          {{"BBoxes", true, f, l, 0},
                           {"Scores", true, f, l, 0},
                           {"RoisNum", true, i, l, 0},
                           {"Out", false, f, l, 0},
                           {"Index", false, i, l, 0},
                           {"NmsRoisNum", false, i, l, 0}});
}

const bool kNmsArgs = RegisterNms();

}  // namespace

#define VISIONINFER_NMS_KERNEL(op)                                                           \
  static KernelRegistrar op##kHostkFloatkNCHWdef_kernel_registry(                            \
      #op, TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,                  \
      kernels::host::HostCreator<kernels::host::MulticlassNmsCompute>(#op));                 \
  int touch_##op##kHostkFloatkNCHWdef() {                                                    \
    OpKernelInfoCollector::Global().AddKernel2path(#op ",kHost,kFloat,kNCHW,def", __FILE__); \
    return 0;                                                                                \
  }
VISIONINFER_NMS_KERNEL(multiclass_nms)
VISIONINFER_NMS_KERNEL(multiclass_nms2)
VISIONINFER_NMS_KERNEL(multiclass_nms3)
#undef VISIONINFER_NMS_KERNEL

}  // namespace varsok::lite
