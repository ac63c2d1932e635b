/*
 * Computes, for each output element, which input element it takes or whether it gets the constant,
 * so growing and cropping share one loop. inner_init reads and checks the attributes, resize
 * derives the output shape and stores the plan in _param, and run follows that plan. A new input
 * shape therefore needs a resize before the next run, or the strides would no longer match the
 * tensors.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/padding_ops.h"

namespace zur_eredi::mobile {
namespace {

// With two elements added on each side of 1 2 3 and a constant v: CONSTANT gives v v 1 2 3 v v,
// REFLECT 3 2 1 2 3 2 1 (the edge is not repeated), REPLICATE 1 1 1 2 3 3 3.
enum class PadType : int32_t { CONSTANT = 0, REFLECT = 1, REPLICATE = 2 };

const std::map<std::string, PadType> PadTypeConvertTable = {
    {"constant", PadType::CONSTANT}, {"reflect", PadType::REFLECT}, {"replicate", PadType::REPLICATE}};

// The plan of one call: dimensions, row-major strides of both sides, the
// elements added before each dimension, the mode and the constant.
struct PadParam {
  int32_t in_dims[5] = {};
  int32_t in_strides[5] = {};
  int32_t out_strides[5] = {};
  int32_t before[5] = {};
  PadType mode = PadType::CONSTANT;
  float value = 0.0f;

  PadParam() = default;
  // The table lookup throws on an unknown name, so the mode must already be lowercased and
  // checked, as inner_init does.
  PadParam(const Shape& in, const Shape& out, const std::vector<int32_t>& pads,
           const std::string& mode_name, float v)
      : mode(PadTypeConvertTable.at(mode_name)), value(v) {
    const int n = in._ndim;
    for (int d = n - 1, si = 1, so = 1; d >= 0; --d) {
      in_dims[d] = in[d];
      in_strides[d] = si;
      out_strides[d] = so;
      si *= in[d];
      so *= out[d];
    }
    // Pads {1, 2, 3, 4} on a 2-D input put 1 before dimension 1 and 3 before dimension 0;
    // dimensions without a pair keep 0.
    for (size_t k = 0; 2 * k < pads.size(); ++k) before[n - 1 - k] = pads[2 * k];
  }
};

// Pads or crops every dimension on both sides; pairs start from the last.
class PadOp : public Operator {
 public:
  bool inner_init() override {
    _pads = _attributes->get_repeated_attribute<int32_t>("pads", {});
    _value = _attributes->get_single_attribute<float>("value", 0.0f);
    _mode = _attributes->get_single_attribute<std::string>("mode", "constant");
    std::transform(_mode.begin(), _mode.end(), _mode.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    KESTO_CHECK(_mode == "constant" || _mode == "reflect" || _mode == "replicate", false);
    // The negated comparison refuses a NaN value as well.
    if (_mode != "constant" && !(std::fabs(static_cast<double>(_value)) < 1e-6)) {
      KESTO_REPORT("Padding mode %s doesn't take in value argument", _mode.c_str());
      return false;
    }
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    // Elements move as 4-byte words.
    KESTO_CHECK(kesto_sizeof(_inputs[0]->data_type()) == 4 &&
                    _inputs[0]->data_type() == _outputs[0]->data_type(),
                false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const std::vector<int32_t> in_shape_vec(x->shape()._dims, x->shape()._dims + x->ndim());
    // Sums are kept in 64 bits so that an overflow is caught by the range check before narrowing.
    std::vector<int64_t> out_shape_vec(in_shape_vec.begin(), in_shape_vec.end());
    const std::vector<int32_t>& pads = _pads;
    KESTO_CHECK(pads.size() % 2 == 0 && pads.size() / 2 <= in_shape_vec.size(), false);
    const int n = x->ndim();
    for (size_t k = 0; 2 * k < pads.size(); ++k) {
      const int d = n - 1 - static_cast<int>(k);
      const int32_t before = pads[2 * k], after = pads[2 * k + 1];
      // Mirroring reaches at most L - 1 elements past an edge, so a length of 3 takes up to 2;
      // more would index outside the input.
      if (_mode == "reflect" && !(std::max(before, after) < in_shape_vec[d])) {
        KESTO_REPORT(
            "reflect padding size should be less than the corresponding input dimension, but "
            "got: padding (%d, %d) at dimension %d ",
            before, after, d);
        return false;
      }
      out_shape_vec[d] += int64_t{before} + after;
      // Cropping may shrink a dimension to none; below that it has no size.
      KESTO_CHECK(out_shape_vec[d] >= 0 && out_shape_vec[d] <= INT32_MAX, false);
    }
    Shape out;
    for (int64_t v : out_shape_vec) out._dims[out._ndim++] = static_cast<int32_t>(v);
    if (!resize_to(_outputs[0], out)) return false;
    _param = PadParam(x->shape(), out, _pads, _mode, _value);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int n = x->ndim();
    const auto* src = x->data<const uint32_t>();
    auto* dst = y->data<uint32_t>();
    if (n == 0) {
      if (y->size() > 0) dst[0] = src[0];
      return true;
    }
    uint32_t pad_bits;
    static_assert(sizeof pad_bits == sizeof _param.value);
    std::memcpy(&pad_bits, &_param.value, sizeof pad_bits);
    // Each flat output index is split into coordinates by the output strides, and the source
    // offset is built with the input strides. The first coordinate in constant padding ends the
    // split, since src is then not read.
    for (int64_t i = 0; i < y->size(); ++i) {
      int64_t rest = i, at = 0;
      bool padded = false;
      for (int d = 0; d < n && !padded; ++d) {
        const int64_t c = rest / _param.out_strides[d];
        rest %= _param.out_strides[d];
        const int64_t b = _param.before[d], L = _param.in_dims[d];
        int64_t m;
        if (c < b) {
          m = _param.mode == PadType::REFLECT ? b - c : 0;
          padded = _param.mode == PadType::CONSTANT;
        } else if (c >= b + L) {
          // For L = 4 and b = 2, c = 6 gives 6 - 4 = 2 and c = 7 gives 1, walking back from the
          // last element.
          m = _param.mode == PadType::REFLECT ? 2 * (L - 1) - (c - b) : L - 1;
          padded = _param.mode == PadType::CONSTANT;
        } else {
          // A negative b crops: with b = -1, output 0 reads input 1.
          m = c - b;
        }
        at += m * _param.in_strides[d];
      }
      dst[i] = padded ? pad_bits : src[at];
    }
    return true;
  }

 private:
  std::vector<int32_t> _pads;
  float _value = 0.0f;
  std::string _mode = "constant";
  PadParam _param;
};

}  // namespace

Operator* create_pad_op(const OperatorConfig&) { return new PadOp(); }

}  // namespace zur_eredi::mobile
