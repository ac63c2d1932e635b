#include "visioninfer/lite/operators/pool_op.h"

#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/conv_op.h"

namespace varsok::lite {
namespace operators {
namespace {

// What the shape inference reads: an extent of X from position 2 for every
// window axis ("ksize", or every axis of X after the first two for global
// pooling) and for every stride that "SAME" walks, with a "ksize" value, two
// paddings and, unless adaptive, a stride per axis it reads.
bool PoolExtentsReadable(const PoolParam& r, bool same) {
  const size_t rank = r.x->dims().size();
  if (rank < 2) return false;
  const size_t windows = r.global_pooling ? rank - 2 : r.ksize.size();
  const size_t walked = same ? r.strides.size() : 0;
  const size_t padded = std::max(windows, walked);
  return rank >= 2 + padded && r.ksize.size() >= walked && r.paddings->size() >= 2 * padded &&
         (r.adaptive || r.strides.size() >= windows);
}

class PoolOpLite : public OpLite {
 public:
  explicit PoolOpLite(const std::string& type) : OpLite(type) {}

  // Paddings hold two axes, so a five-dimensional X, whose three window axes
  // would read six, fails too.
  bool CheckShape() const override {
    if (!record_.x || !record_.output) return false;
    const size_t rank = record_.x->dims().size();
    const size_t axes = record_.ksize.size();
    if (rank != 4 && rank != 5) return false;
    if (rank - axes != 2 || axes != record_.strides.size()) return false;
    return record_.paddings->size() == 2 * axes;
  }

  // False for an X that has lost the extents read here since the first
  // run's check; fails for a stride of 0. An output extent below 1 is
  // sized as it is: an input smaller than the window has no output.
  bool InferShapeImpl() const override {
    if (!PoolExtentsReadable(record_, padding_algorithm_ == "SAME")) return false;
    const DDimLite in = record_.x->dims();
    UpdatePadding(in);
    auto& paddings = *record_.paddings;
    if (record_.global_pooling) {
      record_.ksize.clear();
      for (size_t i = 2; i < in.size(); ++i) {
        record_.ksize.push_back(static_cast<int32_t>(in[static_cast<int>(i)]));
      }
    }
    std::vector<int64_t> out = {in[0], in[1]};
    for (size_t i = 0; i < record_.ksize.size(); ++i) {
      const int64_t size =
          record_.adaptive
              ? record_.ksize[i]
              : PoolOutputSize(in[static_cast<int>(i) + 2], record_.ksize[i], paddings[2 * i],
                               paddings[2 * i + 1], record_.strides[i], record_.ceil_mode);
      out.push_back(size);
    }
    record_.output->Resize(out);
    return true;
  }

  std::string DebugString() const override { return "pool2d"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<PoolParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    record_.x = FirstInput(desc, scope, "X");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.pooling_type = desc.GetAttr<std::string>("pooling_type");
    record_.ksize = desc.GetAttr<std::vector<int32_t>>("ksize");
    record_.global_pooling = desc.GetAttr<bool>("global_pooling");
    record_.strides = desc.GetAttr<std::vector<int32_t>>("strides");
    const auto paddings = desc.GetAttr<std::vector<int32_t>>("paddings");
    for (auto [name, field] : {std::pair{"exclusive", &record_.exclusive},
                               {"adaptive", &record_.adaptive},
                               {"ceil_mode", &record_.ceil_mode},
                               {"use_quantizer", &record_.use_quantizer}}) {
      if (desc.HasAttr(name)) *field = desc.GetAttr<bool>(name);
    }
    if (desc.HasAttr("padding_algorithm")) {
      padding_algorithm_ = desc.GetAttr<std::string>("padding_algorithm");
    }
    record_.paddings = std::make_shared<std::vector<int32_t>>(ExpandPaddings(paddings));
    return true;
  }

 private:
  // "SAME" pads to ceil(size / stride) outputs with the odd unit after,
  // "VALID" pads nothing; global and adaptive pooling never pad.
  void UpdatePadding(const DDimLite& in) const {
    auto& paddings = *record_.paddings;
    if (padding_algorithm_ == "SAME") {
      for (size_t i = 0; i < record_.strides.size(); ++i) {
        const int64_t s = record_.strides[i];
        Check(s != 0);
        const int64_t size = in[static_cast<int>(i) + 2];
        const int64_t out = (size + s - 1) / s;
        const int64_t total = std::max<int64_t>((out - 1) * s + record_.ksize[i] - size, 0);
        paddings[2 * i] = static_cast<int32_t>(total / 2);
        paddings[2 * i + 1] = static_cast<int32_t>(total - total / 2);
      }
    } else if (padding_algorithm_ == "VALID") {
      std::fill(paddings.begin(), paddings.end(), 0);
    }
    if (record_.global_pooling || record_.adaptive) std::fill(paddings.begin(), paddings.end(), 0);
  }

  mutable PoolParam record_;
  std::string padding_algorithm_;
};

}  // namespace

int64_t PoolOutputSize(int64_t input_size, int64_t filter_size, int64_t padding_1,
                       int64_t padding_2, int64_t stride, bool ceil_mode) {
  Check(stride != 0);
  return (input_size - filter_size + padding_1 + padding_2 + (ceil_mode ? stride - 1 : 0)) /
             stride +
         1;
}

}  // namespace operators

VISIONINFER_REGISTER_OP(pool2d, PoolOpLite)

}  // namespace varsok::lite
