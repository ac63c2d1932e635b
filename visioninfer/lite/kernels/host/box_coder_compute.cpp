// "box_coder": corner boxes to offsets against prior boxes in centre-size
// form ("encode_center_size"), and back ("decode_center_size").
#include <cmath>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {
namespace {

// A box as size and centre, the form in which both directions do their arithmetic.
struct Prior {
  float w, h, cx, cy;
};

// e counts the end pixel of unnormalized boxes.
Prior CenterSize(const float* p, float e) {
  // For corners 10, 20, 29, 59 and e = 1 this gives w = 20, h = 40 and centre (20, 40); with e = 0
  // the size is 19 by 39.
  const float w = p[2] - p[0] + e, h = p[3] - p[1] + e;
  return {w, h, p[0] + w * 0.5f, p[1] + h * 0.5f};
}

// True if the tensor can be read as numel floats. An empty tensor passes whatever its precision,
// as nothing is read from it. The sign is tested first because a negative count would turn huge in
// the cast to size_t.
bool HoldsFloats(const TensorLite& t) {
  const int64_t n = t.numel();
  return n >= 0 && (n == 0 || (t.precision() == PrecisionType::kFloat &&
                               t.memory_size() >= static_cast<size_t>(n) * sizeof(float)));
}

}  // namespace

// Codes each of n targets against each of m priors into an n x m x 4 output. It checks nothing
// itself: Run has made sure that both inputs have rows of four floats and that a variance list in
// use is long enough.
void EncodeCenterSize(const TensorLite* target_box, const TensorLite* prior_box,
                      const TensorLite* prior_box_var, bool normalized, std::vector<float> variance,
                      float* output) {
  const int64_t n = target_box->dims()[0], m = prior_box->dims()[0], l = prior_box->dims()[1];
  const float e = normalized ? 0.0f : 1.0f;
  const float* prior = prior_box->data<float>();
  const float* target = target_box->data<float>();
  const float* var = prior_box_var != nullptr ? prior_box_var->data<float>() : nullptr;
  for (int64_t i = 0; i < n; ++i) {
    const float* t = target + i * l;
    const float tcx = (t[2] + t[0]) * 0.5f, tcy = (t[3] + t[1]) * 0.5f;
    const float tw = t[2] - t[0] + e, th = t[3] - t[1] + e;
    for (int64_t j = 0; j < m; ++j) {
      const Prior p = CenterSize(prior + j * l, e);
      // Row i, column j of the output: with m = 3 and l = 4, target 1 against prior 2 starts at (1
      // * 3 + 2) * 4 = 20.
      float* out = output + (i * m + j) * l;
      out[0] = (tcx - p.cx) / p.w;
      out[1] = (tcy - p.cy) / p.h;
      // Sizes are coded as the log of a ratio, so equal widths give 0. fabs keeps the argument
      // from going negative when the corners of one box are reversed.
      out[2] = std::log(std::fabs(tw / p.w));
      out[3] = std::log(std::fabs(th / p.h));
      for (int64_t k = 0; k < 4; ++k) {
        // PriorBoxVar wins over the attribute, and with neither the offsets stay unscaled. An
        // offset of 0.05 with variance 0.1 is stored as 0.5.
        if (var != nullptr) {
          out[k] /= var[j * l + k];
        } else if (!variance.empty()) {
          out[k] /= variance[static_cast<size_t>(k)];
        }
      }
    }
  }
}

// kAxis 0 decodes column j against prior j, 1 row i against prior i; kVar 0
// scales by nothing, 1 by the attribute, 2 by PriorBoxVar's row.
template <int kAxis, int kVar>
void DecodeCenterSize(const TensorLite* target_box, const TensorLite* prior_box,
                      const TensorLite* prior_box_var, bool normalized, std::vector<float> variance,
                      float* output) {
  const int64_t n = target_box->dims()[0], k = target_box->dims()[1], l = target_box->dims()[2];
  // Nothing to decode, so return before any data pointer is taken.
  if (n <= 0 || k <= 0) return;
  const float e = normalized ? 0.0f : 1.0f;
  const float* prior = prior_box->data<float>();
  const float* target = target_box->data<float>();
  const float* var = kVar == 2 ? prior_box_var->data<float>() : nullptr;
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t j = 0; j < k; ++j) {
      // r is the prior's row, and the row of its variances as well.
      const int64_t r = kAxis == 0 ? j : i;
      const Prior p = CenterSize(prior + r * l, e);
      float v[4] = {1, 1, 1, 1};
      for (int64_t c = 0; c < 4; ++c) {
        if (kVar == 1) v[c] = variance[static_cast<size_t>(c)];
        if (kVar == 2) v[c] = var[r * l + c];
      }
      const float* t = target + (i * k + j) * l;
      // Undoes the division by variance and prior size: offset 0.5, variance 0.1, prior width 20
      // and centre 20 give 20 + 20 * 0.05 = 21.
      const float cx = p.cx + p.w * (kVar == 0 ? t[0] : v[0] * t[0]);
      const float cy = p.cy + p.h * (kVar == 0 ? t[1] : v[1] * t[1]);
      // exp reverses the log of the encoder, so a coded 0 returns the prior's own width.
      const float w = std::exp(kVar == 0 ? t[2] : v[2] * t[2]) * p.w;
      const float h = std::exp(kVar == 0 ? t[3] : v[3] * t[3]) * p.h;
      float* out = output + (i * k + j) * l;
      out[0] = cx - 0.5f * w;
      out[1] = cy - 0.5f * h;
      // Takes the end pixel off again: centre 20, width 20 and e = 1 give corners 10 and 29, the
      // box CenterSize started from. The low corners need no such step.
      out[2] = cx + 0.5f * w - e;
      out[3] = cy + 0.5f * h - e;
    }
  }
}

// Checks the shapes, sizes the output, then hands raw pointers to the encoder or to one of six
// decoders.
class BoxCoderCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // The shapes the coding reads are checked here too, since the target can
  // change after the op's one check; a variance list that is read needs four
  // values (a bound PriorBoxVar takes its place).
  void Run() override {
    auto& p = Param<operators::BoxCoderParam>();
    const std::vector<float> variance = p.variance;
    const int32_t axis = p.axis;
    const std::string code_type = p.code_type;
    const bool normalized = p.box_normalized;
    Check(p.prior_box && p.target_box && p.output_box);
    const std::vector<int64_t> prior = p.prior_box->dims().data();
    const std::vector<int64_t> target = p.target_box->dims().data();
    Check(prior.size() == 2 && prior[1] == 4 && HoldsFloats(*p.prior_box));
    Check(HoldsFloats(*p.target_box));
    // The variances are indexed with the prior's own row and column, so the two shapes must be
    // equal.
    Check(!p.prior_box_var ||
          (p.prior_box_var->dims() == p.prior_box->dims() && HoldsFloats(*p.prior_box_var)));
    Check(p.prior_box_var || variance.empty() || variance.size() >= 4);
    const bool decode = code_type == "decode_center_size";
    if (code_type == "encode_center_size") {
      Check(target.size() == 2 && target[1] == prior[1]);
    } else if (decode) {
      Check(target.size() == 3 && target[2] == prior[1]);
      // The priors must match the dimension they are paired with: a 5 x 3 x 4 target needs 3
      // priors for axis 0 and 5 for any other axis.
      Check(target[axis == 0 ? 1 : 0] == prior[0]);
    }
    // Encoding makes one column per prior; decoding keeps the target's columns.
    const int64_t c = decode ? target[1] : prior[0];
    p.output_box->Resize(std::vector<int64_t>{target[0], c, prior[1]});
    float* out = p.output_box->mutable_data<float>();
    const TensorLite* t = p.target_box;
    const TensorLite* pb = p.prior_box;
    const TensorLite* pv = p.prior_box_var;
    if (code_type == "encode_center_size") {
      EncodeCenterSize(t, pb, pv, normalized, variance, out);
    } else if (decode) {
      // The same precedence as in the encoder: a bound PriorBoxVar gives 2, otherwise an empty
      // list gives 0 and a filled one 1.
      const int source = pv != nullptr ? 2 : variance.empty() ? 0 : 1;
      // Turns the run-time axis and variance source into template arguments. Rows follow kAxis and
      // columns kVar, so the order of entries must match the numbering of source.
      static constexpr void (*kDecoders[2][3])(
          const TensorLite*, const TensorLite*, const TensorLite*, bool, std::vector<float>,
          float*) = {{DecodeCenterSize<0, 0>, DecodeCenterSize<0, 1>, DecodeCenterSize<0, 2>},
                     {DecodeCenterSize<1, 0>, DecodeCenterSize<1, 1>, DecodeCenterSize<1, 2>}};
      kDecoders[axis == 0 ? 0 : 1][source](t, pb, pv, normalized, variance, out);
    }
  }
};

}  // namespace kernels::host

namespace {

// PriorBoxVar is listed like the other inputs, though Run also accepts it as null.
const bool kBoxCoderArgs = kernels::host::RegisterHostArgs(
    "box_coder/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"PriorBox", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"PriorBoxVar", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"TargetBox", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"OutputBox", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar box_coderkHostkFloatkNCHWdef_kernel_registry(
    "box_coder", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::BoxCoderCompute>("box_coder"));

// The key repeats the place given to the registrar above, with "def" as the alias; a change to one
// has to be made in the other.
int touch_box_coderkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("box_coder,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
