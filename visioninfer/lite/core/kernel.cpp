/*
 * Implements what kernels share: the launch sequence, the lookup of declared argument types and
 * the text form of a kernel's type. Launch prepares once and then resets the host workspace before
 * each Run. The type lookups use the place and the op_type/alias key, so both names must match
 * those used at registration. SerializeKernelType and ParseKernelType must keep the same five
 * pieces in the same order.
 */
#include "visioninfer/lite/core/kernel.h"

#include <limits>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/workspace.h"

namespace varsok::lite {
namespace {

// Decimal with an optional sign up to the first non-digit; a piece starting
// with anything else reads as 0. Out-of-range values saturate.
int32_t ReadNumber(const std::string& piece) {
  size_t i = 0;
  bool negative = false;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
  int64_t value = 0;
  int digits = 0;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    // Ten digits stay below 10^10, which int64_t holds easily; an eleventh saturates at once.
    // 3000000000 has ten digits and is clamped after the loop instead.
    if (digits++ >= 10)
      return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    value = value * 10 + (piece[i] - '0');
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

KernelBase::KernelBase()
    : fp16_support_(CLRuntime::Global()->precision_ == lite_api::CL_PRECISION_FP16) {}

KernelBase::~KernelBase() {
  if (event_ != nullptr) clReleaseEvent(static_cast<cl_event>(event_));
}

void KernelBase::set_event(void* event) {
  // The kernel owns one reference to its event. Setting the same event again must not release it,
  // since it stays in use.
  if (event_ != nullptr && event_ != event) clReleaseEvent(static_cast<cl_event>(event_));
  event_ = event;
}

void KernelBase::SetContext(std::unique_ptr<KernelContext>&& ctx) { ctx_ = std::move(ctx); }

void KernelBase::Launch() {
  if (is_first_epoch_) {
    PrepareForRun();
    // Cleared only after PrepareForRun returns: if that throws, the next launch prepares again.
    is_first_epoch_ = false;
  }
  ReInitWhenNeeded();
  // Scratch memory from the host workspace is therefore not kept from one launch to the next.
  WorkSpace::Global_Host().AllocReset();
  Run();
}

std::string KernelBase::summary() const {
  return op_type_ + ":" + TargetToStr(target()) + "/" + PrecisionToStr(precision()) + "/" +
         DataLayoutToStr(layout()) + "(" + alias_ + ")";
}

std::string KernelBase::GenParamTypeKey() const { return op_type_ + "/" + alias_; }

const Type* KernelBase::GetInputDeclType(const std::string& arg_name) const {
  // Without an op type the key would be just "/alias", so this is refused before the lookup.
  Check(!op_type_.empty());
  auto type = ParamTypeRegistry::Global().Retrieve<ParamTypeRegistry::IO::kInput>(
      place(), GenParamTypeKey(), arg_name);
  Check(type.has_value());
  return type->type;
}

const Type* KernelBase::GetOutputDeclType(const std::string& arg_name) const {
  Check(!op_type_.empty());
  auto type = ParamTypeRegistry::Global().Retrieve<ParamTypeRegistry::IO::kOutput>(
      place(), GenParamTypeKey(), arg_name);
  Check(type.has_value());
  return type->type;
}

std::string KernelBase::SerializeKernelType(const std::string& op_type, const std::string& alias,
                                            const Place& place) {
  return op_type + "/" + alias + "/" + std::to_string(static_cast<int32_t>(place.target)) + "/" +
         std::to_string(static_cast<int32_t>(place.precision)) + "/" +
         std::to_string(static_cast<int32_t>(place.layout));
}

void KernelBase::ParseKernelType(const std::string& kernel_type, std::string* op_type,
                                 std::string* alias, Place* place) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= kernel_type.size()) {
    size_t slash = kernel_type.find('/', start);
    if (slash == std::string::npos) slash = kernel_type.size();
    // Empty pieces are skipped, so doubled, leading or trailing slashes do not count: "a//b/1/2/3"
    // still gives five.
    if (slash > start) {
      pieces.push_back(kernel_type.substr(start, slash - start));
      if (pieces.size() > 5) CheckFailed();
    }
    start = slash + 1;
  }
  // The outputs are written only after this check, so a text with the wrong number of pieces
  // leaves them unchanged.
  Check(pieces.size() == 5);
  *op_type = pieces[0];
  *alias = pieces[1];
  place->target = static_cast<TargetType>(ReadNumber(pieces[2]));
  place->precision = static_cast<PrecisionType>(ReadNumber(pieces[3]));
  place->layout = static_cast<DataLayoutType>(ReadNumber(pieces[4]));
}

}  // namespace varsok::lite
