// The registries after load against the engine's list of what it registers
// (data/registry_census.txt): the operator types, the kernels with their
// target, precision, layout and alias, and the source file each anchor
// records. Every difference is reported by name, both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/operators/anchors.h"

namespace varsok::lite {
namespace {

struct Census {
  std::map<std::string, std::string> ops;      // type to source file
  std::map<std::string, std::string> kernels;  // key text to source file
};

// Fails the test on a line that is neither a comment, blank, nor an entry.
Census LoadCensus() {
  Census census;
  std::ifstream in(REGISTRY_CENSUS_FIXTURE);
  EXPECT_TRUE(in.good()) << "cannot open " << REGISTRY_CENSUS_FIXTURE;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, name, file, rest;
    fields >> kind >> name >> file;
    const bool whole = !file.empty() && !(fields >> rest);
    auto* table = kind == "op" ? &census.ops : kind == "kernel" ? &census.kernels : nullptr;
    if (table == nullptr || !whole || !table->emplace(name, file).second) {
      ADD_FAILURE() << "registry_census.txt:" << number << ": bad or repeated entry: " << line;
    }
  }
  return census;
}

const Census& Expected() {
  static const Census census = LoadCensus();
  return census;
}

std::string KeyOf(const KernelFactory::Registered& kernel) {
  return kernel.op_type + "," + TargetRepr(kernel.target) + "," + PrecisionRepr(kernel.precision) +
         "," + DataLayoutRepr(kernel.layout) + "," + kernel.alias;
}

// Live kernel keys with how often each is registered.
std::map<std::string, int> LiveKernels() {
  std::map<std::string, int> keys;
  for (const auto& kernel : KernelFactory::Global().Listing()) ++keys[KeyOf(kernel)];
  return keys;
}

// One line per name that only one side has, e.g. "missing kernel x,kHost,...".
template <typename Expected, typename Live>
std::string Differences(const std::string& what, const Expected& expected, const Live& live) {
  std::ostringstream out;
  for (const auto& entry : expected) {
    if (live.count(entry.first) == 0) out << "missing " << what << " " << entry.first << "\n";
  }
  for (const auto& entry : live) {
    if (expected.count(entry.first) == 0) out << "extra " << what << " " << entry.first << "\n";
  }
  return out.str();
}

TEST(RegistryCensusTest, TheOperatorRegistryHoldsExactlyTheListedTypes) {
  std::map<std::string, int> live;
  for (const auto& type : OpLiteFactory::Global().TypeNames()) ++live[type];
  EXPECT_EQ(Differences("operator type", Expected().ops, live), "");
  EXPECT_EQ(live.size(), 233u);
  EXPECT_EQ(Expected().ops.size(), 233u);
}

TEST(RegistryCensusTest, TheKernelRegistryHoldsExactlyTheListedKernels) {
  const auto live = LiveKernels();
  EXPECT_EQ(Differences("kernel", Expected().kernels, live), "");
  std::ostringstream repeated;
  for (const auto& [key, count] : live) {
    if (count > 1) repeated << key << " registered " << count << " times\n";
  }
  EXPECT_EQ(repeated.str(), "");
  EXPECT_EQ(KernelFactory::Global().Listing().size(), 225u);
  EXPECT_EQ(Expected().kernels.size(), 225u);
}

// The collector is filled only by the anchors the light API calls at load.
TEST(RegistryCensusTest, EveryAnchorRecordsItsNameWithItsSourceFile) {
  const auto& collector = OpKernelInfoCollector::Global();
  EXPECT_EQ(Differences("operator anchor", Expected().ops, collector.op2path()), "");
  EXPECT_EQ(Differences("kernel anchor", Expected().kernels, collector.kernel2path()), "");
  std::ostringstream wrong;
  const auto compare = [&wrong](const std::map<std::string, std::string>& expected,
                                const std::map<std::string, std::string>& recorded) {
    for (const auto& [name, file] : expected) {
      const auto it = recorded.find(name);
      if (it != recorded.end() && it->second != file) {
        wrong << name << " recorded from " << it->second << ", expected " << file << "\n";
      }
    }
  };
  compare(Expected().ops, collector.op2path());
  compare(Expected().kernels, collector.kernel2path());
  EXPECT_EQ(wrong.str(), "");
  // A second call keeps what the first recorded.
  EXPECT_EQ(touch_op_conv2d(), 0);
  EXPECT_EQ(collector.op2path().at("conv2d"), "conv_op.cpp");
  EXPECT_EQ(touch_fckOpenCLkFloatkNCHWpc(), 0);
  EXPECT_EQ(collector.kernel2path().at("fc,kOpenCL,kFloat,kNCHW,pc"), "fc_buffer_compute.cpp");
}

TEST(RegistryCensusTest, EveryListedTypeCreatesItsDefinition) {
  for (const auto& [type, file] : Expected().ops) {
    const auto op = OpLiteFactory::Global().Create(type);
    EXPECT_EQ(op->op_type(), type);
    EXPECT_EQ(op->SerializedOpInfo(), "N/A") << type;
  }
}

TEST(RegistryCensusTest, KernelsByTargetPrecisionAndLayout) {
  std::map<std::string, int> targets, precisions, layouts;
  for (const auto& kernel : KernelFactory::Global().Listing()) {
    ++targets[TargetRepr(kernel.target)];
    ++precisions[PrecisionRepr(kernel.precision)];
    ++layouts[DataLayoutRepr(kernel.layout)];
  }
  EXPECT_EQ(targets, (std::map<std::string, int>{{"kHost", 91}, {"kX86", 66}, {"kOpenCL", 68}}));
  EXPECT_EQ(precisions,
            (std::map<std::string, int>{
                {"kFloat", 103}, {"kFP16", 52}, {"kAny", 49}, {"kInt32", 11}, {"kInt64", 10}}));
  // Nothing is registered for folded, NW or NHWC data.
  EXPECT_EQ(layouts,
            (std::map<std::string, int>{{"kNCHW", 108}, {"kAny", 63}, {"kImageDefault", 54}}));
}

// The host kernels came in two sets, 39 for these operators and 52 for the rest.
TEST(RegistryCensusTest, HostKernelsOfTheFirstSetAndTheRest) {
  const std::set<std::string> first = {
      "arg_max",         "crf_decoding",     "deformable_conv",
      "expand",          "expand_as",        "feed",
      "fetch",           "fill_constant",    "fill_constant_batch_size_like",
      "flatten",         "flatten2",         "gather",
      "is_empty",        "lod_array_length", "multiclass_nms",
      "multiclass_nms2", "multiclass_nms3",  "range",
      "reduce_all",      "reshape",          "reshape2",
      "shape",           "squeeze",          "squeeze2",
      "stack",           "unsqueeze",        "unsqueeze2",
      "unstack"};
  int in_first = 0;
  int rest = 0;
  for (const auto& kernel : KernelFactory::Global().Listing()) {
    if (kernel.target != TargetType::kHost) continue;
    ++(first.count(kernel.op_type) > 0 ? in_first : rest);
  }
  EXPECT_EQ(in_first, 39);
  EXPECT_EQ(rest, 52);
}

std::set<std::string> KernelsOf(const std::string& op_type) {
  std::set<std::string> keys;
  for (const auto& kernel : KernelFactory::Global().Listing()) {
    if (kernel.op_type == op_type) keys.insert(KeyOf(kernel));
  }
  return keys;
}

TEST(RegistryCensusTest, TypesWithSeveralKernelsAreToldApartByPlaceAndAlias) {
  EXPECT_EQ(KernelsOf("conv2d"), (std::set<std::string>{
                                     "conv2d,kX86,kFloat,kNCHW,def",
                                     "conv2d,kOpenCL,kFP16,kImageDefault,image2d",
                                     "conv2d,kOpenCL,kFP16,kImageDefault,image2d_pc",
                                 }));
  std::set<std::string> gather;
  for (const char* target : {"kHost", "kX86"}) {
    for (const char* alias : {"int32int32", "int32int64", "int64int32", "int64int64"}) {
      gather.insert(std::string("gather,") + target + ",kFloat,kNCHW," + alias);
    }
  }
  EXPECT_EQ(KernelsOf("gather"), gather);
  // A type with two kernels under one key: each must keep its own alias.
  EXPECT_EQ(KernelsOf("fc"),
            (std::set<std::string>{"fc,kOpenCL,kFloat,kNCHW,def", "fc,kOpenCL,kFloat,kNCHW,pc"}));
}

TEST(RegistryCensusTest, KernelsWithoutTypesAndTypesWithoutKernels) {
  auto& ops = OpLiteFactory::Global();
  for (const char* type : {"acos", "asin", "atan", "tan"}) {
    EXPECT_FALSE(ops.Has(type)) << type;
    EXPECT_EQ(KernelsOf(type),
              (std::set<std::string>{std::string(type) + ",kOpenCL,kFP16,kImageDefault,image2d"}));
  }
  std::set<std::string> with_kernel;
  for (const auto& kernel : KernelFactory::Global().Listing()) with_kernel.insert(kernel.op_type);
  std::vector<std::string> without;
  for (const auto& type : ops.TypeNames()) {
    if (with_kernel.count(type) == 0) without.push_back(type);
  }
  EXPECT_EQ(without.size(), 93u);
  const auto fused = std::count_if(without.begin(), without.end(), [](const std::string& type) {
    return type.rfind("__vxu__", 0) == 0;
  });
  EXPECT_EQ(fused, 16);
  // A fused accelerator operator can be made, though nothing can run it.
  const auto op = ops.Create("__vxu__conv2d");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->op_type(), "__vxu__conv2d");
  EXPECT_TRUE(KernelsOf("__vxu__conv2d").empty());
}

}  // namespace
}  // namespace varsok::lite
