#include "visioninfer/lite/core/op_registry.h"

#include <functional>

#include "visioninfer/lite/core/op_lite.h"

namespace varsok::lite {
namespace {

void RecordFileName(std::map<std::string, std::string>* records, const std::string& key,
                    const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  records->emplace(key, path.substr(slash + 1));
}

}  // namespace

OpLiteFactory& OpLiteFactory::Global() {
  static auto* factory = new OpLiteFactory();  // never destroyed
  return *factory;
}

void OpLiteFactory::RegisterCreator(const std::string& op_type, Creator creator) {
  creators_[op_type] = std::move(creator);
}

std::shared_ptr<OpLite> OpLiteFactory::Create(const std::string& op_type) const {
  auto it = creators_.find(op_type);
  Check(it != creators_.end());
  auto op = it->second();
  Check(op != nullptr);
  return op;
}

std::vector<std::string> OpLiteFactory::TypeNames() const {
  std::vector<std::string> names;
  names.reserve(creators_.size());
  for (const auto& entry : creators_) names.push_back(entry.first);
  return names;
}

OpLiteRegistrar::OpLiteRegistrar(const std::string& op_type, OpLiteFactory::Creator creator) {
  OpLiteFactory::Global().RegisterCreator(op_type, std::move(creator));
}

KernelFactory& KernelFactory::Global() {
  static auto* factory = new KernelFactory();  // never destroyed
  return *factory;
}

void KernelFactory::RegisterCreator(const std::string& op_type, TargetType target,
                                    PrecisionType precision, DataLayoutType layout,
                                    Creator creator) {
  creators_[op_type][Key{target, precision, layout}].push_back(std::move(creator));
}

std::vector<std::unique_ptr<KernelBase>> KernelFactory::Create(const std::string& op_type,
                                                               TargetType target,
                                                               PrecisionType precision,
                                                               DataLayoutType layout) const {
  std::vector<std::unique_ptr<KernelBase>> kernels;
  auto op = creators_.find(op_type);
  if (op == creators_.end()) return kernels;
  auto list = op->second.find(Key{target, precision, layout});
  if (list == op->second.end()) return kernels;
  for (const auto& creator : list->second) kernels.push_back(creator());
  return kernels;
}

std::vector<KernelFactory::Registered> KernelFactory::Listing() const {
  std::vector<Registered> kernels;
  for (const auto& [op_type, by_key] : creators_) {
    for (const auto& [key, creators] : by_key) {
      for (const auto& creator : creators) {
        const auto kernel = creator();
        Check(kernel != nullptr);
        kernels.push_back(Registered{op_type, std::get<0>(key), std::get<1>(key), std::get<2>(key),
                                     kernel->alias()});
      }
    }
  }
  return kernels;
}

KernelRegistrar::KernelRegistrar(const std::string& op_type, TargetType target,
                                 PrecisionType precision, DataLayoutType layout,
                                 KernelFactory::Creator creator) {
  KernelFactory::Global().RegisterCreator(op_type, target, precision, layout, std::move(creator));
}

uint64_t ParamTypeRegistry::KernelIdTy::hash() const {
  uint64_t h = std::hash<std::string>()(kernel_type);
  h = HashCombine(h, place.hash());
  h = HashCombine(h, static_cast<uint64_t>(static_cast<int64_t>(io)));
  h = HashCombine(h, std::hash<std::string>()(arg_name));
  return h;
}

std::ostream& operator<<(std::ostream& os, const ParamTypeRegistry::KernelIdTy& id) {
  return os << id.kernel_type << ":" << id.arg_name << ":" << (id.io == 1 ? "in" : "out") << ":"
            << id.place.DebugString();
}

bool ParamTypeRegistry::KeyCmp::operator()(const KernelIdTy& a, const KernelIdTy& b) const {
  const uint64_t ha = a.hash();
  const uint64_t hb = b.hash();
  if (ha != hb) return ha < hb;
  return std::tie(a.kernel_type, a.place, a.io, a.arg_name) <
         std::tie(b.kernel_type, b.place, b.io, b.arg_name);
}

ParamTypeRegistry& ParamTypeRegistry::Global() {
  static ParamTypeRegistry registry;
  return registry;
}

void ParamTypeRegistry::BindVarsokOpVersion(const std::string& op_type, int32_t version_index,
                                            const std::string& kernel_type, const Place& place) {
  KernelIdTy key{kernel_type, place, 0, ""};
  auto it = versions_.find(key);
  if (it != versions_.end()) {
    auto version = it->second.find(op_type);
    if (version != it->second.end()) {
      Check(version->second == version_index);
      return;
    }
  }
  versions_[key][op_type] = version_index;
  Check(versions_.count(key) > 0);
}

std::optional<int32_t> ParamTypeRegistry::BoundVersion(const std::string& op_type,
                                                       const std::string& kernel_type,
                                                       const Place& place) const {
  auto it = versions_.find(KernelIdTy{kernel_type, place, 0, ""});
  if (it == versions_.end()) return std::nullopt;
  auto version = it->second.find(op_type);
  if (version == it->second.end()) return std::nullopt;
  return version->second;
}

OpKernelInfoCollector& OpKernelInfoCollector::Global() {
  static auto* collector = new OpKernelInfoCollector();  // never destroyed
  return *collector;
}

void OpKernelInfoCollector::AddOp2path(const std::string& op_name, const std::string& op_path) {
  RecordFileName(&op2path_, op_name, op_path);
}

void OpKernelInfoCollector::AddKernel2path(const std::string& kernel_name,
                                           const std::string& kernel_path) {
  RecordFileName(&kernel2path_, kernel_name, kernel_path);
}

}  // namespace varsok::lite
