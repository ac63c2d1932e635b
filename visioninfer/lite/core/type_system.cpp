/*
 * Creates type descriptors on demand and hands out the same pointer for the same request. Tensor
 * and tensor list requests go through Intern, which looks the place up in a table for that kind
 * and builds a descriptor only on a miss. Void and unsupported have a single descriptor each,
 * outside the tables, and Get chooses among the four by kind.
 */
#include "visioninfer/lite/core/type_system.h"

#include <map>
#include <tuple>

namespace varsok::lite {
namespace {

using Key = std::tuple<int32_t, int32_t, int32_t, int16_t>;

uint64_t InternHash(DataType::ID id, TargetType target, PrecisionType precision,
                    DataLayoutType layout, int16_t device) {
  uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(id));
  // Each field is widened as a signed number first, so a negative value such as device -1 extends
  // its sign before it becomes unsigned.
  for (int64_t v : {int64_t{static_cast<int32_t>(target)}, int64_t{static_cast<int32_t>(precision)},
                    int64_t{static_cast<int32_t>(layout)}, int64_t{device}}) {
    seed = HashCombine(seed, static_cast<uint64_t>(v));
  }
  return seed;
}

}  // namespace

const Type* Type::Intern(ID id, const char* kind, TargetType target, PrecisionType precision,
                         DataLayoutType layout, int device) {
  const auto device16 = static_cast<int16_t>(device);
  const std::string name = std::string(kind) + "<" + TargetToStr(target) + "," +
                           PrecisionToStr(precision) + "," + DataLayoutToStr(layout) + "," +
                           std::to_string(device) + ">";
  // One table per kind. The hash picks the bucket; equal hashes of different
  // places must not share a descriptor, so the fields decide within it.
  static auto* tensors = new std::map<uint64_t, std::map<Key, const Type*>>();
  static auto* lists = new std::map<uint64_t, std::map<Key, const Type*>>();
  auto& repo = id == ID::kTensor ? *tensors : *lists;
  auto& bucket = repo[InternHash(id, target, precision, layout, device16)];
  auto& slot = bucket[Key{static_cast<int32_t>(target), static_cast<int32_t>(precision),
                          static_cast<int32_t>(layout), device16}];
  // Indexing the map with a new key inserts a null pointer, so null means that this place is asked
  // for the first time. A second request for host, float, NCHW, 0 finds the slot filled and
  // returns the same address.
  if (slot == nullptr) slot = new Type(id, name, target, precision, layout, device16);
  return slot;
}

const Type* Type::GetTensorTy(TargetType target, PrecisionType precision, DataLayoutType layout,
                              int device) {
  return Intern(ID::kTensor, "Tensor", target, precision, layout, device);
}

const Type* Type::GetTensorListTy(TargetType target, PrecisionType precision, DataLayoutType layout,
                                  int device) {
  return Intern(ID::kTensorList, "TensorList", target, precision, layout, device);
}

const Type* Type::GetUnsupportedTy() {
  // Device -1 keeps it apart from a real device number such as the default 0.
  static const Type* type = new Type(ID::kUnsupported, "Unsupported", TargetType::kUnk,
                                     PrecisionType::kUnk, DataLayoutType::kUnk, -1);
  return type;
}

const Type* Type::GetVoidTy() {
  static const Type* type =
      new Type(ID::kVoid, "Void", TargetType::kAny, PrecisionType::kAny, DataLayoutType::kAny, -1);
  return type;
}

const Type* Type::Get(DataType::ID type_id, TargetType target, PrecisionType precision,
                      DataLayoutType layout, int device) {
  switch (type_id) {
    case ID::kVoid:
      return GetVoidTy();
    case ID::kUnsupported:
      return GetUnsupportedTy();
    case ID::kTensor:
      return GetTensorTy(target, precision, layout, device);
    case ID::kTensorList:
      return GetTensorListTy(target, precision, layout, device);
  }
  // Reached only by a value outside the enumerators, such as a cast 4, since each case above
  // returns.
  CheckFailed();
}

}  // namespace varsok::lite
