#pragma once
// The process-wide registries that operator and kernel source files fill while
// the library loads: operator creators by type, kernel creators by type and
// place, the declared argument types of every kernel, and the source file of
// every operator and kernel.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "visioninfer/lite/core/kernel.h"

namespace varsok::lite {

class OpLite;

class OpLiteFactory {
 public:
  using Creator = std::function<std::shared_ptr<OpLite>()>;
  static OpLiteFactory& Global();
  // Replaces a creator stored earlier under the same type.
  void RegisterCreator(const std::string& op_type, Creator creator);
  // Throws when the type has no creator or the creator returns nothing.
  std::shared_ptr<OpLite> Create(const std::string& op_type) const;
  bool Has(const std::string& op_type) const { return creators_.count(op_type) > 0; }
  // Every registered type, in name order.
  std::vector<std::string> TypeNames() const;

 private:
  std::map<std::string, Creator> creators_;
};

class OpLiteRegistrar {
 public:
  OpLiteRegistrar(const std::string& op_type, OpLiteFactory::Creator creator);
};

class KernelFactory {
 public:
  using Creator = std::function<std::unique_ptr<KernelBase>()>;
  using Key = std::tuple<TargetType, PrecisionType, DataLayoutType>;
  // One registered kernel as its creator makes it.
  struct Registered {
    std::string op_type;
    TargetType target;
    PrecisionType precision;
    DataLayoutType layout;
    std::string alias;
  };
  static KernelFactory& Global();
  void RegisterCreator(const std::string& op_type, TargetType target, PrecisionType precision,
                       DataLayoutType layout, Creator creator);
  // Every kernel registered under exactly this key, in registration order;
  // empty when there is none.
  std::vector<std::unique_ptr<KernelBase>> Create(const std::string& op_type, TargetType target,
                                                  PrecisionType precision,
                                                  DataLayoutType layout) const;
  // Every registered kernel, by type, then key, then registration order. The
  // alias is only known to the kernel, so each creator runs once; the
  // registry itself is left as it was.
  std::vector<Registered> Listing() const;

 private:
  std::map<std::string, std::map<Key, std::vector<Creator>>> creators_;
};

class KernelRegistrar {
 public:
  KernelRegistrar(const std::string& op_type, TargetType target, PrecisionType precision,
                  DataLayoutType layout, KernelFactory::Creator creator);
};

struct ParamType {
  const Type* type{Type::GetVoidTy()};
};

class ParamTypeRegistry {
 public:
  enum class IO : int32_t { kInput = 1, kOutput = 2 };

  struct KernelIdTy {
    std::string kernel_type;
    Place place;
    int32_t io{0};  // 0 for version entries
    std::string arg_name;

    uint64_t hash() const;
    friend std::ostream& operator<<(std::ostream& os, const KernelIdTy& id);
  };

  // Orders by hash; keys with equal hashes are told apart by their fields,
  // so that a collision cannot merge two kernels' entries.
  struct KeyCmp {
    bool operator()(const KernelIdTy& a, const KernelIdTy& b) const;
  };

  using KernelVersion = std::map<std::string, int32_t>;

  static ParamTypeRegistry& Global();

  // Replaces the type of an equal key.
  template <IO io>
  void Register(const std::string& kernel_type, const Place& place, const std::string& arg_name,
                ParamType data_type) {
    KernelIdTy key{kernel_type, place, static_cast<int32_t>(io), arg_name};
    types_[key] = data_type;
    Check(types_.count(key) > 0);
  }
  template <IO io>
  std::optional<ParamType> Retrieve(const Place& place, const std::string& kernel_type,
                                    const std::string& arg_name) const {
    auto it = types_.find(KernelIdTy{kernel_type, place, static_cast<int32_t>(io), arg_name});
    if (it == types_.end()) return std::nullopt;
    return it->second;
  }
  // Throws when the kernel already bound another version of the operator.
  void BindVarsokOpVersion(const std::string& op_type, int32_t version_index,
                           const std::string& kernel_type, const Place& place);
  std::optional<int32_t> BoundVersion(const std::string& op_type, const std::string& kernel_type,
                                      const Place& place) const;

 private:
  std::map<KernelIdTy, ParamType, KeyCmp> types_;
  std::map<KernelIdTy, KernelVersion, KeyCmp> versions_;
  std::map<KernelIdTy, ParamType, KeyCmp> unused_;
};

// Operator type or kernel key to the file name that registered it; read by
// build tooling only.
class OpKernelInfoCollector {
 public:
  static OpKernelInfoCollector& Global();
  // Records the text after the last "/" of the path; nothing without one.
  // The first record of a key wins.
  void AddOp2path(const std::string& op_name, const std::string& op_path);
  void AddKernel2path(const std::string& kernel_name, const std::string& kernel_path);
  const std::map<std::string, std::string>& op2path() const { return op2path_; }
  const std::map<std::string, std::string>& kernel2path() const { return kernel2path_; }

 private:
  std::map<std::string, std::string> op2path_;
  std::map<std::string, std::string> kernel2path_;
};

}  // namespace varsok::lite
