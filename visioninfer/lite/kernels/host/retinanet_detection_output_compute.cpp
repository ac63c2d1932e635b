// "retinanet_detection_output" on the host: per image, the best candidates of
// every level decoded against their anchors, class-wise greedy suppression,
// and one row [label + 1, score, box] per detection in descending score.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/nms_util.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

// Class index to its predictions [xmin, ymin, xmax, ymax, score], in the order
// they were appended.
template <typename T>
using PredictionMap = std::map<int32_t, std::vector<std::vector<T>>>;

template <typename T>
bool SortScoreTwoPairDescend(const std::pair<float, std::pair<T, T>>& a,
                             const std::pair<float, std::pair<T, T>>& b) {
  return a.first > b.first;
}

template <typename T>
void DeltaScoreToPrediction(const std::vector<T>& deltas, const std::vector<T>& anchors,
                            T im_height, T im_width, T im_scale, int32_t class_num,
                            const std::vector<std::pair<T, int32_t>>& candidates,
                            PredictionMap<T>* preds) {
  const T height = std::round(im_height / im_scale);
  const T width = std::round(im_width / im_scale);
  // std::min and std::max with the value first let a NaN through unchanged.
  auto clip = [](T v, T high) { return std::max(std::min(v, high - 1), T{0}); };
  for (const auto& [score, j] : candidates) {
    const int32_t a = j / class_num, c = j % class_num;
    const T* anchor = anchors.data() + 4 * static_cast<size_t>(a);
    const T* delta = deltas.data() + 4 * static_cast<size_t>(a);
    const T aw = anchor[2] - anchor[0] + 1, ah = anchor[3] - anchor[1] + 1;
    const T acx = anchor[0] + T{0.5} * aw, acy = anchor[1] + T{0.5} * ah;
    const T cx = acx + aw * delta[0], cy = acy + ah * delta[1];
    const T w = std::exp(delta[2]) * aw, h = std::exp(delta[3]) * ah;
    std::vector<T> box = {(cx - T{0.5} * w) / im_scale, (cy - T{0.5} * h) / im_scale,
                          (cx + T{0.5} * w - 1) / im_scale, (cy + T{0.5} * h - 1) / im_scale,
                          score};
    box[0] = clip(box[0], width);
    box[1] = clip(box[1], height);
    box[2] = clip(box[2], width);
    box[3] = clip(box[3], height);
    (*preds)[c].push_back(std::move(box));
  }
}

template <typename T>
void NMSFast(const std::vector<std::vector<T>>& cls_dets, T nms_threshold, T eta,
             std::vector<int32_t>* selected_indices) {
  std::vector<std::pair<T, int32_t>> candidates;
  for (size_t i = 0; i < cls_dets.size(); ++i) {
    candidates.emplace_back(cls_dets[i][4], static_cast<int32_t>(i));
  }
  std::stable_sort(candidates.begin(), candidates.end(), SortScorePairDescend<int32_t>);
  selected_indices->clear();
  T threshold = nms_threshold;
  for (const auto& candidate : candidates) {
    const T* box = cls_dets[static_cast<size_t>(candidate.second)].data();
    bool keep = true;
    for (int32_t kept : *selected_indices) {
      // A NaN overlap fails the comparison, so the candidate goes.
      if (!(BoxOverlap(box, cls_dets[static_cast<size_t>(kept)].data(), false) <= threshold)) {
        keep = false;
        break;
      }
    }
    if (keep) {
      selected_indices->push_back(candidate.second);
      if (eta < 1 && threshold > T{0.5}) threshold *= eta;
    }
  }
}

template <typename T>
void MultiClassNMS(const PredictionMap<T>& preds, int32_t class_num, int32_t keep_top_k,
                   T nms_threshold, T nms_eta, std::vector<std::vector<T>>* nmsed_out,
                   int32_t* num_nmsed_out) {
  std::map<int32_t, std::vector<int32_t>> kept;
  int32_t count = 0;
  for (int32_t c = 0; c < class_num; ++c) {
    const auto found = preds.find(c);
    if (found == preds.end()) continue;
    NMSFast(found->second, nms_threshold, nms_eta, &kept[c]);
    count += static_cast<int32_t>(kept[c].size());
  }
  std::vector<std::pair<float, std::pair<int32_t, int32_t>>> pairs;
  for (const auto& [c, indices] : kept) {
    const auto& list = preds.at(c);
    for (int32_t k : indices) pairs.push_back({list[static_cast<size_t>(k)][4], {c, k}});
  }
  std::stable_sort(pairs.begin(), pairs.end(), SortScoreTwoPairDescend<int32_t>);
  if (count > keep_top_k) pairs.resize(static_cast<size_t>(keep_top_k));
  for (const auto& [score, at] : pairs) {
    const auto& p = preds.at(at.first)[static_cast<size_t>(at.second)];
    nmsed_out->push_back({static_cast<T>(at.first), score, p[0], p[1], p[2], p[3]});
  }
  *num_nmsed_out = std::min(count, keep_top_k);
}

// One image: `scores[l]` is [M_l, C], `deltas[l]` [M_l, 4], `anchors[l]`
// [M_l, 4]; `im_info` is height, width, scale.
template <typename T>
void RetinanetDetectionOutput(const operators::RetinanetDetectionOutputParam& param,
                              const std::vector<TensorLite>& scores,
                              const std::vector<TensorLite>& deltas,
                              const std::vector<TensorLite*>& anchors, const TensorLite& im_info,
                              std::vector<std::vector<T>>* nmsed_out, int32_t* num_nmsed_out) {
  const auto class_num = static_cast<int32_t>(scores.front().dims()[1]);
  PredictionMap<T> preds;
  const T* info = im_info.data<T>();
  for (size_t l = 0; l < scores.size(); ++l) {
    const auto values = static_cast<size_t>(scores[l].numel());
    const auto boxes = static_cast<size_t>(deltas[l].numel());
    const std::vector<T> level_scores(scores[l].data<T>(), scores[l].data<T>() + values);
    const std::vector<T> level_deltas(deltas[l].data<T>(), deltas[l].data<T>() + boxes);
    const std::vector<T> level_anchors(anchors[l]->data<T>(), anchors[l]->data<T>() + boxes);
    // The last level takes every positive score.
    const T threshold = l + 1 == scores.size() ? T{0} : param.score_threshold;
    std::vector<std::pair<T, int32_t>> candidates;
    for (size_t j = 0; j < values; ++j) {
      if (level_scores[j] > threshold) {
        candidates.emplace_back(level_scores[j], static_cast<int32_t>(j));
      }
    }
    std::stable_sort(candidates.begin(), candidates.end(), SortScorePairDescend<int32_t>);
    if (param.nms_top_k >= 0 && static_cast<size_t>(param.nms_top_k) < candidates.size()) {
      candidates.resize(static_cast<size_t>(param.nms_top_k));
    }
    DeltaScoreToPrediction(level_deltas, level_anchors, info[0], info[1], info[2], class_num,
                           candidates, &preds);
  }
  MultiClassNMS(preds, class_num, param.keep_top_k, static_cast<T>(param.nms_threshold),
                static_cast<T>(param.nms_eta), nmsed_out, num_nmsed_out);
}

namespace {

bool HoldsFloats(const TensorLite& t) {
  const int64_t n = t.numel();
  return n >= 0 && (n == 0 || (t.precision() == PrecisionType::kFloat &&
                               t.memory_size() >= static_cast<size_t>(n) * sizeof(float)));
}

// Rows [i, i + 1) of a [N, M, K] tensor seen as [M, K], on the same memory.
TensorLite ImageRows(const TensorLite& t, int64_t i) {
  TensorLite view = t.Slice<float>(i, i + 1);
  view.Resize(std::vector<int64_t>{t.dims()[1], t.dims()[2]});
  return view;
}

}  // namespace

class RetinanetDetectionOutputCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // Every level must keep level 0's relations, and a negative keep_top_k is
  // refused; both before anything is written. The images are level 0's
  // scores': each tensor needs a row per image, whatever further rows it
  // has, the anchors four values per box read flat, the image information
  // three values per image.
  void Run() override {
    auto& p = Param<operators::RetinanetDetectionOutputParam>();
    const size_t levels = p.BBoxes.size();
    // As many levels as BBoxes has: Scores and Anchors need one each.
    Check(levels > 0 && p.Scores.size() >= levels && p.Anchors.size() >= levels && p.ImInfo &&
          p.Out);
    for (size_t l = 0; l < levels; ++l) Check(p.BBoxes[l] && p.Scores[l] && p.Anchors[l]);
    const std::vector<int64_t> s0 = p.Scores.front()->dims().data();
    Check(s0.size() == 3);
    const int64_t n = s0[0], classes = s0[2];
    for (size_t l = 0; l < levels; ++l) {
      const std::vector<int64_t> b = p.BBoxes[l]->dims().data();
      const std::vector<int64_t> s = p.Scores[l]->dims().data();
      const std::vector<int64_t> a = p.Anchors[l]->dims().data();
      Check(b.size() == 3 && s.size() == 3 && a.size() == 2);
      Check(b[0] >= n && s[0] >= n && s[2] == classes && b[1] == s[1] && b[2] == 4 &&
            p.Anchors[l]->numel() >= s[1] * 4);
      // Candidate indices anchor · C + class are 32-bit.
      Check(s[1] * classes <= std::numeric_limits<int32_t>::max());
      Check(HoldsFloats(*p.BBoxes[l]) && HoldsFloats(*p.Scores[l]) && HoldsFloats(*p.Anchors[l]));
    }
    const std::vector<int64_t> info_dims = p.ImInfo->dims().data();
    Check(info_dims.size() == 2 && info_dims[0] >= n && info_dims[1] >= 3 &&
          HoldsFloats(*p.ImInfo));
    Check(n == 0 || p.keep_top_k >= 0);
    Check(n == 0 || classes > 0);

    std::vector<std::vector<std::vector<float>>> images;
    std::vector<uint64_t> offsets = {0};
    for (int64_t i = 0; i < n; ++i) {
      std::vector<TensorLite> scores, deltas;
      for (size_t l = 0; l < levels; ++l) {
        scores.push_back(ImageRows(*p.Scores[l], i));
        deltas.push_back(ImageRows(*p.BBoxes[l], i));
      }
      const TensorLite info = p.ImInfo->Slice<float>(i, i + 1);
      std::vector<std::vector<float>> records;
      int32_t count = 0;
      RetinanetDetectionOutput<float>(p, scores, deltas, p.Anchors, info, &records, &count);
      images.push_back(std::move(records));
      offsets.push_back(offsets.back() + static_cast<uint64_t>(count));
    }
    const auto total = static_cast<int64_t>(offsets.back());
    p.Out->Resize(std::vector<int64_t>{total, 6});
    if (total > 0) {
      float* out = p.Out->mutable_data<float>();
      for (const auto& records : images) {
        for (const auto& r : records) {
          out[0] = r[0] + 1;
          std::copy(r.begin() + 1, r.end(), out + 1);
          out += 6;
        }
      }
    }
    p.Out->set_lod(LoD{offsets});
  }
};

}  // namespace kernels::host

namespace {

const bool kRetinanetArgs = kernels::host::RegisterHostArgs(
    "retinanet_detection_output/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"BBoxes", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Scores", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Anchors", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"ImInfo", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar retinanet_detection_outputkHostkFloatkNCHWdef_kernel_registry(
    "retinanet_detection_output", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::RetinanetDetectionOutputCompute>(
        "retinanet_detection_output"));

int touch_retinanet_detection_outputkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path(
      "retinanet_detection_output,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
