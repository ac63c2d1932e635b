// The print host kernel: the text on captured standard output, the copy it
// makes on every run, `first_n`, the phase filter and the data line's forms.
#include <gtest/gtest.h>

#include <cstring>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/host/print_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

// mutable_data runs even for no values, so the tensor gets its precision; the copy is then
// skipped, as an empty vector may hand memcpy a null pointer. Bool does not fit here, because
// std::vector<bool> packs its bits and has no data().
template <typename T>
TensorLite Tensor(const std::vector<int64_t>& dims, const std::vector<T>& values) {
  TensorLite t;
  t.Resize(dims);
  T* data = t.mutable_data<T>();
  if (!values.empty()) std::memcpy(data, values.data(), values.size() * sizeof(T));
  return t;
}

// Holds one print kernel over several runs, which matters because the count behind first_n lives
// in the kernel and survives a new SetParam. A test that wants a fresh count builds another
// object.
class PrintKernel {
 public:
  PrintKernel() {
    auto kernels = KernelFactory::Global().Create("print", TargetType::kHost, PrecisionType::kAny,
                                                  DataLayoutType::kAny);
    EXPECT_EQ(kernels.size(), 1u);
    kernel_ = std::move(kernels.front());
  }

  // The text the run wrote to standard output.
  std::string Run(const operators::PrintParam& param) {
    kernel_->SetParam(param);
    testing::internal::CaptureStdout();
    // gtest allows one capture of standard output at a time, so it has to be ended on a throw too,
    // or the next CaptureStdout would abort. The text is dropped and the exception goes on.
    try {
      kernel_->Run();
    } catch (...) {
      testing::internal::GetCapturedStdout();
      throw;
    }
    return testing::internal::GetCapturedStdout();
  }

 private:
  std::unique_ptr<KernelBase> kernel_;
};

TEST(PrintComputeTest, TheEightLinesAndTheCopy) {
  TensorLite in = Tensor<float>({4, 1}, {1, 0.5f, 3, 4});
  in.set_lod({{0, 2, 4}});
  TensorLite out;
  operators::PrintParam p;
  p.In = &in;
  p.Out = &out;
  p.name = "x";
  p.message = "step";
  // Limits the printed values to three of the four; the copy in Out still has all four.
  p.summarize = 3;
  PrintKernel kernel;
  EXPECT_EQ(kernel.Run(p),
            "Variable: x\n"
            "  - message: step\n"
            "  - lod: {{0, 2, 4}}\n"
            "  - place: host\n"
            "  - shape: {4,1}\n"
            "  - layout: NCHW\n"
            "  - dtype: float\n"
            "  - data: [1 0.5 3]\n");
  EXPECT_EQ(out.dims(), in.dims());
  EXPECT_EQ(out.lod(), in.lod());
  EXPECT_EQ(out.precision(), PrecisionType::kFloat);
  EXPECT_EQ(std::vector<float>(out.data<float>(), out.data<float>() + 4),
            (std::vector<float>{1, 0.5f, 3, 4}));

  // No name, no message, and the four switches off: place and data remain.
  p.print_tensor_name = false;
  p.message.clear();
  p.print_tensor_lod = p.print_tensor_shape = p.print_tensor_layout = p.print_tensor_type = false;
  p.summarize = -1;
  EXPECT_EQ(PrintKernel().Run(p), "  - place: host\n  - data: [1 0.5 3 4]\n");
}

TEST(PrintComputeTest, FirstNAndThePhaseFilter) {
  TensorLite in = Tensor<int32_t>({2}, {7, -8});
  TensorLite out;
  operators::PrintParam p;
  p.In = &in;
  p.Out = &out;
  p.print_tensor_name = false;
  p.print_tensor_lod = p.print_tensor_shape = p.print_tensor_layout = p.print_tensor_type = false;
  const std::string text = "  - place: host\n  - data: [7 -8]\n";

  // Of the four runs on this kernel, the first and third print and use up the limit of two; the
  // second is stopped by the phase and the fourth by the limit.
  p.first_n = 2;
  PrintKernel limited;
  EXPECT_EQ(limited.Run(p), text);
  // A run the phase filter stops is not counted.
  p.print_phase = "BACKWARD";
  EXPECT_EQ(limited.Run(p), "");
  p.print_phase = "FORWARD";
  EXPECT_EQ(limited.Run(p), text);
  // Out holds 7 from the earlier runs, so a 9 there can only come from the silent run.
  in.mutable_data<int32_t>()[0] = 9;
  EXPECT_EQ(limited.Run(p), "");
  EXPECT_EQ(out.data<int32_t>()[0], 9) << "a silent run still copies";

  struct Phase {
    bool is_forward;
    const char* phase;
    bool prints;
  };
  // A named direction prints only when is_forward agrees with it.
  for (const Phase& c : {Phase{true, "BACKWARD", false}, Phase{true, "FORWARD", true},
                         Phase{false, "FORWARD", false}, Phase{false, "BACKWARD", true},
                         Phase{true, "BOTH", true}, Phase{false, "", true}}) {
    p.first_n = 0;
    p.is_forward = c.is_forward;
    p.print_phase = c.phase;
    PrintKernel kernel;
    EXPECT_EQ(kernel.Run(p).empty(), !c.prints) << c.is_forward << " " << c.phase;
    EXPECT_EQ(kernel.Run(p).empty(), !c.prints) << "first_n 0 prints every run";
  }
}

std::string Text(const TensorLite& t, int64_t summarize = -1) {
  TensorFormatter f;
  f.set_summarize(summarize);
  return f.Format(t, "", "");
}

std::string DataLine(const std::string& text) {
  // The data line comes last, so the last marker finds it. With no marker the whole text is
  // returned and shows up in the failed comparison.
  const size_t at = text.rfind("  - ");
  return text.substr(at == std::string::npos ? 0 : at);
}

TEST(PrintComputeTest, DataLines) {
  // Values print with six significant digits: 123456 stays whole, while 1234567 becomes
  // 1.23457e+06.
  const TensorLite floats = Tensor<float>({5}, {1e-7f, 123456.0f, 1234567.0f, 0.25f, -2.0f});
  EXPECT_EQ(DataLine(Text(floats)), "  - data: [1e-07 123456 1.23457e+06 0.25 -2]\n");
  EXPECT_EQ(DataLine(Text(floats, 2)), "  - data: [1e-07 123456]\n");
  EXPECT_EQ(DataLine(Text(floats, 0)), "  - data: []\n");
  EXPECT_EQ(DataLine(Text(floats, 9)), "  - data: [1e-07 123456 1.23457e+06 0.25 -2]\n");

  // An int8 prints as a character, so 65 comes out as A.
  EXPECT_EQ(DataLine(Text(Tensor<int8_t>({2}, {65, 66}))), "  - data: [A B]\n");
  EXPECT_EQ(DataLine(Text(Tensor<int16_t>({2}, {-300, 300}))), "  - data: [-300 300]\n");
  EXPECT_EQ(DataLine(Text(Tensor<int64_t>({1}, {int64_t{1} << 40}))), "  - data: [1099511627776]\n");
  TensorLite flags;
  flags.Resize({3});
  bool* bits = flags.mutable_data<bool>();
  bits[0] = bits[2] = true;
  bits[1] = false;
  EXPECT_EQ(DataLine(Text(flags)), "  - data: [1 0 1]\n");

  TensorLite half;
  half.Resize({2});
  // Four bytes for two 16-bit values; allocating by size names no element type, so the precision
  // is set by hand.
  half.mutable_data(4);
  half.set_precision(PrecisionType::kFP16);
  const std::string text = Text(half);
  // This line starts with a tab, not with the marker DataLine looks for, which would return the
  // dtype line instead.
  EXPECT_EQ(text.substr(text.rfind('\t')), "\tdata: unprintable type: float16\n");
  EXPECT_NE(text.find("  - dtype: float16\n"), std::string::npos);

  // An empty LoD and a scalar shape.
  TensorLite scalar = Tensor<float>({}, {2.5f});
  EXPECT_EQ(Text(scalar),
            "  - lod: {}\n  - place: host\n  - shape: {}\n  - layout: NCHW\n"
            "  - dtype: float\n  - data: [2.5]\n");

  // A shape that claims more than the buffer holds is refused, not read past.
  TensorLite short_buffer = Tensor<float>({2}, {1, 2});
  // Resize changes the shape alone: the buffer still holds 2 floats, 8 bytes, where 64 need 256.
  short_buffer.Resize({64});
  EXPECT_THROW(Text(short_buffer), std::exception);
}

}  // namespace
}  // namespace varsok::lite::kernels::host
