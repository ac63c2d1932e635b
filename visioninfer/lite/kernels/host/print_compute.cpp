// "print": Out becomes a copy of In on every run; the runs that the phase and
// `first_n` select also describe In on standard output.
#include "visioninfer/lite/kernels/host/print_compute.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <sstream>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

namespace {

void WriteElement(std::ostream& out, float v) { out << v; }
void WriteElement(std::ostream& out, int8_t v) { out << static_cast<char>(v); }
void WriteElement(std::ostream& out, int16_t v) { out << v; }
void WriteElement(std::ostream& out, int32_t v) { out << v; }
void WriteElement(std::ostream& out, int64_t v) { out << v; }
void WriteElement(std::ostream& out, uint8_t v) { out << (v != 0 ? '1' : '0'); }

}  // namespace

template <typename T>
void TensorFormatter::FormatData(const TensorLite& tensor, std::ostream& out) const {
  int64_t count = tensor.numel();
  if (summarize_ != -1) count = std::min(count, summarize_);
  out << "  - data: [";
  if (count > 0) {
    // A buffer that holds fewer elements than its shape says is refused
    // rather than read past.
    Check(tensor.memory_size() >= static_cast<size_t>(count) * sizeof(T));
    const T* values = tensor.data<T>();
    for (int64_t i = 0; i < count; ++i) {
      if (i > 0) out << ' ';
      WriteElement(out, values[i]);
    }
  }
  out << "]\n";
}

std::string TensorFormatter::Format(const TensorLite& tensor, const std::string& name,
                                    const std::string& message) const {
  std::ostringstream out;
  if (!name.empty()) out << "Variable: " << name << '\n';
  if (!message.empty()) out << "  - message: " << message << '\n';
  if (print_tensor_lod_) {
    out << "  - lod: {";
    for (const auto& level : tensor.lod()) {
      out << '{';
      for (size_t i = 0; i < level.size(); ++i) out << (i > 0 ? ", " : "") << level[i];
      out << '}';
    }
    out << "}\n";
  }
  out << "  - place: " << TargetToStr(tensor.target()) << '\n';
  if (print_tensor_shape_) {
    out << "  - shape: {";
    const auto& extents = tensor.dims().data();
    for (size_t i = 0; i < extents.size(); ++i) out << (i > 0 ? "," : "") << extents[i];
    out << "}\n";
  }
  if (print_tensor_layout_) out << "  - layout: " << DataLayoutToStr(DataLayoutType::kNCHW) << '\n';
  if (print_tensor_type_) out << "  - dtype: " << PrecisionToStr(tensor.precision()) << '\n';
  switch (tensor.precision()) {
    case PrecisionType::kFloat:
      FormatData<float>(tensor, out);
      break;
    case PrecisionType::kInt8:
      FormatData<int8_t>(tensor, out);
      break;
    case PrecisionType::kInt16:
      FormatData<int16_t>(tensor, out);
      break;
    case PrecisionType::kInt32:
      FormatData<int32_t>(tensor, out);
      break;
    case PrecisionType::kInt64:
      FormatData<int64_t>(tensor, out);
      break;
    case PrecisionType::kBool:
      FormatData<uint8_t>(tensor, out);
      break;
    default:
      out << "\tdata: unprintable type: " << PrecisionToStr(tensor.precision()) << '\n';
  }
  return out.str();
}

void TensorFormatter::Print(const TensorLite& tensor, const std::string& name,
                            const std::string& message) const {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  std::cout << Format(tensor, name, message);
}

class PrintCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  void Run() override {
    operators::PrintParam& p = Param<operators::PrintParam>();
    Check(p.In != nullptr && p.Out != nullptr);
    p.Out->CopyDataFrom(*p.In);
    if (p.is_forward && p.print_phase == "BACKWARD") return;
    if (!p.is_forward && p.print_phase == "FORWARD") return;
    if (p.first_n > 0 && runs_++ >= p.first_n) return;
    TensorFormatter formatter;
    formatter.set_summarize(p.summarize);
    formatter.set_print_tensor_type(p.print_tensor_type);
    formatter.set_print_tensor_shape(p.print_tensor_shape);
    formatter.set_print_tensor_lod(p.print_tensor_lod);
    formatter.set_print_tensor_layout(p.print_tensor_layout);
    formatter.Print(*p.In, p.print_tensor_name ? p.name : std::string(), p.message);
  }

 private:
  int32_t runs_{0};
};

}  // namespace kernels::host

namespace {

const bool kPrintArgs = kernels::host::RegisterHostArgs(
    "print/def", PrecisionType::kAny, DataLayoutType::kAny,
    {{"In", true, PrecisionType::kAny, DataLayoutType::kAny, 0},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, 0}});

}  // namespace

static KernelRegistrar printkHostkAnykAnydef_kernel_registry(
    "print", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::PrintCompute>("print"));

VISIONINFER_HOST_ANCHOR(print, "print,kHost,kAny,kAny,def")

}  // namespace varsok::lite
