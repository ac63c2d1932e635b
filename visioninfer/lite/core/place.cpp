/*
 * Gives the place enumerations their text forms, and hashes, orders and expands them. The name
 * functions cast an enumerator to its number and pass it with their own table to Lookup, which
 * uses it as an index, so each table must follow the order of the enumerator values. The tables
 * and full sets are function-local statics, built at the first call and shared after that, which
 * is why the names can be returned by reference.
 */
#include "visioninfer/lite/core/place.h"

#include <exception>
#include <vector>

namespace varsok::lite {
void CheckFailed() { throw std::exception(); }
}  // namespace varsok::lite

namespace varsok::lite_api {
namespace {

using lite::HashCombine;

// The sign is tested before the cast, since a negative number cast to size_t would become a huge
// index. With the 7 layout names, 6 gives "ImageNW", while 7 and -1 throw. The table must outlive
// the call because the result refers into it.
const std::string& Lookup(const std::vector<std::string>& table, int32_t value) {
  if (value < 0 || static_cast<size_t>(value) >= table.size()) throw std::exception();
  return table[static_cast<size_t>(value)];
}

// Widening through int64_t copies the sign bit, so a device of -1 enters the hash as
// 0xFFFFFFFFFFFFFFFF and not as 0xFFFF.
uint64_t SignExtended(int64_t v) { return static_cast<uint64_t>(v); }

}  // namespace

// Starts from the target number and folds in the other fields one by one; their order is part of
// the result. For kHost and kFloat, both 1, the first step gives 1 ^ (1 + 0x9E3779B9 + 64 + 0) =
// 0x9E3779FB.
uint64_t Place::hash() const {
  uint64_t h = SignExtended(static_cast<int32_t>(target));
  h = HashCombine(h, SignExtended(static_cast<int32_t>(precision)));
  h = HashCombine(h, SignExtended(static_cast<int32_t>(layout)));
  h = HashCombine(h, SignExtended(device));
  return h;
}

std::string Place::DebugString() const {
  return TargetToStr(target) + "/" + PrecisionToStr(precision) + "/" + DataLayoutToStr(layout);
}

// A field counts only when the ones before it are equal. Neither of two places is less than the
// other exactly when all four fields match, which agrees with operator== and lets Place be a key
// in ordered containers.
bool operator<(const Place& a, const Place& b) {
  if (a.target != b.target) return a.target < b.target;
  if (a.precision != b.precision) return a.precision < b.precision;
  if (a.layout != b.layout) return a.layout < b.layout;
  return a.device < b.device;
}

// A new TargetType value needs its name at the matching position both here and in TargetRepr:
// kOpenCL is 5 and so reads the sixth entry.
const std::string& TargetToStr(TargetType target) {
  static const std::vector<std::string> table{"unk",
                                              "host",
                                              "x86",
                                              "cuda",
                                              "arm",
                                              "opencl",
                                              "any",
                                              "fpga",
                                              "npu",
                                              "vxu",
                                              "bm",
                                              "mlu",
                                              "rknpu",
                                              "apu",
                                              "huawei_ascend_npu",
                                              "imagination_nna"};
  return Lookup(table, static_cast<int32_t>(target));
}

const std::string& TargetRepr(TargetType target) {
  static const std::vector<std::string> table{"kUnk",           "kHost", "kX86",
                                              "kCUDA",          "kARM",  "kOpenCL",
                                              "kAny",           "kFPGA", "kNPU",
                                              "kVXU",           "kBM",   "kMLU",
                                              "kRKNPU",         "kAPU",  "kHuaweiAscendNPU",
                                              "kImaginationNNA"};
  return Lookup(table, static_cast<int32_t>(target));
}

const std::string& PrecisionToStr(PrecisionType precision) {
  static const std::vector<std::string> table{"unk",     "float",   "int8_t", "int32_t",
                                              "any",     "float16", "bool",   "int64_t",
                                              "int16_t", "uint8_t", "double"};
  return Lookup(table, static_cast<int32_t>(precision));
}

const std::string& PrecisionRepr(PrecisionType precision) {
  // kUInt8 and kDouble have no enumerator-style name.
  static const std::vector<std::string> table{"kUnk",  "kFloat", "kInt8",  "kInt32", "kAny",
                                              "kFP16", "kBool",  "kInt64", "kInt16"};
  return Lookup(table, static_cast<int32_t>(precision));
}

const std::string& DataLayoutToStr(DataLayoutType layout) {
  static const std::vector<std::string> table{"unk",          "NCHW",        "any",    "NHWC",
                                              "ImageDefault", "ImageFolder", "ImageNW"};
  return Lookup(table, static_cast<int32_t>(layout));
}

const std::string& DataLayoutRepr(DataLayoutType layout) {
  static const std::vector<std::string> table{"kUnk",          "kNCHW",        "kAny",    "kNHWC",
                                              "kImageDefault", "kImageFolder", "kImageNW"};
  return Lookup(table, static_cast<int32_t>(layout));
}

const std::string& ActivationTypeToStr(ActivationType act) {
  static const std::vector<std::string> table{
      "unk", "Relu", "Relu6",     "PRelu",      "LeakyRelu",       "Sigmoid", "Tanh",       "Swish",
      "Exp", "Abs",  "HardSwish", "Reciprocal", "ThresholdedRelu", "Elu",     "HardSigmoid"};
  return Lookup(table, static_cast<int32_t>(act));
}

// The full set leaves out kUnk, kHost and kAny itself. A caller that wants the host has to ask for
// kHost by name and gets {kHost}.
std::set<TargetType> ExpandValidTargets(TargetType target) {
  static const std::set<TargetType> valid{
      TargetType::kX86,           TargetType::kCUDA, TargetType::kARM,
      TargetType::kOpenCL,        TargetType::kFPGA, TargetType::kNPU,
      TargetType::kVXU,           TargetType::kBM,   TargetType::kMLU,
      TargetType::kRKNPU,         TargetType::kAPU,  TargetType::kHuaweiAscendNPU,
      TargetType::kImaginationNNA};
  if (target == TargetType::kAny) return valid;
  return {target};
}

// Here the full set keeps kAny beside kFloat, kInt8 and kFP16. Other precisions such as kInt32
// come back only when asked for, as a set of one.
std::set<PrecisionType> ExpandValidPrecisions(PrecisionType precision) {
  static const std::set<PrecisionType> valid{PrecisionType::kFloat, PrecisionType::kInt8,
                                             PrecisionType::kAny, PrecisionType::kFP16};
  if (precision == PrecisionType::kAny) return valid;
  return {precision};
}

// The full set holds each layout but kUnk, with kAny included.
std::set<DataLayoutType> ExpandValidLayouts(DataLayoutType layout) {
  static const std::set<DataLayoutType> valid{
      DataLayoutType::kNCHW,         DataLayoutType::kAny,         DataLayoutType::kNHWC,
      DataLayoutType::kImageDefault, DataLayoutType::kImageFolder, DataLayoutType::kImageNW};
  if (layout == DataLayoutType::kAny) return valid;
  return {layout};
}

}  // namespace varsok::lite_api
