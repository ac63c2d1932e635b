// "ctc_align": drops CTC blanks and, when asked, collapses repeated tokens,
// over sequences packed by the input's LoD (read as lengths) or over a
// padded batch with one length per row.
#include "visioninfer/lite/kernels/host/ctc_align_compute.h"

#include <cstdint>
#include <vector>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

// Lengths to offsets, level by level.
LoD ToAbs(const LoD& in) {
  LoD out;
  for (const auto& level : in) {
    std::vector<uint64_t> offsets{0};
    for (uint64_t length : level) offsets.push_back(offsets.back() + length);
    out.push_back(offsets);
  }
  return out;
}

// Offsets to lengths, level by level.
LoD ToNorm(const LoD& in) {
  LoD out;
  for (const auto& level : in) {
    Check(!level.empty());
    std::vector<uint64_t> lengths;
    for (size_t i = 1; i < level.size(); ++i) lengths.push_back(level[i] - level[i - 1]);
    out.push_back(lengths);
  }
  return out;
}

// Every level made to address elements: each entry is looked up in the
// level below it, from the second-to-last level up. An entry past the level
// it indexes is refused.
LoD ToAbsOffset(const LoD& in) {
  if (in.size() < 2) return in;
  LoD out = in;
  for (size_t level = in.size() - 1; level-- > 0;) {
    for (size_t i = 0; i < in[level].size(); ++i) {
      Check(in[level][i] < out[level + 1].size());
      out[level][i] = out[level + 1][in[level][i]];
    }
  }
  return out;
}

template <typename T, PrecisionType P>
class CtcAlignCompute : public KernelLite<TargetType::kHost, P, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    operators::CtcAlignParam& p = this->template Param<operators::CtcAlignParam>();
    Check(p.Input && p.Output);
    const T* in = Elements(*p.Input, p.Input->numel());
    if (p.Input->lod().empty()) {
      Padded(p, in);
    } else {
      Packed(p, in);
    }
  }

 private:
  static const T* Elements(const TensorLite& t, int64_t count) {
    Check(t.precision() == P && count >= 0 &&
          t.memory_size() >= static_cast<size_t>(count) * sizeof(T));
    return count == 0 ? nullptr : t.template data<T>();
  }

  // Blanks compare on the token's low 32 bits, so a negative blank drops none.
  static bool Blank(T token, int32_t blank) {
    return static_cast<uint64_t>(static_cast<uint32_t>(token)) ==
           static_cast<uint64_t>(static_cast<int64_t>(blank));
  }

  // The kept tokens of in[begin, end) appended at out[k...]; returns the new k.
  static int64_t Align(const operators::CtcAlignParam& p, const T* in, int64_t begin, int64_t end,
                       T* out, int64_t k) {
    T previous = static_cast<T>(-1);
    for (int64_t j = begin; j < end; ++j) {
      const T token = in[j];
      if (!Blank(token, p.blank) && !(p.merge_repeated && token == previous)) out[k++] = token;
      previous = token;
    }
    return k;
  }

  // A [batch, width] input whose lengths lie in [0, width].
  static void Padded(operators::CtcAlignParam& p, const T* in) {
    Check(p.InputLength && p.OutputLength);
    const std::vector<int64_t> dims = p.Input->dims().data();
    Check(dims.size() == 2);
    const int64_t batch = dims[0], width = dims[1];
    const T* lengths = Elements(*p.InputLength, p.InputLength->numel());
    Check(p.InputLength->numel() >= batch && p.OutputLength->numel() >= batch);
    for (int64_t r = 0; r < batch; ++r) {
      Check(static_cast<uint64_t>(static_cast<uint32_t>(lengths[r])) <=
            static_cast<uint64_t>(width));
    }
    Check(p.Output->numel() >= batch * width);
    T* out = p.Output->template mutable_data<T>();
    T* out_lengths = p.OutputLength->template mutable_data<T>();
    for (int64_t r = 0; r < batch; ++r) {
      const auto length = static_cast<int64_t>(static_cast<uint32_t>(lengths[r]));
      const int64_t kept = Align(p, in, r * width, r * width + length, out, r * width) - r * width;
      out_lengths[r] = static_cast<T>(kept);
      for (int64_t k = kept; k < width; ++k) out[r * width + k] = static_cast<T>(p.padding_value);
    }
  }

  // Sequences at the element offsets of level 0; their ends must be the data's.
  static void Packed(operators::CtcAlignParam& p, const T* in) {
    const LoD offsets = ToAbsOffset(ToAbs(p.Input->lod()));
    const auto& level = offsets[0];
    const std::vector<int64_t> dims = p.Input->dims().data();
    Check(!dims.empty() && level.back() == static_cast<uint64_t>(dims[0]));
    Check(static_cast<int64_t>(level.back()) <= p.Input->numel());
    for (size_t i = 1; i < level.size(); ++i) Check(level[i - 1] <= level[i]);
    std::vector<T> kept(level.back());
    std::vector<uint64_t> out_offsets{0};
    int64_t k = 0;
    for (size_t i = 1; i < level.size(); ++i) {
      k = Align(p, in, static_cast<int64_t>(level[i - 1]), static_cast<int64_t>(level[i]),
                kept.data(), k);
      out_offsets.push_back(static_cast<uint64_t>(k));
    }
    p.Output->set_lod(ToNorm({out_offsets}));
    if (k == 0) {
      p.Output->Resize(std::vector<int64_t>{1, 1});
      p.Output->template mutable_data<T>()[0] = static_cast<T>(-1);
      return;
    }
    p.Output->Resize(std::vector<int64_t>{k, 1});
    std::copy(kept.begin(), kept.begin() + k, p.Output->template mutable_data<T>());
  }
};

}  // namespace kernels::host

namespace {

using kernels::host::ArgType;

bool CtcArgs(PrecisionType p) {
  return kernels::host::RegisterHostArgs("ctc_align/def", p, DataLayoutType::kNCHW,
                                         {{"Input", true, p, DataLayoutType::kNCHW, 0},
                                          {"InputLength", true, p, DataLayoutType::kNCHW, 0},
                                          {"Output", false, p, DataLayoutType::kNCHW, 0},
                                          {"OutputLength", false, p, DataLayoutType::kNCHW, 0}});
}

const bool kCtcArgs = CtcArgs(PrecisionType::kInt64) && CtcArgs(PrecisionType::kInt32);

}  // namespace

static KernelRegistrar ctc_alignkHostkInt64kNCHWdef_kernel_registry(
    "ctc_align", TargetType::kHost, PrecisionType::kInt64, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::CtcAlignCompute<int64_t, PrecisionType::kInt64>>(
        "ctc_align"));
static KernelRegistrar ctc_alignkHostkInt32kNCHWdef_kernel_registry(
    "ctc_align", TargetType::kHost, PrecisionType::kInt32, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::CtcAlignCompute<int32_t, PrecisionType::kInt32>>(
        "ctc_align"));

int touch_ctc_alignkHostkInt64kNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("ctc_align,kHost,kInt64,kNCHW,def", __FILE__);
  return 0;
}

int touch_ctc_alignkHostkInt32kNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("ctc_align,kHost,kInt32,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
