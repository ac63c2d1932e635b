// "range": the one-dimensional sequence from "Start" towards "End" in steps of
// "Step", typed by Start's precision.
#include <cmath>
#include <cstring>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

// The first element as T; a tensor too small to hold one fails.
template <typename T>
T First(const TensorLite& t) {
  // Both conditions come before the copy, which reads sizeof(T) bytes, four for either type used
  // here. The tensor's own precision is not compared with T, so the caller must choose T to match.
  Check(t.IsInitialized() && t.memory_size() >= sizeof(T));
  T v;
  std::memcpy(&v, t.raw_data(), sizeof v);
  return v;
}

template <typename T>
void CheckDirection(T s, T e, T t) {
  // Equal ends fail as well, so an empty sequence is refused rather than given length 0: 0 to 5
  // passes with step 1 but fails with step -1, as does 5 to 5 with any step. A NaN fails the
  // second check, since its comparisons are false.
  Check(t != 0);
  Check((e > s && t > 0) || (e < s && t < 0));
}

class RangeOpLite : public OpLite {
 public:
  explicit RangeOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    return record_.start && record_.end && record_.step && record_.output;
  }
  bool InferShapeImpl() const override {
    // The length depends on the values of the inputs, not on their shapes, so all three must hold
    // data before shapes are inferred. End and Step are read in Start's type.
    int64_t length = 0;
    switch (record_.start->precision()) {
      case PrecisionType::kInt32: {
        const auto s = First<int32_t>(*record_.start);
        const auto e = First<int32_t>(*record_.end);
        const auto t = First<int32_t>(*record_.step);
        CheckDirection(s, e, t);
        // Widened before subtracting, because the span can exceed 32 bits: from -2147483648 to
        // 2147483647 it is 4294967295.
        const int64_t span = std::llabs(int64_t{e} - s);
        const int64_t stride = std::llabs(int64_t{t});
        // Division rounded up, so End itself is excluded: 1 to 10 by 4 gives (9 + 3) / 4 = 3
        // elements, 1, 5 and 9.
        length = (span + stride - 1) / stride;
        break;
      }
      case PrecisionType::kFloat: {
        const auto s = First<float>(*record_.start);
        const auto e = First<float>(*record_.end);
        const auto t = First<float>(*record_.step);
        CheckDirection(s, e, t);
        // Rounded up as for integers: 0 to 1 by 0.3 gives ceil(3.33) = 4. Infinite operands can
        // make this infinite or NaN, and both fail the check below, before the cast that could not
        // represent them.
        const float count = std::ceil(std::fabs((e - s) / t));
        // A count past 64 bits cannot be a shape.
        Check(count < 9.2e18f);
        length = static_cast<int64_t>(count);
        break;
      }
      default:
        CheckFailed();
    }
    record_.output->Resize(std::vector<int64_t>{length});
    return true;
  }
  std::string DebugString() const override { return "range"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<RangeParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    Check(scope != nullptr);
    // A variable the scope lacks becomes a null pointer here, and attaching still succeeds;
    // CheckShape then returns false for it.
    const auto bind = [&](const std::string& param) -> const TensorLite* {
      Variable* v = scope->FindVar(FirstName(desc.Input(param)));
      return v == nullptr ? nullptr : &v->Get<TensorLite>();
    };
    record_.start = bind("Start");
    record_.end = bind("End");
    record_.step = bind("Step");
    Variable* out = scope->FindVar(FirstName(desc.Output("Out")));
    record_.output = out == nullptr ? nullptr : out->GetMutable<TensorLite>();
    return true;
  }

 private:
  RangeParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar range__registry("range", [] {
  return std::make_shared<operators::RangeOpLite>("range");
});

// A call from another source file makes a static link keep this object file, and with it the
// registrar above, which registers the operator during static initialisation.
int touch_op_range() {
  OpKernelInfoCollector::Global().AddOp2path("range", __FILE__);
  return 0;
}

}  // namespace varsok::lite
