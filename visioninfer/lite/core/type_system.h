#pragma once
// Interned descriptors of kernel argument types: a data kind and the place
// where the data lives. Two descriptors are the same exactly when their
// pointers are equal. Also the primitive-type codes of the naive-buffer
// encoder and the kernel pick factor flags.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "visioninfer/lite/core/place.h"

namespace varsok::lite {

class DataType {
 public:
  enum class ID : int32_t {
    kVoid = 0,
    kUnsupported = 1,
    kTensor = 2,
    kTensorList = 3,
  };
  explicit DataType(ID id) : id_(id) {}
  ID id() const { return id_; }
  bool IsVoid() const { return id_ == ID::kVoid; }
  bool IsUnsupported() const { return id_ == ID::kUnsupported; }
  bool IsTensor() const { return id_ == ID::kTensor; }
  bool IsTensorList() const { return id_ == ID::kTensorList; }

 private:
  ID id_;
};

class Type : public DataType {
 public:
  // Descriptors live until the process ends; callers keep the pointers.
  static const Type* GetTensorTy(TargetType target, PrecisionType precision = PrecisionType::kFloat,
                                 DataLayoutType layout = DataLayoutType::kNCHW, int device = 0);
  static const Type* GetTensorListTy(TargetType target,
                                     PrecisionType precision = PrecisionType::kFloat,
                                     DataLayoutType layout = DataLayoutType::kNCHW, int device = 0);
  static const Type* GetUnsupportedTy();
  static const Type* GetVoidTy();
  // Throws for a kind outside 0 to 3; the place is ignored for void and unsupported.
  static const Type* Get(DataType::ID type_id, TargetType target = TargetType::kUnk,
                         PrecisionType precision = PrecisionType::kUnk,
                         DataLayoutType layout = DataLayoutType::kUnk, int device = 0);

  // The same kind; the place plays no part.
  virtual bool TypeCastable(const Type& type) const { return id() == type.id(); }
  virtual ~Type() = default;

  TargetType target() const { return place_.target; }
  PrecisionType precision() const { return place_.precision; }
  DataLayoutType layout() const { return place_.layout; }
  int16_t device() const { return place_.device; }
  const Place& place() const { return place_; }
  const std::string& name() const { return name_; }

  friend std::ostream& operator<<(std::ostream& os, const Type& type) { return os << type.name_; }

 private:
  Type(ID id, const std::string& name, TargetType target, PrecisionType precision,
       DataLayoutType layout, int16_t device)
      : DataType(id), place_(target, precision, layout, device), name_(name) {}

  static const Type* Intern(ID id, const char* kind, TargetType target, PrecisionType precision,
                            DataLayoutType layout, int device);

  Place place_;
  std::string name_;
};

namespace core {

// Primitive-type codes attached to the naive-buffer encoder's fields.
enum class Type : int32_t {
  Int32 = 0,
  Int64 = 1,
  Float32 = 2,
  Float64 = 3,
  Bool = 4,
  String = 5,
  CharList = 6,
  List = 7,
  Enum = 8,
  Unknown = -1,
};

template <typename T>
constexpr Type StdTypeToRepr() {
  if constexpr (std::is_same_v<T, int32_t>)
    return Type::Int32;
  else if constexpr (std::is_same_v<T, int64_t>)
    return Type::Int64;
  else if constexpr (std::is_same_v<T, float>)
    return Type::Float32;
  else if constexpr (std::is_same_v<T, double>)
    return Type::Float64;
  else if constexpr (std::is_same_v<T, bool>)
    return Type::Bool;
  else if constexpr (std::is_same_v<T, std::string>)
    return Type::String;
  else if constexpr (std::is_same_v<T, std::vector<char>>)
    return Type::CharList;
  else
    return Type::Unknown;
}

// Which place components a kernel choice may consider. The engine's own
// choice is by registration place and order and reads none of these.
class KernelPickFactor {
 public:
  KernelPickFactor& ConsiderTarget() { return Set(kTarget); }
  KernelPickFactor& ConsiderPrecision() { return Set(kPrecision); }
  KernelPickFactor& ConsiderDataLayout() { return Set(kDataLayout); }
  KernelPickFactor& ConsiderDevice() { return Set(kDevice); }
  bool IsTargetConsidered() const { return (data_ & kTarget) != 0; }
  bool IsPrecisionConsidered() const { return (data_ & kPrecision) != 0; }
  bool IsDataLayoutConsidered() const { return (data_ & kDataLayout) != 0; }
  bool IsDeviceConsidered() const { return (data_ & kDevice) != 0; }

  // Eight bits, most significant first.
  friend std::ostream& operator<<(std::ostream& os, const KernelPickFactor& f) {
    for (int bit = 7; bit >= 0; --bit) os << (((f.data_ >> bit) & 1) != 0 ? '1' : '0');
    return os;
  }

 private:
  static constexpr uint8_t kTarget = 1;
  static constexpr uint8_t kPrecision = 2;
  static constexpr uint8_t kDataLayout = 4;
  static constexpr uint8_t kDevice = 8;
  KernelPickFactor& Set(uint8_t flag) {
    data_ = static_cast<uint8_t>(data_ | flag);
    return *this;
  }
  uint8_t data_{0};
};

}  // namespace core
}  // namespace varsok::lite
