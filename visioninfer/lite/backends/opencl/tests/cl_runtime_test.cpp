/*
 * Exercises the OpenCL runtime against an installed PoCL driver, from loading the library to
 * building and running kernels. Most checks go through the process-wide CLRuntime::Global(), so a
 * test that changes its state must put it back, as the timing test does with the queue and tune
 * mode. Expected device facts come from a separate clinfo process, which keeps them independent of
 * the runtime's own queries. Kernel text comes from opencl_kernels_files, is compiled by
 * BuildProgram, and in one test is extended with a probe kernel whose output is read back. Parsers
 * and formatters are checked with fixed inputs and need no device.
 */
#include "visioninfer/lite/backends/opencl/cl_runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>

#include "visioninfer/lite/backends/opencl/cl_kernel_sources.h"
#include "visioninfer/lite/backends/opencl/cl_wrapper.h"

namespace varsok::lite {
namespace {

// "CL_DEVICE_X   value" lines of `clinfo --raw` for the first device.
std::map<std::string, std::string> ClinfoRaw() {
  std::map<std::string, std::string> values;
  FILE* pipe = popen("clinfo --raw 2>/dev/null", "r");
  // An empty map stands for failure, and the caller asserts on it before looking up any key.
  if (pipe == nullptr) return values;
  char line[4096];
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    std::string text(line);
    // Lines for other platforms or devices lack this tag and are skipped. The tag is 8 characters
    // long, so tag + 8 is the first character after it.
    const auto tag = text.find("[POCL/0]");
    if (tag == std::string::npos) continue;
    std::istringstream in(text.substr(tag + 8));
    std::string key;
    in >> key;
    std::string value;
    std::getline(in, value);
    // For a value made only of spaces, find_first_not_of gives npos and erase clears the whole
    // string, so the trimming loop below must cope with an empty value.
    value.erase(0, value.find_first_not_of(' '));
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    // emplace keeps the first value if a key appears twice.
    values.emplace(key, value);
  }
  pclose(pipe);
  return values;
}

// stoull throws on text that does not start with a number, so an unexpected clinfo value fails the
// test instead of comparing as zero.
uint64_t Number(const std::string& text) { return std::stoull(text); }
// Bytes to KB by a float multiply with 1/1024, then truncation. Plain integer division can differ:
// 33554431 rounds to 33554432 as a float and gives 32768, where the division gives 32767. Values
// under 1024 give 0.
uint64_t Kb(const std::string& text) {
  return static_cast<uint64_t>(static_cast<float>(std::stoull(text)) * 0.0009765625f);
}

TEST(CLRuntimeTest, LoaderResolvesEveryEntryPointOfTheSystemLibrary) {
  auto& wrapper = CLWrapper::Global();
  EXPECT_TRUE(wrapper.library_found_);
  // This flag is also true when no library could be opened, as the no-library test shows, so the
  // pointer checks below are what prove that the symbols were found.
  EXPECT_TRUE(wrapper.entry_points_resolved_);
  EXPECT_NE(wrapper.library_handle_, nullptr);
  EXPECT_EQ(&CLWrapper::Global(), &wrapper);
// The entry point list applies this macro to each name. clGetPlatformIDs, for example, becomes a
// check of wrapper.clGetPlatformIDs_, and a failure prints the name.
#define VARSOK_EXPECT_RESOLVED(name) EXPECT_NE(wrapper.name##_, nullptr) << #name;
  VARSOK_CL_ENTRY_POINTS(VARSOK_EXPECT_RESOLVED)
#undef VARSOK_EXPECT_RESOLVED
}

TEST(CLRuntimeTest, InitialisesOnPoclWithoutHalfPrecision) {
  CLRuntime* runtime = CLRuntime::Global();
  // A fatal assertion, because context() and command_queue() throw on a runtime that did not
  // initialise.
  ASSERT_TRUE(runtime->initialized_);
  // The second pair of parentheses calls the C++ wrapper's operator(), which yields the raw OpenCL
  // handle.
  EXPECT_NE(runtime->context()(), nullptr);
  EXPECT_NE(runtime->command_queue()(), nullptr);
  EXPECT_EQ(runtime->precision_, lite_api::CL_PRECISION_FP32);
  EXPECT_FALSE(runtime->support_half());
  EXPECT_EQ(runtime->GetGpuType(), GpuType::OTHERS);
  EXPECT_TRUE(lite_api::IsOpenCLBackendValid(false));
}

TEST(CLRuntimeTest, DeviceInfoMatchesClinfo) {
  auto raw = ClinfoRaw();
  // Stops here on an empty map, since each raw.at() below would throw and hide the real cause.
  ASSERT_FALSE(raw.empty()) << "clinfo --raw gave nothing";
  auto& info = CLRuntime::Global()->GetDeviceInfo();
  EXPECT_EQ(info.at("PLACEHOLDER"), 1u);
  // The second word of the version decides; PoCL reports "OpenCL 3.0 ...".
  EXPECT_EQ(info.at("CL_DEVICE_VERSION"),
            static_cast<size_t>(CLRuntime::ParseDeviceVersion(raw.at("CL_DEVICE_VERSION"))));
  // 2 and 4 are the standard bit values for the CPU and GPU device types.
  EXPECT_EQ(info.at("CL_DEVICE_TYPE"), raw.at("CL_DEVICE_TYPE") == "CL_DEVICE_TYPE_CPU" ? 2u : 4u);
  EXPECT_EQ(info.at("CL_DEVICE_MAX_COMPUTE_UNITS"), Number(raw.at("CL_DEVICE_MAX_COMPUTE_UNITS")));
  EXPECT_EQ(info.at("CL_DEVICE_MAX_CLOCK_FREQUENCY"),
            Number(raw.at("CL_DEVICE_MAX_CLOCK_FREQUENCY")));
  EXPECT_EQ(info.at("CL_DEVICE_LOCAL_MEM_SIZE_KB"), Kb(raw.at("CL_DEVICE_LOCAL_MEM_SIZE")));
  EXPECT_EQ(info.at("CL_DEVICE_GLOBAL_MEM_CACHE_SIZE_KB"),
            Kb(raw.at("CL_DEVICE_GLOBAL_MEM_CACHE_SIZE")));
  // A cache line is normally far below 1024 bytes, so the value in KB truncates: 64 bytes gives 0.
  EXPECT_EQ(info.at("CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE_KB"),
            Kb(raw.at("CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE")));
  EXPECT_EQ(info.at("CL_DEVICE_GLOBAL_MEM_SIZE_KB"), Kb(raw.at("CL_DEVICE_GLOBAL_MEM_SIZE")));
  EXPECT_EQ(info.at("CL_DEVICE_MAX_WORK_GROUP_SIZE"),
            Number(raw.at("CL_DEVICE_MAX_WORK_GROUP_SIZE")));
  EXPECT_EQ(info.at("CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS"),
            Number(raw.at("CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS")));
  std::istringstream sizes(raw.at("CL_DEVICE_MAX_WORK_ITEM_SIZES"));
  uint64_t size = 0;
  size_t index = 0;
  // clinfo prints the sizes as one list, while the runtime stores one numbered key per dimension.
  // With three dimensions the keys end in _0, _1 and _2.
  while (sizes >> size) {
    EXPECT_EQ(info.at("CL_DEVICE_MAX_WORK_ITEM_SIZES_" + std::to_string(index)), size) << index;
    ++index;
  }
  EXPECT_EQ(index, info.at("CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS"));
  // The key after the last dimension must be absent, so the runtime stores no extra entries.
  EXPECT_EQ(info.count("CL_DEVICE_MAX_WORK_ITEM_SIZES_" + std::to_string(index)), 0u);
  // The key has no _KB ending, yet its value is in KB like those above.
  EXPECT_EQ(info.at("CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE"),
            Kb(raw.at("CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE")));
  EXPECT_EQ(info.at("CL_DEVICE_IMAGE_SUPPORT"), raw.at("CL_DEVICE_IMAGE_SUPPORT") == "CL_TRUE");
  EXPECT_EQ(info.at("CL_DEVICE_IMAGE2D_MAX_HEIGHT"),
            Number(raw.at("CL_DEVICE_IMAGE2D_MAX_HEIGHT")));
  EXPECT_EQ(info.at("CL_DEVICE_IMAGE2D_MAX_WIDTH"), Number(raw.at("CL_DEVICE_IMAGE2D_MAX_WIDTH")));
  EXPECT_EQ(info.at("CL_DEVICE_EXTENSIONS_FP16"),
            raw.at("CL_DEVICE_EXTENSIONS").find("cl_khr_fp16") != std::string::npos);
  EXPECT_EQ(info.at("CL_DEVICE_ADDRESS_BITS"), Number(raw.at("CL_DEVICE_ADDRESS_BITS")));
}

TEST(CLRuntimeTest, AvailabilityIsAnsweredPerCall) {
  CLRuntime* runtime = CLRuntime::Global();
  // The argument asks for half precision. The refusal comes first so that the next line shows it
  // is not remembered for later calls.
  EXPECT_FALSE(lite_api::IsOpenCLBackendValid(true));  // PoCL has no cl_khr_fp16
  EXPECT_TRUE(lite_api::IsOpenCLBackendValid(false));
  EXPECT_FALSE(runtime->OpenCLAvaliableForDevice(true));
  EXPECT_TRUE(runtime->OpenCLAvaliableForDevice(false));
}

TEST(CLRuntimeTest, DeviceVersionAndGpuNames) {
  struct Version {
    const char* text;
    int code;
  };
  // Codes 1 to 5 stand for versions 1.0, 1.1, 1.2, 2.0 and 2.1, and text after the version is
  // ignored. Anything else gives 0, including 3.0, a missing version, and a double space, which
  // leaves the second word empty.
  const Version versions[] = {
      {"OpenCL 2.1 x", 5},    {"OpenCL 2.0 Mali", 4}, {"OpenCL 1.2 vendor", 3},
      {"OpenCL 1.1", 2},      {"OpenCL 1.0 ", 1},     {"OpenCL  2.0", 0},
      {"OpenCL 3.0 PoCL", 0}, {"OpenCL", 0},          {"", 0}};
  for (const auto& v : versions) EXPECT_EQ(CLRuntime::ParseDeviceVersion(v.text), v.code) << v.text;

  struct Name {
    const char* name;
    GpuType type;
  };
  // The Adreno name must match in full, so a model number after it gives OTHERS. Mali and PowerVR
  // names may carry a suffix, and lower-case "mali" shows that case matters.
  const Name names[] = {{"QUALCOMM Adreno(TM)", GpuType::QUALCOMM_ADRENO},
                        {"QUALCOMM Adreno(TM) 640", GpuType::OTHERS},
                        {"Mali-G76", GpuType::ARM_MALI},
                        {"PowerVR Rogue", GpuType::IMAGINATION_POWERVR},
                        {"AMD Radeon Pro 560", GpuType::OTHERS},
                        {"Apple M1", GpuType::OTHERS},
                        {"mali", GpuType::OTHERS}};
  for (const auto& n : names) {
    EXPECT_EQ(CLRuntime::ParseGpuTypeFromDeviceName(n.name), n.type) << n.name;
  }
}

TEST(CLRuntimeTest, AdrenoContextProperties) {
  std::vector<cl_context_properties> props;
  CLRuntime::GetAdrenoContextProperties(&props, GPUPerfMode::PERF_HIGH,
                                        GPUPriorityLevel::PRIORITY_HIGH);
  // Two key and value pairs, the performance mode and then the priority, closed by the 0 that ends
  // an OpenCL property list.
  EXPECT_EQ(props, (std::vector<cl_context_properties>{0x40C2, 0x40C3, 0x40C9, 0x40CA, 0}));
  props.clear();
  CLRuntime::GetAdrenoContextProperties(&props, GPUPerfMode::PERF_LOW,
                                        GPUPriorityLevel::PRIORITY_NORMAL);
  EXPECT_EQ(props, (std::vector<cl_context_properties>{0x40C2, 0x40C5, 0x40C9, 0x40CB, 0}));
  props.clear();
  CLRuntime::GetAdrenoContextProperties(&props, GPUPerfMode::PERF_DEFAULT,
                                        GPUPriorityLevel::PRIORITY_LOW);
  // The default performance mode adds no pair, so only the priority and the terminator remain.
  EXPECT_EQ(props, (std::vector<cl_context_properties>{0x40C9, 0x40CC, 0}));
  // A null vector must be tolerated; returning without a crash is the whole check.
  CLRuntime::GetAdrenoContextProperties(nullptr, GPUPerfMode::PERF_HIGH,
                                        GPUPriorityLevel::PRIORITY_HIGH);
}

TEST(CLRuntimeTest, ErrorNamesAndDateText) {
  EXPECT_STREQ(opencl_error_to_str(0), "CL_SUCCESS");
  EXPECT_STREQ(opencl_error_to_str(-14), "CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST");
  EXPECT_STREQ(opencl_error_to_str(-30), "CL_INVALID_VALUE");
  EXPECT_STREQ(opencl_error_to_str(-59), "CL_INVALID_OPERATION");
  EXPECT_STREQ(opencl_error_to_str(-64), "CL_INVALID_PROPERTY");
  // Codes with no name in the table: -15 and -29 fall between the named -14 and -30, while 1 and
  // -65 lie just outside both ends.
  for (int code : {-15, -29, 1, -65}) {
    EXPECT_STREQ(opencl_error_to_str(code), "UNKNOWN ERROR CODE") << code;
  }
  struct tm t {};
  // struct tm counts years from 1900 and months from 0, so tm_mon = 2 is March.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  // Fields are joined without zero padding: 2024, 3, 5, then 7, 8, 9, then 12345 / 1000 = 12.
  EXPECT_EQ(FormatDateStr(t, 12345), "202435_789_12");
  // The result is 103 characters long, which checks that long output is not cut.
  EXPECT_EQ(string_format("%s-%d", std::string(100, 'x').c_str(), 42),
            std::string(100, 'x') + "-42");
}

TEST(CLRuntimeTest, EverySourceBuildsWithTheDefaultOptions) {
  CLRuntime* runtime = CLRuntime::Global();
  size_t buffer = 0;
  size_t image = 0;
  for (const auto& [name, bytes] : opencl_kernels_files) {
    if (name.rfind("test/", 0) == 0) continue;  // added by other tests of this binary
    // The comparison is a prefix test and adds 0 or 1.
    buffer += name.rfind("buffer/", 0) == 0;
    image += name.rfind("image/", 0) == 0;
    const std::string text(bytes.begin(), bytes.end());
    // Each source must be self-contained, with its headers already merged into the text.
    EXPECT_EQ(text.find("#include"), std::string::npos) << name;
    EXPECT_NE(text.find("#pragma once\n#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"),
              std::string::npos)
        << name;
    auto program = runtime->CreateProgram(runtime->context(), name);
    EXPECT_TRUE(runtime->BuildProgram(program.get())) << name;
    // The options are read back from the driver, so this checks what the compiler was really
    // given.
    std::string options;
    program->getBuildInfo(runtime->device(), CL_PROGRAM_BUILD_OPTIONS, &options);
    EXPECT_NE(options.find("-cl-fast-relaxed-math -cl-mad-enable -DCL_DTYPE_float "
                           "-DCL_DTYPE_FLOAT_FORCE"),
              std::string::npos)
        << options;
  }
  // Exact totals: adding or removing a kernel source means updating these two numbers.
  EXPECT_EQ(buffer, 11u);
  EXPECT_EQ(image, 42u);
  EXPECT_EQ(opencl_kernels_files.count("buffer/concat_kernel.cl"), 1u);
  EXPECT_EQ(opencl_kernels_files.count("image/concat_kernel.cl"), 1u);
  EXPECT_EQ(opencl_kernels_files.count("image/softmax_kernel.cl"), 0u);
  // This source has its own lines ahead of the shared prelude, and they must stay at the very
  // start of the text.
  const auto& im2col = opencl_kernels_files.at("buffer/im2col_kernel.cl");
  EXPECT_EQ(std::string(im2col.begin(), im2col.end())
                .rfind("#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n#define CL_DTYPE float\n"
                       "#pragma once",
                       0),
            0u);
  // Names need their folder prefix; a bare file name is not found and throws.
  EXPECT_THROW(runtime->CreateProgram(runtime->context(), "conv2d_3x3_kernel.cl"), std::exception);
}

TEST(CLRuntimeTest, OwnDataTypeMacroOverridesThePrecision) {
  CLRuntime* runtime = CLRuntime::Global();
  auto program = runtime->CreateProgram(runtime->context(), "image/activation_kernel.cl");
  // The caller names a CL_DTYPE_ macro itself, so BuildProgram must leave out its default
  // precision macros, including the FORCE one checked below.
  ASSERT_TRUE(runtime->BuildProgram(program.get(), "-DCL_DTYPE_float -DRELU6"));
  std::string options;
  program->getBuildInfo(runtime->device(), CL_PROGRAM_BUILD_OPTIONS, &options);
  EXPECT_EQ(options.find("CL_DTYPE_FLOAT_FORCE"), std::string::npos) << options;
}

TEST(CLRuntimeTest, PreludeDefinesTheTypesAndActivations) {
  // A kernel of our own on top of a table source checks what the prelude promises.
  CLRuntime* runtime = CLRuntime::Global();
  const auto& prelude = opencl_kernels_files.at("image/activation_kernel.cl");
  std::string source(prelude.begin(), prelude.end());
  source += R"CLC(
__kernel void probe(__global const CL_DTYPE* in, __global CL_DTYPE* out) {
  int i = get_global_id(0);
  out[i] = activation(in[i]);
})CLC";
  struct Case {
    const char* options;
    float expected[4];
  };
  // Expected values for inputs -2, -0.5, 3 and 7. Hard sigmoid at -2 is -2 * 0.2 + 0.5 = 0.1, and
  // at 3 it is 1.1, clamped to 1. Hard swish at -0.5 is -0.5 * (-0.5 + 3) / 6 = -0.208333.
  const Case cases[] = {
      {"", {-2.0f, -0.5f, 3.0f, 7.0f}},
      {" -DRELU", {0.0f, 0.0f, 3.0f, 7.0f}},
      {" -DRELU6", {0.0f, 0.0f, 3.0f, 6.0f}},
      {" -DLEAKY_RELU -DLEAKY_RELU_ALPHA=0.5f", {-1.0f, -0.25f, 3.0f, 7.0f}},
      {" -DHARD_SIGMOID -DHARD_SIGMOID_SLOPE=0.2f -DHARD_SIGMOID_OFFSET=0.5f",
       {0.1f, 0.4f, 1.0f, 1.0f}},
      {" -DHARD_SWISH -DACT_OFFSET=3.0f -DACT_THRESHOLD=6.0f -DACT_SCALE=6.0f",
       {-0.333333f, -0.208333f, 3.0f, 7.0f}},
  };
  const float input[4] = {-2.0f, -0.5f, 3.0f, 7.0f};
  for (const auto& c : cases) {
    // The activation is chosen by macros at compile time, so each case needs a fresh program from
    // the same text.
    cl::Program program(runtime->context(), cl::Program::Sources{source});
    ASSERT_TRUE(runtime->BuildProgram(&program, c.options)) << c.options;
    // CL_MEM_COPY_HOST_PTR copies the input when the buffer is created, so the const_cast never
    // leads to a write into the array.
    cl::Buffer in(runtime->context(), CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(input),
                  const_cast<float*>(input));
    cl::Buffer out(runtime->context(), CL_MEM_WRITE_ONLY, sizeof(input));
    cl::Kernel kernel(program, "probe");
    kernel.setArg(0, in);
    kernel.setArg(1, out);
    ASSERT_EQ(runtime->command_queue().enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(4)),
              CL_SUCCESS);
    float result[4] = {};
    // CL_TRUE makes the read block, so result is filled before the comparison.
    runtime->command_queue().enqueueReadBuffer(out, CL_TRUE, 0, sizeof(result), result);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(result[i], c.expected[i], 1e-4) << c.options << i;
  }
}

TEST(CLRuntimeTest, UserEventsBelongToTheContext) {
  CLRuntime* runtime = CLRuntime::Global();
  auto event = runtime->CreateEvent(runtime->context());
  EXPECT_NE((*event)(), nullptr);
  // Starts at 0, which is CL_COMPLETE, so a status that was never written could not pass as
  // CL_SUBMITTED.
  cl_int status = 0;
  EXPECT_EQ(event->getInfo(CL_EVENT_COMMAND_EXECUTION_STATUS, &status), CL_SUCCESS);
  EXPECT_EQ(status, CL_SUBMITTED);  // a user event waits for its owner
}

TEST(CLRuntimeTest, TimingReadsProfilingStampsOnATuningQueue) {
  CLRuntime* runtime = CLRuntime::Global();
  // The runtime is shared by the whole process, so both members are saved here and restored at the
  // end.
  const auto saved_mode = runtime->tune_mode_;
  const auto saved_queue = runtime->command_queue_;
  // The mode must be set before the queue is created, because CreateCommandQueue turns profiling
  // on according to it.
  runtime->tune_mode_ = lite_api::CL_TUNE_RAPID;
  runtime->command_queue_ = runtime->CreateCommandQueue(runtime->context());
  cl_command_queue_properties props = 0;
  runtime->command_queue().getInfo(CL_QUEUE_PROPERTIES, &props);
  EXPECT_NE(props & CL_QUEUE_PROFILING_ENABLE, 0u);

  std::vector<char> data(1 << 20, 1);
  cl::Buffer buffer(runtime->context(), CL_MEM_READ_WRITE, data.size());
  cl::Event event;
  // The write does not block, so data must stay alive and unchanged until GetCommandTime has
  // finished the queue.
  ASSERT_EQ(runtime->command_queue().enqueueWriteBuffer(buffer, CL_FALSE, 0, data.size(),
                                                        data.data(), nullptr, &event),
            CL_SUCCESS);
  const double command = runtime->GetCommandTime(event);  // finishes the queue first
  cl_int status = 0;
  event.getInfo(CL_EVENT_COMMAND_EXECUTION_STATUS, &status);
  EXPECT_EQ(status, CL_COMPLETE);
  EXPECT_GE(command, 0.0);
  EXPECT_LT(command, 10000.0);
  EXPECT_GE(runtime->GetQueuedTime(event), 0.0);
  EXPECT_GE(runtime->GetSubmitTime(event), 0.0);

  runtime->command_queue_ = saved_queue;
  runtime->tune_mode_ = saved_mode;
  // Reads the properties again to confirm that the ordinary queue is back and has no profiling.
  runtime->command_queue().getInfo(CL_QUEUE_PROPERTIES, &props);
  EXPECT_EQ(props & CL_QUEUE_PROFILING_ENABLE, 0u);
}

}  // namespace
}  // namespace varsok::lite
