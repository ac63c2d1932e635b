// "crf_decoding": the best tag path of each sequence under a linear-chain
// CRF (Viterbi), or, given reference labels, whether each decoded tag
// matches. Sequences come as LoD rows of [T, D] or as a padded [N, L, D]
// batch with one length per sequence.
#include <limits>
#include <vector>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

// Viterbi over S rows of D scores. `w` is [D + 2, D]: start weights, end
// weights, then the weight from tag j (row 2 + j) to each tag. Ties go to the
// lowest tag; a NaN score never wins.
template <typename T>
void Decode(const T* x, int64_t s, int64_t d, const T* w, int64_t* path) {
  std::vector<T> alpha(static_cast<size_t>(s * d));
  std::vector<int32_t> track(static_cast<size_t>(s * d), 0);
  for (int64_t i = 0; i < d; ++i) alpha[i] = w[i] + x[i];
  for (int64_t k = 1; k < s; ++k) {
    for (int64_t i = 0; i < d; ++i) {
      T best = std::numeric_limits<T>::lowest();
      int32_t arg = 0;
      for (int64_t j = 0; j < d; ++j) {
        const T score = alpha[(k - 1) * d + j] + w[(2 + j) * d + i];
        if (score > best) {
          best = score;
          arg = static_cast<int32_t>(j);
        }
      }
      alpha[k * d + i] = best + x[k * d + i];
      track[k * d + i] = arg;
    }
  }
  T best = std::numeric_limits<T>::lowest();
  int64_t arg = 0;
  for (int64_t i = 0; i < d; ++i) {
    const T score = alpha[(s - 1) * d + i] + w[d + i];
    if (score > best) {
      best = score;
      arg = i;
    }
  }
  path[s - 1] = arg;
  for (int64_t k = s - 1; k >= 1; --k) path[k - 1] = track[k * d + path[k]];
}

namespace {

template <typename T>
const T* Elements(const TensorLite& t, PrecisionType precision, int64_t count) {
  Check(t.precision() == precision && count >= 0 &&
        t.memory_size() >= static_cast<size_t>(count) * sizeof(T));
  return count == 0 ? nullptr : t.data<T>();
}

}  // namespace

class CrfDecodingCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // The path is zeroed first; a sequence whose rows leave the batch, or a
  // LoD the form cannot use, fails where it is met, after the sequences
  // before it are decoded. A padded length past the width but within the
  // batch decodes on into the next slot's rows. Transition, lengths and
  // labels must hold what is read of them.
  void Run() override {
    auto& p = Param<operators::CrfDecodingParam>();
    Check(p.Emission && p.Transition && p.ViterbiPath);
    const std::vector<int64_t> e = p.Emission->dims().data();
    Check(!e.empty());
    const int64_t d = e.back();
    // No tag to trace back without one. Transition is read as D + 2 rows of
    // D weights, whatever its shape.
    Check(d >= 1 && p.Transition->numel() >= (d + 2) * d);
    const float* w = Elements<float>(*p.Transition, PrecisionType::kFloat, (d + 2) * d);

    const bool padded = p.Length != nullptr;
    std::vector<int64_t> lengths;
    int64_t width = 0;
    if (padded) {
      Check(e.size() >= 2);
      width = e[1];
      // Lengths beyond the sequences have no rows.
      const int64_t m = p.Length->numel();
      Check(m <= e[0]);
      const int64_t* len = Elements<int64_t>(*p.Length, PrecisionType::kInt64, m);
      lengths.assign(len, len + m);
      p.ViterbiPath->Resize(std::vector<int64_t>{e[0] * width, 1});
    }
    // Emission is read as rows of D scores: [N × L, D] padded, [T, D] with a
    // LoD, whatever extents lie between.
    const int64_t rows = padded ? e[0] * width : e[0];
    Check(rows >= 0 && (rows == 0 || d <= p.Emission->numel() / rows));
    const float* x = Elements<float>(*p.Emission, PrecisionType::kFloat, rows * d);
    int64_t* path = p.ViterbiPath->mutable_data<int64_t>();
    std::fill(path, path + p.ViterbiPath->numel(), 0);
    Check(p.ViterbiPath->numel() >= rows);

    if (padded) {
      for (size_t i = 0; i < lengths.size(); ++i) {
        const int64_t begin = static_cast<int64_t>(i) * width, len = lengths[i];
        Check(len >= 0 && len <= rows - begin);
        if (len > 0) Decode(x + begin * d, len, d, w, path + begin);
      }
    } else {
      Check(p.Emission->lod().size() == 1);
      const auto& level = p.Emission->lod()[0];
      Check(!level.empty());
      for (size_t i = 0; i + 1 < level.size(); ++i) {
        Check(level[i] <= level[i + 1] && level[i + 1] <= static_cast<uint64_t>(rows));
        const auto begin = static_cast<int64_t>(level[i]), end = static_cast<int64_t>(level[i + 1]);
        if (end > begin) Decode(x + begin * d, end - begin, d, w, path + begin);
      }
    }
    if (p.Label == nullptr) return;
    const int64_t label_count = p.Label->numel();
    if (padded) {
      Check(label_count >= static_cast<int64_t>(lengths.size()) * width);
      const int64_t* label = Elements<int64_t>(*p.Label, PrecisionType::kInt64, label_count);
      for (size_t i = 0; i < lengths.size(); ++i) {
        for (int64_t j = 0; j < width; ++j) {
          const int64_t at = static_cast<int64_t>(i) * width + j;
          path[at] = j < lengths[i] && label[at] == path[at] ? 1 : 0;
        }
      }
    } else {
      Check(p.Label->lod().size() == 1 && label_count <= p.ViterbiPath->numel());
      const int64_t* label = Elements<int64_t>(*p.Label, PrecisionType::kInt64, label_count);
      for (int64_t at = 0; at < label_count; ++at) path[at] = label[at] == path[at] ? 1 : 0;
    }
  }
};

}  // namespace kernels::host

namespace {

using kernels::host::ArgType;

const bool kCrfArgs = kernels::host::RegisterHostArgs(
    "crf_decoding/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"Emission", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Transition", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Label", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Length", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"ViterbiPath", false, PrecisionType::kInt64, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar crf_decodingkHostkFloatkNCHWdef_kernel_registry(
    "crf_decoding", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::CrfDecodingCompute>("crf_decoding"));

int touch_crf_decodingkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("crf_decoding,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
