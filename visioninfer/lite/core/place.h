#pragma once
// Where a kernel runs: target, element precision, data layout and device, with
// the two text forms of each enumeration. The short names ("opencl", "float16")
// appear in messages and type names; the enumerator names (kOpenCL, kFP16) in
// kernel keys and anchor names.

#include <cstdint>
#include <set>
#include <string>

namespace varsok::lite_api {

enum class TargetType : int32_t {
  kUnk = 0,
  kHost = 1,
  kX86 = 2,
  kCUDA = 3,
  kARM = 4,
  kOpenCL = 5,
  kAny = 6,
  kFPGA = 7,
  kNPU = 8,
  kVXU = 9,
  kBM = 10,
  kMLU = 11,
  kRKNPU = 12,
  kAPU = 13,
  kHuaweiAscendNPU = 14,
  kImaginationNNA = 15,
};

enum class PrecisionType : int32_t {
  kUnk = 0,
  kFloat = 1,
  kInt8 = 2,
  kInt32 = 3,
  kAny = 4,
  kFP16 = 5,
  kBool = 6,
  kInt64 = 7,
  kInt16 = 8,
  kUInt8 = 9,
  kDouble = 10,
};

enum class DataLayoutType : int32_t {
  kUnk = 0,
  kNCHW = 1,
  kAny = 2,
  kNHWC = 3,
  kImageDefault = 4,
  kImageFolder = 5,
  kImageNW = 6,
};

enum class ActivationType : int32_t {
  kIdentity = 0,
  kRelu = 1,
  kRelu6 = 2,
  kPRelu = 3,
  kLeakyRelu = 4,
  kSigmoid = 5,
  kTanh = 6,
  kSwish = 7,
  kExp = 8,
  kAbs = 9,
  kHardSwish = 10,
  kReciprocal = 11,
  kThresholdedRelu = 12,
  kElu = 13,
  kHardSigmoid = 14,
  kLog = 15,
  kSigmoid_v2 = 16,
  kTanh_v2 = 17,
};

struct Place {
  TargetType target{TargetType::kUnk};
  PrecisionType precision{PrecisionType::kUnk};
  DataLayoutType layout{DataLayoutType::kUnk};
  int16_t device{0};

  Place() = default;
  explicit Place(TargetType t, PrecisionType p = PrecisionType::kFloat,
                 DataLayoutType l = DataLayoutType::kNCHW, int16_t d = 0)
      : target(t), precision(p), layout(l), device(d) {}

  // Combines all four fields; the kernel identifiers of the parameter type
  // registry hash through this.
  uint64_t hash() const;
  // Text for messages: target/precision/layout, without the device.
  std::string DebugString() const;
  bool operator==(const Place& other) const {
    return target == other.target && precision == other.precision && layout == other.layout &&
           device == other.device;
  }
};

// Target, then precision, then layout, then device, all compared as signed numbers.
bool operator<(const Place& a, const Place& b);

// Each lookup throws std::exception for a value outside its table.
const std::string& TargetToStr(TargetType target);
const std::string& PrecisionToStr(PrecisionType precision);
const std::string& DataLayoutToStr(DataLayoutType layout);
const std::string& ActivationTypeToStr(ActivationType act);
const std::string& TargetRepr(TargetType target);
const std::string& PrecisionRepr(PrecisionType precision);
const std::string& DataLayoutRepr(DataLayoutType layout);

// kAny expands to the concrete values a kernel may be registered for; any
// other value stands for itself.
std::set<TargetType> ExpandValidTargets(TargetType target = TargetType::kAny);
std::set<PrecisionType> ExpandValidPrecisions(PrecisionType precision = PrecisionType::kAny);
std::set<DataLayoutType> ExpandValidLayouts(DataLayoutType layout = DataLayoutType::kAny);

}  // namespace varsok::lite_api

namespace varsok::lite {
using lite_api::ActivationType;
using lite_api::DataLayoutType;
using lite_api::Place;
using lite_api::PrecisionType;
using lite_api::TargetType;

// The engine's check failure: a plain exception without message.
[[noreturn]] void CheckFailed();
inline void Check(bool condition) {
  if (!condition) CheckFailed();
}

// seed ^= value + 0x9E3779B9 + (seed << 6) + (seed >> 2), unsigned 64-bit.
inline uint64_t HashCombine(uint64_t seed, uint64_t value) {
  return seed ^ (value + 0x9E3779B9ull + (seed << 6) + (seed >> 2));
}
}  // namespace varsok::lite
